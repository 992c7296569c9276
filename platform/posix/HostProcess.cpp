#include "platform/HostProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

int OpenOrDie(const char* path, int flags) {
  int fd = open(path, flags, 0644);
  if (fd < 0) _exit(127);
  return fd;
}

// In the forked child: a pseudo-terminal whose other end the child itself keeps open, so that
// reading it waits for input that never comes, as at a terminal nobody types at.
int TerminalNobodyTypesAt() {
  int other = posix_openpt(O_RDWR | O_NOCTTY);
  if (other < 0 || grantpt(other) != 0 || unlockpt(other) != 0) _exit(127);
  return OpenOrDie(ptsname(other), O_RDWR | O_NOCTTY);
}

// In the forked child: the working directory, the limits and the standard streams, then the
// program.
[[noreturn]] void StartChild(const ChildProgram& child, int in[2], int out[2], int err[2]) {
  if (!child.directory.empty() && chdir(child.directory.c_str()) != 0) _exit(127);
  if (child.fileSizeLimit >= 0) {
    rlimit limit{static_cast<rlim_t>(child.fileSizeLimit), static_cast<rlim_t>(child.fileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
    // The default action, as from a shell: the programs themselves turn SIGXFSZ into a short
    // write, and the tests show that they do.
    signal(SIGXFSZ, SIG_DFL);
  }
  if (child.interruptSignal != 0) {
    // A signal this process ignores (a test run in the background) would stay ignored.
    signal(child.interruptSignal, SIG_DFL);
    sigset_t own;
    sigemptyset(&own);
    sigaddset(&own, child.interruptSignal);
    sigprocmask(SIG_UNBLOCK, &own, nullptr);
  }
  // A pipe closed early must reach the program as it does from a shell, whatever this
  // process ignores.
  if (child.closeOutputAt >= 0 || child.closeErrorsAt >= 0) signal(SIGPIPE, SIG_DFL);
  dup2(child.inputTerminal      ? TerminalNobodyTypesAt()
       : child.input != nullptr ? in[0]
                                : OpenOrDie("/dev/null", O_RDONLY),
       0);
  if (child.outputFile.empty()) {
    dup2(out[1], 1);
  } else {
    dup2(OpenOrDie(child.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC), 1);
  }
  dup2(err[1], 2);
  for (int* pipe : {in, out, err}) {
    close(pipe[0]);
    close(pipe[1]);
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(child.program.c_str()));
  for (const std::string& arg : child.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(child.program.c_str(), argv.data());
  _exit(127);
}

// Pipes that no other child inherits, so that children started at once from several threads
// each end their own pipes when they end.
void MakePipe(int ends[2]) {
  if (pipe(ends) != 0) std::abort();
  fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  fcntl(ends[1], F_SETFD, FD_CLOEXEC);
}

bool FileHasReached(const std::string& path, long long bytes) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && static_cast<long long>(info.st_size) >= bytes;
}

}  // namespace

ChildOutcome RunChildProgram(const ChildProgram& child) {
  int in[2], out[2], err[2];
  MakePipe(in);
  MakePipe(out);
  MakePipe(err);
  pid_t pid = fork();
  if (pid < 0) std::abort();
  if (pid == 0) StartChild(child, in, out, err);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (child.input != nullptr) {
    signal(SIGPIPE, SIG_IGN);  // a child that stops reading early must not end this process
    size_t done = 0;
    while (done < child.input->size()) {
      ssize_t n = write(in[1], child.input->data() + done, child.input->size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }
  close(in[1]);
  ChildOutcome outcome;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  char buffer[65536];
  int watchdogSeconds = child.watchdogSeconds;
  bool interruptDue = child.interruptSignal != 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(watchdogSeconds);
  while (open > 0) {
    int wait = -1;
    if (watchdogSeconds > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      wait = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    if (interruptDue) {
      if (FileHasReached(child.interruptWhenFile, child.interruptAtBytes)) {
        kill(pid, child.interruptSignal);
        if (child.duringInterrupt != nullptr) {
          child.duringInterrupt(child);
          kill(pid, SIGCONT);
        }
        interruptDue = false;
      } else if (wait < 0 || wait > 5) {
        wait = 5;  // the file is looked at again soon
      }
    }
    int ready = poll(fds, 2, wait);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) {
      if (watchdogSeconds > 0 && std::chrono::steady_clock::now() >= deadline) {
        kill(pid, SIGKILL);  // a hang: the status then reports the signal
        watchdogSeconds = 0;
      }
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      std::string& text = i == 0 ? outcome.output : outcome.errors;
      if (n > 0) text.append(buffer, static_cast<size_t>(n));
      const long long closeAt = i == 0 ? child.closeOutputAt : child.closeErrorsAt;
      if (n <= 0 || (closeAt >= 0 && static_cast<long long>(text.size()) >= closeAt)) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  outcome.peakMemoryKiB = usage.ru_maxrss;
  outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

// A forked child starts with its parent's resident pages, which count towards its peak; work
// whose temporaries would stay resident (a sanitizer's quarantine keeps them) is done apart.
bool RunApart(bool (*work)(void* context), void* context) {
  pid_t pid = fork();
  if (pid == 0) _exit(work(context) ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

long CurrentProcessId() { return static_cast<long>(getpid()); }

bool LimitOwnFileSize(long bytes) {
  static rlimit previous{};
  static bool limited = false;
  if (bytes < 0) {
    if (limited) setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, SIG_DFL);
    limited = false;
    return true;
  }
  if (!limited && getrlimit(RLIMIT_FSIZE, &previous) != 0) return false;
  rlimit limit = previous;
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  signal(SIGXFSZ, SIG_IGN);
  limited = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  return limited;
}

bool MakeFifo(const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }

HostTraits Host() { return HostTraits{true, geteuid() != 0, true, false, "\n", true, true}; }

// Linux numbers the null device 1,3 and the full device 1,7. A node that is made but does not
// act as its device is removed and reported: a test must never take another file for a full
// disk.
MadeDevice MakeDeviceNode(const std::string& path, DeviceNode device) {
  if (geteuid() != 0) return {false, false, "making a device node (mknod) in the test's folder needs root"};
  const dev_t number = makedev(1, device == DeviceNode::Null ? 3 : 7);
  if (mknod(path.c_str(), S_IFCHR | 0666, number) != 0) {
    return {false, false, std::string("mknod in the test's folder failed: ") + std::strerror(errno)};
  }
  struct stat info;
  const bool node = stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == number;
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  MadeDevice made{true, false, ""};
  if (node && fd < 0) {
    made = {false, false, std::string("the test's folder opens no device nodes: ") + std::strerror(errno)};
  } else if (!node) {
    made.wrong = true;
    made.why = "the node made is not the character device asked for";
  } else {
    const bool wrote = write(fd, "x", 1) == 1;
    if (wrote != (device == DeviceNode::Null) || (!wrote && errno != ENOSPC)) {
      made.wrong = true;
      made.why = "the node made does not act as the device asked for";
    }
  }
  if (fd >= 0) close(fd);
  if (!made.made) unlink(path.c_str());
  return made;
}

bool HostGivesTerminalInput() { return true; }
