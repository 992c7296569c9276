/*
 * Opens, reads, writes, identifies and removes files through POSIX calls, and lets a run ended by
 * a signal clean up first. A DOS name goes through MapHostPath to OpenPath, which fills in the
 * HostFile whose descriptor the block reads, block writes and fstat queries then use. Failures
 * mostly leave their reason in errno, so a caller has to ask for it before another call overwrites
 * it. A new output is opened and recorded as pending with the interrupts blocked, and the signal
 * handler runs the one cleanup function stored at installation.
 */
#include "platform/HostSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <utility>

#include "platform/HostFile.h"
#include "platform/PendingOutputs.h"

namespace {

// A pipe closed early (a pager, `head`) stops the run as an interrupt does.
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Run from inside a signal handler, so the function stored here may only make calls that are
// allowed there.
void (*interruptCleanup)() = nullptr;

// Holds the interrupts back while a file comes into being and is recorded, so that no
// interrupt falls between the two and leaves the file behind.
struct InterruptsHeld {
  // The mask found on entry is put back, not an empty one, so signals the caller had already
  // blocked stay blocked.
  sigset_t previous;
  InterruptsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int number : kInterrupts) sigaddset(&held, number);
    sigprocmask(SIG_BLOCK, &held, &previous);
  }
  ~InterruptsHeld() {
    // The caller may still want the reason of a failed open after this object is gone, so errno
    // survives the unblocking.
    int saved = errno;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    errno = saved;
  }
};

// The cleanup, then the signal's own default action, so that the shell sees a run ended by it.
void OnInterrupt(int number) {
  if (interruptCleanup != nullptr) interruptCleanup();
  signal(number, SIG_DFL);
  raise(number);
  // The signal is blocked while its own handler runs, so the one just raised stays pending until
  // it is unblocked here, and then its default action ends the process. The _exit is reached only
  // if that did not happen; for SIGINT, number 2, it gives 130.
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, number);
  sigprocmask(SIG_UNBLOCK, &own, nullptr);
  _exit(128 + number);
}

int Fd(const HostFile& file) { return static_cast<int>(file.handle); }

bool PathExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// Finds each component of a relative or absolute path case-insensitively, as DOS names
// match; components that already exist as written are kept.
std::string MatchCaseInsensitively(const std::string& path) {
  // The result grows one component at a time, each looked up in the folder matched so far. With
  // src/main.c on disk, "SRC/MAIN.C" becomes "src" and then "src/main.c". A component with no
  // match is kept as written, so the later open fails under the name the user gave.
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

bool OpenPath(HostFile& file, std::string_view name, std::string hostPath, int flags) {
  // A HostFile can be used again: an earlier descriptor is closed before its place is overwritten.
  if (IsOpen(file)) CloseFile(file);
  file.name.assign(name);
  file.hostPath = std::move(hostPath);
  file.textLength = 0;
  file.handle = open(file.hostPath.c_str(), flags | O_CLOEXEC, 0666);
  return IsOpen(file);
}

bool OpenWith(HostFile& file, std::string_view dosName, int flags, bool forReading) {
  return OpenPath(file, dosName, MapHostPath(dosName, forReading), flags);
}

// Files to read are opened without waiting, so that a FIFO without a writer is found out
// instead of blocking; reads of the file then wait as usual.
bool WaitOnReads(HostFile& file) {
  // Only O_NONBLOCK is cleared and the other status flags are kept. The result is true even if
  // fcntl fails, so the function can be chained after a successful open.
  int flags = fcntl(Fd(file), F_GETFL);
  if (flags != -1) fcntl(Fd(file), F_SETFL, flags & ~O_NONBLOCK);
  return true;
}

}  // namespace

