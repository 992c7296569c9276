#include "tests/e2e/ProgramRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>

namespace fs = std::filesystem;

fs::path MakeScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "cross8-test-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  if (made == nullptr) std::abort();
  return fs::path(made);
}

void RemoveScratchDir(const fs::path& dir) {
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

namespace {

// fileSizeLimit < 0: no limit; watchdogSeconds <= 0: wait for ever.
RunResult RunChild(const std::string& program, const std::vector<std::string>& args,
                   const fs::path& dir, const std::string* stdinText, long fileSizeLimit,
                   int watchdogSeconds) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) std::abort();
  pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (fileSizeLimit >= 0) {
      rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit then comes up short instead
    }
    if (stdinText != nullptr) {
      dup2(in[0], 0);
    } else {
      int nul = open("/dev/null", O_RDONLY);
      dup2(nul, 0);
    }
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(in[0]); close(in[1]); close(out[0]); close(out[1]); close(err[0]); close(err[1]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]); close(out[1]); close(err[1]);
  if (stdinText != nullptr) {
    size_t done = 0;
    while (done < stdinText->size()) {
      ssize_t n = write(in[1], stdinText->data() + done, stdinText->size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }
  close(in[1]);
  RunResult result;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  char buffer[65536];
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(watchdogSeconds);
  while (open > 0) {
    int wait = -1;
    if (watchdogSeconds > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      wait = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    int ready = poll(fds, 2, wait);
    if (ready < 0) break;
    if (ready == 0) {
      kill(child, SIGKILL);  // a hang: the status then reports the signal
      watchdogSeconds = 0;
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? result.output : result.errors).append(buffer, static_cast<size_t>(n));
      }
    }
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  result.peakRssKiB = usage.ru_maxrss;
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const fs::path& dir, const std::string* stdinText) {
  return RunChild(program, args, dir, stdinText, -1, 0);
}

RunResult RunProgramLimited(const std::string& program, const std::vector<std::string>& args,
                            const fs::path& dir, long fileSizeLimit, int watchdogSeconds) {
  return RunChild(program, args, dir, nullptr, fileSizeLimit, watchdogSeconds);
}

std::string ReadFileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFileText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

namespace {

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

}  // namespace

ObjectBytes ParseIntelHex(const std::string& text) {
  ObjectBytes result;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      result.ok = false;
      break;
    }
    std::string_view line(text.data() + start, end - start);
    start = end + 2;
    if (line.empty()) continue;  // segment files begin with an empty line
    if (line[0] != ':' || line.size() < 11 || line.size() % 2 == 0) {
      result.ok = false;
      continue;
    }
    std::vector<int> fields;
    for (size_t i = 1; i + 1 < line.size(); i += 2) {
      int high = HexDigit(line[i]), low = HexDigit(line[i + 1]);
      if (high < 0 || low < 0) result.ok = false;
      fields.push_back(high * 16 + low);
    }
    int sum = 0;
    for (int field : fields) sum += field;
    size_t count = static_cast<size_t>(fields[0]);
    if ((sum & 0xFF) != 0 || fields.size() != count + 5) {
      result.ok = false;
      continue;
    }
    uint32_t address = static_cast<uint32_t>(fields[1] << 8 | fields[2]);
    if (fields[3] == 1) {
      result.endRecord = std::string(line);
      if (start < text.size()) result.ok = false;  // the end record must be last
    } else if (fields[3] == 0) {
      for (size_t i = 0; i < count; ++i) {
        result.bytes.push_back(((address + i) & 0xFFFF) << 8 | static_cast<uint32_t>(fields[4 + i]));
      }
    } else {
      result.ok = false;
    }
  }
  return result;
}

bool EndsWithEndRecord(const std::string& text) {
  size_t end = text.size();
  if (end < 2 || text.compare(end - 2, 2, "\r\n") != 0) return false;
  end -= 2;
  size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  start = start == std::string::npos ? 0 : start + 1;
  std::string_view last(text.data() + start, end - start);
  if (last.size() == 11 && last.substr(0, 3) == ":00" && last.substr(7, 2) == "01") return true;
  return last.size() == 10 && last.substr(0, 4) == "S903";
}

ScratchAssembly AssembleInScratch(const std::string& program, const std::string& source,
                                  const std::vector<std::string>& switches,
                                  const std::vector<std::string>& otherFiles) {
  fs::path dir = MakeScratchDir();
  WriteFileText(dir / "TEST.ASM", source);
  std::vector<std::string> args = {"TEST"};
  args.insert(args.end(), switches.begin(), switches.end());
  ScratchAssembly result;
  result.run = RunProgram(program, args, dir);
  result.objectExists = fs::exists(dir / "TEST.OBJ");
  if (result.objectExists) result.object = ReadFileText(dir / "TEST.OBJ");
  if (fs::exists(dir / "TEST.LST")) result.listing = ReadFileText(dir / "TEST.LST");
  for (const std::string& name : otherFiles) {
    result.files.push_back(fs::exists(dir / name) ? ReadFileText(dir / name) : "(missing)");
  }
  RemoveScratchDir(dir);
  return result;
}

std::vector<std::string> SplitLines(const std::string& text, const std::string& lineEnd) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find(lineEnd, start)) != std::string::npos;
       start = at + lineEnd.size()) {
    lines.push_back(text.substr(start, at - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string IntelDataHex(const std::string& object) {
  std::string data;
  for (const std::string& line : SplitLines(object)) {
    if (line.size() >= 11 && line[0] == ':' && line.compare(7, 2, "00") == 0) {
      data += line.substr(9, line.size() - 11);
    }
  }
  return data;
}

int ErrorsDetected(const std::string& console) {
  size_t at = console.find(" Errors detected");
  if (at == std::string::npos || at < 6) return -1;
  return std::stoi(console.substr(at - 6, 6));
}

int CountMatches(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

std::string ObjectFileMismatch(const std::string& program, const ObjectFileCase& expected) {
  ScratchAssembly result = AssembleInScratch(program, expected.source);
  std::string object = std::string(expected.records) + ":00000001FF\r\n";
  std::ostringstream differences;
  if (result.run.exitStatus != 0) differences << "exit status " << result.run.exitStatus << "\n";
  if (result.object != object) {
    differences << "object file:\n" << result.object << "instead of:\n" << object;
  }
  int errors = ErrorsDetected(result.run.output);
  bool shown = expected.message == nullptr ||
               result.run.output.find(expected.message) != std::string::npos;
  if (errors != expected.errors || !shown) {
    differences << "console, expecting " << expected.errors << " errors"
                << (shown ? "" : " and the message") << ":\n" << result.run.output;
  }
  return differences.str();
}
