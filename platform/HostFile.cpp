#include "platform/HostFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/Console.h"

namespace {

void (*failureCleanup)(void*) = nullptr;
void* failureContext = nullptr;

bool PathExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// Finds each component of a relative or absolute path case-insensitively, as DOS names
// match; components that already exist as written are kept.
std::string MatchCaseInsensitively(const std::string& path) {
  std::string result;
  size_t start = 0;
  if (!path.empty() && path[0] == '/') {
    result = "/";
    start = 1;
  }
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(start, end - start);
    if (!component.empty()) {
      std::string candidate = result + component;
      if (!PathExists(candidate)) {
        DIR* dir = opendir(result.empty() ? "." : result.c_str());
        if (dir != nullptr) {
          while (dirent* entry = readdir(dir)) {
            if (strcasecmp(entry->d_name, component.c_str()) == 0) {
              candidate = result + entry->d_name;
              break;
            }
          }
          closedir(dir);
        }
      }
      result = candidate;
    }
    if (end == path.size()) break;
    result += '/';
    start = end + 1;
  }
  return result;
}

bool OpenWith(HostFile& file, std::string_view dosName, int flags, bool forReading) {
  if (file.fd >= 0) CloseFile(file);
  file.name.assign(dosName);
  file.hostPath = MapHostPath(dosName, forReading);
  file.textLength = 0;
  file.fd = open(file.hostPath.c_str(), flags | O_CLOEXEC, 0666);
  return file.fd >= 0;
}

bool FlushText(HostFile& file) {
  size_t done = 0;
  while (done < file.textLength) {
    ssize_t n = write(file.fd, file.textBuffer + done, file.textLength - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  file.textLength = 0;
  return true;
}

}  // namespace

std::string MapHostPath(std::string_view dosName, bool forReading) {
  std::string path(dosName);
  for (char& ch : path) {
    if (ch == '\\') ch = '/';
  }
  if (forReading && !path.empty() && !PathExists(path)) path = MatchCaseInsensitively(path);
  return path;
}

bool IsOpen(const HostFile& file) { return file.fd >= 0; }

bool OpenForReading(HostFile& file, std::string_view dosName) {
  return OpenWith(file, dosName, O_RDONLY, true);
}

bool CreateEmpty(HostFile& file, std::string_view dosName) {
  return OpenWith(file, dosName, O_WRONLY | O_CREAT | O_TRUNC, false);
}

bool OpenForAppend(HostFile& file, std::string_view dosName) {
  return OpenWith(file, dosName, O_WRONLY | O_APPEND, false);
}

bool RewindForReading(HostFile& file) {
  if (file.fd >= 0) {
    if (close(file.fd) != 0) return false;
    file.fd = -1;
  }
  file.fd = open(file.hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  return file.fd >= 0;
}

long ReadBlock(HostFile& file, void* buffer, size_t count) {
  size_t done = 0;
  char* bytes = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = read(file.fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

long WriteBlock(HostFile& file, const void* buffer, size_t count) {
  size_t done = 0;
  const char* bytes = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t n = write(file.fd, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) break;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

bool CloseFile(HostFile& file) {
  if (file.fd < 0) return true;
  bool flushed = FlushText(file);
  int saved = errno;
  bool closed = close(file.fd) == 0;
  file.fd = -1;
  if (!flushed) errno = saved;
  return flushed && closed;
}

bool DeleteHostFile(std::string_view dosName) {
  std::string path = MapHostPath(dosName, true);
  return unlink(path.c_str()) == 0;
}

bool IsDirectory(const HostFile& file) {
  struct stat info;
  return fstat(file.fd, &info) == 0 && S_ISDIR(info.st_mode);
}

bool SameHostFile(const HostFile& file, std::string_view dosName) {
  struct stat open, named;
  if (fstat(file.fd, &open) != 0) return false;
  if (stat(MapHostPath(dosName, false).c_str(), &named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

DateTime ModificationTime(const HostFile& file) {
  struct stat info;
  if (fstat(file.fd, &info) != 0) return DateTime{};
  return LocalDateTime(info.st_mtime);
}

DateTime LocalDateTime(time_t seconds) {
  DateTime stamp;
  std::tm local{};
  localtime_r(&seconds, &local);
  stamp.year = static_cast<uint16_t>(local.tm_year + 1900);
  stamp.month = static_cast<uint16_t>(local.tm_mon + 1);
  stamp.day = static_cast<uint16_t>(local.tm_mday);
  stamp.hour = static_cast<uint16_t>(local.tm_hour);
  stamp.minute = static_cast<uint16_t>(local.tm_min);
  stamp.second = static_cast<uint16_t>(local.tm_sec);
  return stamp;
}

void WriteText(HostFile& file, std::string_view text) {
  while (!text.empty()) {
    if (file.textLength == sizeof file.textBuffer && !FlushText(file)) FailIo("write", file.name);
    size_t room = sizeof file.textBuffer - file.textLength;
    size_t take = text.size() < room ? text.size() : room;
    std::memcpy(file.textBuffer + file.textLength, text.data(), take);
    file.textLength += take;
    text.remove_prefix(take);
  }
}

void WriteTextLine(HostFile& file, std::string_view text) {
  WriteText(file, text);
  WriteText(file, "\r\n");
}

void FailIo(const char* operation, std::string_view name) {
  int saved = errno;
  ConsoleFlush();
  std::fprintf(stderr, "cannot %s file %.*s: %s\n", operation, static_cast<int>(name.size()),
               name.data(), saved != 0 ? std::strerror(saved) : "input/output error");
  std::fflush(stderr);
  if (void (*cleanup)(void*) = failureCleanup) {
    failureCleanup = nullptr;
    cleanup(failureContext);
  }
  std::exit(2);
}

void SetFailureCleanup(void (*cleanup)(void* context), void* context) {
  failureCleanup = cleanup;
  failureContext = context;
}
