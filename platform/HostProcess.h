// Processes for the tests and the benchmark (the programs start nothing, so they do not link
// this unit): a child program run to its end with its console captured (several may run at
// once from threads of their own), work done in a process apart, this process's id and
// file-size limit, and what the host offers the failure tests.
#pragma once
#include <string>
#include <vector>

struct ChildProgram {
  std::string program;             // host path of the executable
  std::vector<std::string> args;   // passed as written, each one argument
  std::string directory;           // the child's working directory; empty keeps this one
  const std::string* input = nullptr;  // standard input; nullptr: the null device
  // Standard input is a terminal nobody types at (a pseudo-terminal), in place of `input`;
  // only where HostGivesTerminalInput().
  bool inputTerminal = false;
  std::string outputFile;          // not empty: standard output goes to this file, uncaptured
  long fileSizeLimit = -1;         // bytes per file the child may write; -1: none (POSIX only)
  int watchdogSeconds = 0;         // kill a child still running after this; 0: wait for ever
  // Not 0: this signal is sent to the child (POSIX only) once the file interruptWhenFile
  // (a host path) holds interruptAtBytes bytes or more: an interrupt in the middle of a run.
  int interruptSignal = 0;
  std::string interruptWhenFile;
  long long interruptAtBytes = 0;
  // Not nullptr: called with duringInterrupt once the signal was sent, after which the child
  // gets SIGCONT: a child stopped (SIGSTOP) while the test changes its files.
  void (*duringInterrupt)(const ChildProgram& child) = nullptr;
  // Not -1: the reading end of standard output (or of standard error) is closed once that
  // many bytes came through it, as a pager or `head` closes it (POSIX only).
  long long closeOutputAt = -1;
  long long closeErrorsAt = -1;
};

struct ChildOutcome {
  int exitStatus = -1;  // 128 + the signal for a child killed by one (the watchdog's is 9)
  std::string output;   // standard output, as the child wrote it
  std::string errors;   // standard error
  long peakMemoryKiB = 0;  // peak resident set (working set on Windows), 0 where unknown
};

ChildOutcome RunChildProgram(const ChildProgram& child);
// RunChildProgram honours inputTerminal.
bool HostGivesTerminalInput();

// Runs work in a process of its own where the host forks (so that its memory never counts
// towards this process's), else in this one; false when it failed or crashed.
bool RunApart(bool (*work)(void* context), void* context);

// This process's id, to keep the scratch names of parallel test processes apart.
long CurrentProcessId();

// Limits the size of every file this process writes, so that writes past it come up short;
// bytes -1 lifts the limit again. False where the host has no such limit.
bool LimitOwnFileSize(long bytes);

// Makes a FIFO (a named pipe) at the host path; false where the host has none.
bool MakeFifo(const std::string& path);

// The devices the tests put in an output's place, each made in the test's own folder, never
// the machine's own: the null device takes every write, the full device fails every write for
// lack of space.
enum class DeviceNode { Null, Full };
// Makes the device node at the host path and checks that it opens and acts as that device.
// Not made: why (not root, a folder that opens no devices, a host without device nodes), for
// the test to skip with. Made but wrong (another device, another kind of file): the test
// must fail, never take it for the device.
struct MadeDevice {
  bool made = false;
  bool wrong = false;
  std::string why;
};
MadeDevice MakeDeviceNode(const std::string& path, DeviceNode device);

// What the host offers the tests of failing disks and bad files.
struct HostTraits {
  bool fileSizeLimit;            // RunChildProgram honours fileSizeLimit
  bool unreadableFiles;          // a file without permissions cannot be opened (not as root)
  bool caseSensitiveNames;       // TEST.ASM and test.asm are two files
  bool driveLetters;             // names may start with a drive letter
  const char* consoleLineEnd;    // how the programs end their console lines
  bool namelessSpillFiles;       // spill files have no name in the directory (else a private one)
  bool interrupts;               // RunChildProgram can interrupt a child (interruptSignal)
};
HostTraits Host();