bool WriteAll(intptr_t handle, const char* bytes, size_t count) {
  // One write may take only part of the bytes, so the rest is offered again until all are out. A
  // write that takes nothing sets no errno, hence the reason given here.
  size_t done = 0;
  while (done < count) {
    ssize_t n = write(static_cast<int>(handle), bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool CloseHandleOf(intptr_t handle) { return close(static_cast<int>(handle)) == 0; }

std::string MapHostPath(std::string_view dosName, bool forReading) {
  std::string path(dosName);
  for (char& ch : path) {
    if (ch == '\\') ch = '/';
  }
  // Only a name to be read is matched against what is on disk; a file to be created keeps its
  // letter case as given, with just the backslashes turned.
  if (forReading && !path.empty() && !PathExists(path)) path = MatchCaseInsensitively(path);
  return path;
}

bool OpenForReading(HostFile& file, std::string_view dosName) {
  return OpenWith(file, dosName, O_RDONLY | O_NONBLOCK, true) && WaitOnReads(file);
}

bool DiskOpenHostPathForReading(HostFile& file, std::string_view hostPath) {
  return OpenPath(file, hostPath, std::string(hostPath), O_RDONLY | O_NONBLOCK) &&
         WaitOnReads(file);
}

bool IsAbsoluteHostPath(std::string_view path) { return !path.empty() && path[0] == '/'; }

// In /work, "./a.txt" becomes "/work/a.txt"; in the root folder no second slash is added.
// Components such as ".." are not resolved, and the path comes back unchanged if the working
// directory cannot be found.
std::string AbsoluteHostPath(std::string_view path) {
  if (IsAbsoluteHostPath(path)) return std::string(path);
  char* here = getcwd(nullptr, 0);
  if (here == nullptr) return std::string(path);
  std::string absolute(here);
  free(here);
  if (path.empty() || path == ".") return absolute;
  if (path.starts_with("./")) path.remove_prefix(2);
  return absolute + (absolute.ends_with('/') ? "" : "/") + std::string(path);
}

// The length includes the slash, so "src/a.c" gives 4 and a bare "a.c" gives 0.
size_t HostFolderLength(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

bool LastFailureWasMissing() { return errno == ENOENT || errno == ENOTDIR; }

bool DiskSameOpenFile(const HostFile& first, const HostFile& second) {
  struct stat one, other;
  return fstat(Fd(first), &one) == 0 && fstat(Fd(second), &other) == 0 &&
         one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

FileStamp DiskStampOf(const HostFile& file) {
  struct stat info;
  FileStamp stamp;
  if (fstat(Fd(file), &info) != 0) return stamp;
  stamp.size = static_cast<long long>(info.st_size);
  // Seconds and nanoseconds are joined into one count of nanoseconds, so two changes within the
  // same second can still differ.
  stamp.modified = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
  return stamp;
}

bool DiskCreateEmpty(HostFile& file, std::string_view dosName) {
  // Declared before the open so that it is released last, after the file has been recorded.
  InterruptsHeld held;
  if (!OpenWith(file, dosName, O_WRONLY | O_CREAT | O_TRUNC, false)) return false;
  AddPendingOutput(file.hostPath, file.handle);
  return true;
}

// A file without a name where the file system offers one (O_TMPFILE), else one made under a
// name nobody else can take and unlinked at once, with the interrupts held in between.
bool DiskCreateSpillFile(HostFile& file, std::string_view folder, std::string_view label) {
  if (IsOpen(file)) CloseFile(file);
  file.name.assign(label);
  file.hostPath.clear();
  file.textLength = 0;
  std::string directory = folder.empty() ? std::string(".") : std::string(folder);
#ifdef O_TMPFILE
  // O_EXCL together with O_TMPFILE means the file can never be given a name later.
  file.handle = open(directory.c_str(), O_RDWR | O_TMPFILE | O_EXCL | O_CLOEXEC, 0600);
  if (IsOpen(file)) return true;
#endif
  InterruptsHeld held;
  std::string name = directory + "/cross8-spill-XXXXXX";
  // mkstemp writes the chosen name over the X characters in place, and unlink needs that final
  // name.
  int fd = mkstemp(name.data());
  if (fd < 0) return false;
  unlink(name.c_str());
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  file.handle = fd;
  return true;
}

bool DiskOpenForAppend(HostFile& file, std::string_view dosName) {
  return OpenWith(file, dosName, O_WRONLY | O_APPEND, false);
}

bool DiskRewindFile(HostFile& file) { return lseek(Fd(file), 0, SEEK_SET) == 0; }

// Reads on until count bytes are in, because a pipe may hand over less per call. A smaller result
// means the input ended; a failure gives -1 even when some bytes had already arrived.
long DiskReadBlock(HostFile& file, void* buffer, size_t count) {
  size_t done = 0;
  char* bytes = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = read(Fd(file), bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) {
      errno = ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

long DiskWriteBlock(HostFile& file, const void* buffer, size_t count) {
  size_t done = 0;
  const char* bytes = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t n = write(Fd(file), bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A full disk, a used-up quota and a file-size limit end the loop with a short count, which
    // tells the caller how much was stored; other errors give -1. EFBIG can only be seen here
    // while SIGXFSZ is ignored, as InstallInterruptHandlers arranges.
    if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) break;
    if (n < 0) return -1;
    if (n == 0) {
      errno = ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

bool DeleteHostFile(std::string_view dosName) {
  // Mapped as for reading, since the file to delete must exist and may differ from the given name
  // in letter case.
  std::string path = MapHostPath(dosName, true);
  return unlink(path.c_str()) == 0;
}

std::string WhyNameIsNoSource(const HostFile&) {
  return errno == ELOOP || errno == ENAMETOOLONG ? LastFailureReason() : "";
}

bool DiskIsRegularFile(const HostFile& file) {
  struct stat info;
  return fstat(Fd(file), &info) == 0 && S_ISREG(info.st_mode);
}

long long DiskFileSizeOf(const HostFile& file) {
  struct stat info;
  return fstat(Fd(file), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

WrittenFileKey KeyOfWrittenFile(intptr_t handle) {
  struct stat info;
  WrittenFileKey key;
  // Devices, pipes and the like get a key not marked plain here, and RemoveWrittenFile refuses to
  // unlink under such a key.
  if (fstat(static_cast<int>(handle), &info) != 0 || !S_ISREG(info.st_mode)) return key;
  key.plain = true;
  key.volume = static_cast<uint64_t>(info.st_dev);
  key.index = static_cast<uint64_t>(info.st_ino);
  return key;
}

// lstat and unlink are safe in a signal handler; lstat sees a link itself, never its target.
bool RemoveWrittenFile(const char* path, const WrittenFileKey& key) {
  struct stat info;
  if (!key.plain || lstat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // If another file has taken the path since the key was made, its device or inode number differs
  // and it is left alone.
  if (static_cast<uint64_t>(info.st_dev) != key.volume || static_cast<uint64_t>(info.st_ino) != key.index) {
    return false;
  }
  return unlink(path) == 0;
}

// A file-size limit (ulimit -f) then makes a write come up short, reported like a full disk,
// instead of killing the program with its outputs half written.
void InstallInterruptHandlers(void (*cleanup)()) {
  signal(SIGXFSZ, SIG_IGN);
  // Stored before any handler is installed, so an interrupt arriving at once already finds it.
  interruptCleanup = cleanup;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // Each handler run blocks all four signals, so a second interrupt cannot break into the cleanup.
  for (int number : kInterrupts) sigaddset(&action.sa_mask, number);
  for (int number : kInterrupts) {
    struct sigaction before {};
    // A signal ignored from the start, as SIGHUP is under nohup, stays ignored.
    if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(number, &action, nullptr);
  }
}

// An existing file is known by device and inode, so its links and spellings all agree. One not
// made yet is known by its resolved folder plus its name: in /work, both "a.txt" and "./a.txt"
// give "/work/a.txt".
FileIdentity IdentityOfHostPath(std::string_view hostPath) {
  FileIdentity identity;
  std::string path(hostPath);
  struct stat info;
  if (!path.empty() && stat(path.c_str(), &info) == 0) {
    identity.exists = true;
    identity.plain = S_ISREG(info.st_mode);
    identity.volume = static_cast<uint64_t>(info.st_dev);
    identity.index = static_cast<uint64_t>(info.st_ino);
    return identity;
  }
  // A link to a file not made yet is the file it would make.
  char target[4096];
  // The limit of 40 hops ends a ring of links that would otherwise be followed forever.
  for (int hops = 0; hops < 40 && lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode); ++hops) {
    ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
    if (length <= 0) break;
    std::string next(target, static_cast<size_t>(length));
    size_t slash = path.rfind('/');
    // A relative target counts from the folder holding the link: "out/a" pointing to "b" leads to
    // "out/b".
    path = next[0] == '/' || slash == std::string::npos ? next : path.substr(0, slash + 1) + next;
  }
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  char* resolved = realpath(folder.c_str(), nullptr);
  identity.fullPath = resolved != nullptr ? std::string(resolved) : folder;
  free(resolved);
  identity.fullPath += '/';
  identity.fullPath += name;
  return identity;
}

FileIdentity IdentityOfOutput(std::string_view dosName) {
  return IdentityOfHostPath(MapHostPath(dosName, false));
}

FileIdentity IdentityOfOpenFile(const HostFile& file) {
  FileIdentity identity;
  struct stat info;
  if (fstat(Fd(file), &info) != 0) return identity;
  identity.exists = true;
  identity.plain = S_ISREG(info.st_mode);
  identity.volume = static_cast<uint64_t>(info.st_dev);
  identity.index = static_cast<uint64_t>(info.st_ino);
  return identity;
}

DateTime DiskModificationTime(const HostFile& file) {
  struct stat info;
  if (fstat(Fd(file), &info) != 0) return DateTime{};
  return LocalDateTime(info.st_mtime);
}

bool IsWritableFolder(const std::string& hostPath) {
  struct stat info;
  if (stat(hostPath.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) {
    // stat succeeded and left no reason, so one is set for the caller to report.
    errno = ENOTDIR;
    return false;
  }
  // Making a file in a folder takes search permission as well as write permission.
  return access(hostPath.c_str(), W_OK | X_OK) == 0;
}

bool IsFolder(const std::string& hostPath) {
  struct stat info;
  if (stat(hostPath.c_str(), &info) != 0) return false;
  if (S_ISDIR(info.st_mode)) return true;
  errno = ENOTDIR;
  return false;
}

// Returns after one successful read with whatever was there, so typed input is passed on without
// waiting for a full buffer; 0 is the end of input and -1 a failure.
long ReadStandardInputSome(char* buffer, size_t count) {
  for (;;) {
    ssize_t n = read(0, buffer, count);
    if (n < 0 && errno == EINTR) continue;
    return static_cast<long>(n);
  }
}
