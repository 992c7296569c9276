// Times the language server in process: from a change of one buffer to its published
// diagnostics (the change handled, the project assembled, the lists made as JSON), median of
// the runs, against a batch run of the same source with -L (a child process, median too); and
// the first hover that shows a time after a change (the snapshot assembled again, timed) and
// a later one.
// Sources: a project of 20 files and 10,000 lines written here, or a file given (the bench's
// generated million-line source). Called by bench/run-bench.sh with LSP_ONLY=1.
// Usage: bench_lsp PROGRAM project ROUNDS | bench_lsp PROGRAM FILE ROUNDS
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backends/z80/Z80Backend.h"
#include "lsp/LspServer.h"
#include "platform/HostProcess.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// 20 files of 500 lines: the main file includes the others, each of which defines labels the
// next one uses.
fs::path WriteProject(const fs::path& dir) {
  std::string main;
  main += "        .ORG    100H\n";
  for (int f = 1; f < 20; ++f) main += "        .INCLUDE \"part" + std::to_string(f) + ".asm\"\n";
  while (std::count(main.begin(), main.end(), '\n') < 498) main += "        LD      A,(HL)\n        INC     HL\n";
  main += "        .END\n";
  std::ofstream(dir / "main.asm", std::ios::binary) << main;
  for (int f = 1; f < 20; ++f) {
    std::string part;
    for (int line = 0; line < 500; line += 5) {
      const std::string label = "P" + std::to_string(f) + "L" + std::to_string(line);
      const std::string used = f > 1 ? "P" + std::to_string(f - 1) + "L" + std::to_string(line) : label;
      part += label + ":  LD      HL," + used + "\n";
      part += "        LD      A,(HL)\n        ADD     A,5\n        LD      (HL),A\n";
      part += "        JR      NZ," + label + "\n";
    }
    std::ofstream(dir / ("part" + std::to_string(f) + ".asm"), std::ios::binary) << part;
  }
  return dir / "main.asm";
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string Message(const std::string& method, const json& params, int id = 0) {
  json message = {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
  if (id != 0) message["id"] = id;
  return message.dump();
}

std::string ReadArguments(Options&, const std::vector<std::string>&, const CpuBackend&) { return ""; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench_lsp PROGRAM project|FILE ROUNDS\n");
    return 2;
  }
  const std::string program = argv[1];
  const int rounds = std::max(1, std::atoi(argv[3]));
  const fs::path dir = fs::temp_directory_path() / ("cross8-lsp-bench-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  fs::path main;
  if (std::string(argv[2]) == "project") {
    main = WriteProject(dir);
  } else {
    main = dir / fs::path(argv[2]).filename();
    fs::copy_file(argv[2], main);
  }
  main = fs::absolute(main);
  const std::string text = ReadAll(main);

  Options options;
  LspServer server;
  StartServer(server, options, kZ80Backend, ReadArguments);
  HandleMessage(server, Message("initialize", {{"capabilities", json::object()}}, 1));
  const std::string uri = "file://" + main.generic_string();
  HandleMessage(server, Message("textDocument/didOpen",
                                {{"textDocument", {{"uri", uri}, {"languageId", "asm"}, {"version", 1}, {"text", text}}}}));
  RunPending(server);
  // A keystroke as an editor sends it: one character typed at the top, then taken away.
  int version = 1;
  auto change = [&](bool typed) {
    json range = {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", typed ? 0 : 1}}}};
    return Message("textDocument/didChange",
                   {{"textDocument", {{"uri", uri}, {"version", ++version}}},
                    {"contentChanges", json::array({{{"range", range}, {"text", typed ? ";" : ""}}})}});
  };
  auto seconds = [](auto start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::vector<double> served;
  for (int round = 0; round < rounds; ++round) {
    const std::string typed = change(round % 2 == 0);
    server.outgoing.clear();
    const auto start = std::chrono::steady_clock::now();
    HandleMessage(server, typed);
    RunPending(server);
    served.push_back(seconds(start));
  }
  // A hover on an instruction of line 22 (of either source), which shows its time.
  const std::string hover = Message("textDocument/hover",
                                    {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 21}, {"character", 9}}}}, 2);
  std::vector<double> firstHover, laterHover;
  for (int round = 0; round < rounds; ++round) {
    HandleMessage(server, change(round % 2 == 0));
    RunPending(server);
    server.outgoing.clear();
    auto start = std::chrono::steady_clock::now();
    HandleMessage(server, hover);
    firstHover.push_back(seconds(start));
    if (server.outgoing.empty() || server.outgoing.back().find("T-states") == std::string::npos) {
      std::fprintf(stderr, "bench_lsp: the hover showed no time\n");
      return 1;
    }
    start = std::chrono::steady_clock::now();
    HandleMessage(server, hover);
    laterHover.push_back(seconds(start));
  }
  std::vector<double> batch;
  for (int round = 0; round < std::max(3, rounds / 4); ++round) {
    ChildProgram child;
    child.program = program;
    child.args = {"-L", main.filename().string()};
    child.directory = dir.string();
    const auto start = std::chrono::steady_clock::now();
    RunChildProgram(child);
    const auto end = std::chrono::steady_clock::now();
    batch.push_back(std::chrono::duration<double>(end - start).count());
  }
  long lines = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != main.extension()) continue;
    const std::string file = ReadAll(entry.path());
    lines += static_cast<long>(std::count(file.begin(), file.end(), '\n'));
  }
  std::printf("%s %ld lines: change to diagnostics %.2f ms median of %d; batch -L %.2f ms median; "
              "first hover with times %.2f ms, later %.2f ms\n",
              argv[2], lines, Median(served) * 1000, rounds, Median(batch) * 1000,
              Median(firstHover) * 1000, Median(laterHover) * 1000);
  fs::remove_all(dir);
  return 0;
}
