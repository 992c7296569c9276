// libFuzzer target: assembles an arbitrary byte string as a source file through the program's
// own entry, in a scratch directory, then checks that the run left no spill file behind, that
// every object file it wrote ends with an end record, and that the two passes never lost step
// (no disk fills up here, so a loss of synchronisation is always a fault). A first byte 7F
// writes the rest of the input 32 times over, so that short inputs reach the spill files of
// the record stream and the expression list; a first byte 7E adds the switches -O +D
// (segment files, symbol file); a first byte 7D adds --undocumented; a first byte 7C adds
// --sld and 7B --cycles, whose records travel in the stream between the passes too.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Console.h"
#include "platform/HostProcess.h"
#include "shell/ProgramEntry.h"

extern const CpuBackend FUZZ_BACKEND;

namespace fs = std::filesystem;

namespace {

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The last line of an object file: an Intel hex end record or an S9 record.
bool EndsWithEndRecord(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
  size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  start = start == std::string::npos ? 0 : start + 1;
  std::string last = text.substr(start, end - start);
  return (last.size() == 11 && last.compare(0, 3, ":00") == 0 && last.compare(7, 2, "01") == 0) ||
         last.compare(0, 2, "S9") == 0;
}

void Fail(const char* what, const fs::path& path) {
  std::fprintf(stderr, "fuzz check failed: %s: %s\n", what, path.c_str());
  std::abort();
}

// A console line that says the passes lost step: pass two's own line, or diagnostic 21 in
// either pass's form. Whole lines only, since a diagnostic may quote a path from the source,
// which can hold any of these words but never a line end.
bool LostStep(const std::string& console) {
  size_t start = 0;
  while (start < console.size()) {
    size_t end = console.find('\n', start);
    if (end == std::string::npos) end = console.size();
    std::string line = console.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "loss of sync between first and second passes" ||
        line.rfind(" ***** exprlist lost sync", 0) == 0 || line.rfind("exprlist lost sync", 0) == 0) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fs::path scratch = [] {
    fs::path dir = fs::temp_directory_path() / (std::string("cross-fuzz-") + std::to_string(CurrentProcessId()));
    fs::create_directories(dir);
    fs::current_path(dir);
    return dir;
  }();
  // Registered after scratch is made, so it runs before scratch is destroyed.
  static const bool removedAtExit = std::atexit([] {
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(), ignored);
    fs::remove_all(scratch, ignored);
  }) == 0;
  (void)removedAtExit;
  for (const auto& entry : fs::directory_iterator(scratch)) fs::remove_all(entry.path());
  int copies = 1;
  bool moreOutputs = false;
  bool undocumented = false;
  bool debugMap = false;
  bool times = false;
  if (size > 0 && data[0] >= 0x7B && data[0] <= 0x7F) {
    copies = data[0] == 0x7F ? 32 : 1;
    moreOutputs = data[0] == 0x7E;
    undocumented = data[0] == 0x7D;
    debugMap = data[0] == 0x7C;
    times = data[0] == 0x7B;
    ++data;
    --size;
  }
  {
    std::ofstream source(scratch / "FUZZ.ASM", std::ios::binary);
    for (int i = 0; i < copies; ++i) {
      source.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
  }
  // Standard input is never read: the source exists, so the set-up loop ends at once.
  char program[] = "fuzz";
  char name[] = "FUZZ";
  char noObjectFile[] = "-O";
  char symbolFile[] = "+D";
  char undocumentedOption[] = "--undocumented";
  char* argv[] = {program, name, noObjectFile, symbolFile, nullptr};
  char* undocumentedArgv[] = {program, undocumentedOption, name, nullptr};
  char debugMapOption[] = "--sld";
  char* debugMapArgv[] = {program, debugMapOption, name, nullptr};
  char timesOption[] = "--cycles";
  char* timesArgv[] = {program, timesOption, name, nullptr};
  std::string console;
  ConsoleCapture(&console);
  if (undocumented || debugMap || times) {
    Main(3, undocumented ? undocumentedArgv : debugMap ? debugMapArgv : timesArgv, FUZZ_BACKEND);
  } else {
    Main(moreOutputs ? 4 : 2, argv, FUZZ_BACKEND);
  }
  ConsoleCapture(nullptr);
  if (LostStep(console)) Fail("the passes lost step", scratch / "FUZZ.ASM");

  for (const auto& entry : fs::directory_iterator(scratch)) {
    const fs::path& path = entry.path();
    std::string ext = path.extension().string();
    if (ext == ".tmp") Fail("spill file left behind", path);
    if (ext == ".OBJ" || ext == ".SEG") {
      if (!EndsWithEndRecord(ReadWhole(path))) Fail("object file without an end record", path);
    }
  }
  return 0;
}
