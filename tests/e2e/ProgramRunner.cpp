#include "tests/e2e/ProgramRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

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

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const fs::path& dir, const std::string* stdinText) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) std::abort();
  pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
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
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) break;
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
