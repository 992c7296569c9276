#include "platform/HostProcess.h"

#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <string>
#include <cstdlib>
#include <thread>

namespace {

// One argument quoted for the child's C runtime: backslashes are literal except before a
// quote, where they and the quote are escaped.
void AppendQuoted(std::string& line, const std::string& arg) {
  if (!line.empty()) line += ' ';
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
    line += arg;
    return;
  }
  line += '"';
  size_t backslashes = 0;
  for (char ch : arg) {
    if (ch == '\\') {
      ++backslashes;
      continue;
    }
    line.append(ch == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    line += ch;
  }
  line.append(backslashes * 2, '\\');
  line += '"';
}

// A pipe whose child end is inherited and whose parent end is not.
void MakePipe(HANDLE& read, HANDLE& write, bool childReads) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  if (!CreatePipe(&read, &write, &inherit, 0)) std::abort();
  SetHandleInformation(childReads ? write : read, HANDLE_FLAG_INHERIT, 0);
}

void Drain(HANDLE from, std::string* into) {
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) into->append(buffer, got);
  CloseHandle(from);
}

void Feed(HANDLE to, const std::string* text) {
  size_t done = 0;
  while (done < text->size()) {
    DWORD written = 0;
    if (!WriteFile(to, text->data() + done, static_cast<DWORD>(text->size() - done), &written,
                   nullptr) ||
        written == 0) {
      break;
    }
    done += written;
  }
  CloseHandle(to);
}

HANDLE OpenInherited(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE handle = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) std::abort();
  return handle;
}

constexpr DWORD kMemorySampleMilliseconds = 10;

void NotePeakMemory(HANDLE process, long& peakKiB) {
  PROCESS_MEMORY_COUNTERS memory{};
  if (!GetProcessMemoryInfo(process, &memory, sizeof memory)) return;
  long kiB = static_cast<long>(memory.PeakWorkingSetSize / 1024);
  if (kiB > peakKiB) peakKiB = kiB;
}

}  // namespace

ChildOutcome RunChildProgram(const ChildProgram& child) {
  HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
  HANDLE errRead = nullptr, errWrite = nullptr;
  if (child.input != nullptr) {
    MakePipe(inRead, inWrite, true);
  } else {
    inRead = OpenInherited("NUL", GENERIC_READ, OPEN_EXISTING);
  }
  if (child.outputFile.empty()) {
    MakePipe(outRead, outWrite, false);
  } else {
    outWrite = OpenInherited(child.outputFile, GENERIC_WRITE, CREATE_ALWAYS);
  }
  MakePipe(errRead, errWrite, false);

  std::string line;
  AppendQuoted(line, child.program);
  for (const std::string& arg : child.args) AppendQuoted(line, arg);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  ChildOutcome outcome;
  // A start can fail for a moment on a loaded host (wine among them): try a few times, and say
  // why when the child never starts.
  BOOL started = FALSE;
  DWORD startFailure = 0;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt > 0) Sleep(200);
    started = CreateProcessA(child.program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             child.directory.empty() ? nullptr : child.directory.c_str(),
                             &startup, &process);
    if (!started) startFailure = GetLastError();
  }
  // The child holds its own copies now; the parent's would keep the pipes from ending.
  CloseHandle(inRead);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (!started) {
    if (inWrite != nullptr) CloseHandle(inWrite);
    if (outRead != nullptr) CloseHandle(outRead);
    CloseHandle(errRead);
    outcome.exitStatus = 127;
    outcome.errors = "cannot start " + child.program + ": system error " + std::to_string(startFailure);
    return outcome;
  }
  CloseHandle(process.hThread);

  // Each pipe has a thread of its own, so that no full pipe can stall the child.
  std::thread feeder, outReader;
  if (inWrite != nullptr) feeder = std::thread(Feed, inWrite, child.input);
  if (outRead != nullptr) outReader = std::thread(Drain, outRead, &outcome.output);
  std::thread errReader(Drain, errRead, &outcome.errors);

  // The peak working set is read while the child runs as well as after it ends: some hosts
  // (wine among them) forget an ended process's counters.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(child.watchdogSeconds);
  while (WaitForSingleObject(process.hProcess, kMemorySampleMilliseconds) == WAIT_TIMEOUT) {
    NotePeakMemory(process.hProcess, outcome.peakMemoryKiB);
    if (child.watchdogSeconds > 0 && std::chrono::steady_clock::now() > deadline) {
      TerminateProcess(process.hProcess, 128 + 9);  // a hang, reported as a kill
      WaitForSingleObject(process.hProcess, INFINITE);
      break;
    }
  }
  NotePeakMemory(process.hProcess, outcome.peakMemoryKiB);
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  if (feeder.joinable()) feeder.join();
  if (outReader.joinable()) outReader.join();
  errReader.join();
  outcome.exitStatus = static_cast<int>(exitCode);
  return outcome;
}

// A new process here starts with none of this one's pages, so the work runs in place.
bool RunApart(bool (*work)(void* context), void* context) { return work(context); }

long CurrentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

bool HostGivesTerminalInput() { return false; }

bool LimitOwnFileSize(long bytes) { return bytes < 0; }

bool MakeFifo(const std::string&) { return false; }

HostTraits Host() { return HostTraits{false, false, false, true, "\r\n", false, false}; }

// The null device is a name (NUL), not a node a folder holds, and there is no full device.
MadeDevice MakeDeviceNode(const std::string&, DeviceNode) {
  return {false, false, "this host has no device nodes to put in a file's place"};
}
