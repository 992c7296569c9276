// Runs the real programs in a scratch directory for the end-to-end tests: arguments,
// standard input, captured console output and exit status, and file helpers.
#pragma once
#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/HostProcess.h"

struct RunResult {
  int exitStatus = -1;
  std::string output;   // standard output, with '\n' line ends on every host
  std::string errors;   // standard error, the same
  long peakRssKiB = 0;  // the child's peak resident set (working set on Windows)
};

// A fresh directory under the system's temporary directory, removed by RemoveScratchDir.
std::filesystem::path MakeScratchDir();
void RemoveScratchDir(const std::filesystem::path& dir);

// stdinText nullptr: standard input is the null device (as in CI).
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& dir, const std::string* stdinText = nullptr);

// As RunProgram, with standard output as the program wrote it (a protocol's bytes).
RunResult RunProgramBytes(const std::string& program, const std::vector<std::string>& args,
                          const std::filesystem::path& dir, const std::string& stdinText);

// As RunProgram with standard input the null device, but every file the child writes is
// limited to fileSizeLimit bytes (as ulimit -f does, SIGXFSZ left to the program, which takes
// a write past it as a short write, like one to a full disk; -1 for no limit;
// honoured only where Host().fileSizeLimit says so), and a child still running after
// watchdogSeconds is killed (exitStatus 128 + 9), so that a hang fails the test instead of
// stalling the suite.
RunResult RunProgramLimited(const std::string& program, const std::vector<std::string>& args,
                            const std::filesystem::path& dir, long fileSizeLimit,
                            int watchdogSeconds);

// Puts a device node in place of a file, made in the test's folder (never the machine's own
// /dev/null or /dev/full): "" when it stands there, else why not, for the test to skip with. A
// node that is made but does not act as the device fails the test.
std::string DeviceAt(const std::filesystem::path& file, DeviceNode device);
// The full device in place of a file, for the tests of a full disk; false where it cannot be
// made, and the test is skipped for the reason kNoFullDevice gives.
bool FullDeviceAt(const std::filesystem::path& file);
inline constexpr const char* kNoFullDevice =
    "no full device in the test's folder (mknod c 1 7 needs root on Linux; Windows has none)";

// The full path of a program found in a folder of PATH, or "" when none has it; for the
// tests of independent tools, which are skipped where the tool is missing. The Windows build
// looks for a Windows program of that name, which the Linux tools are not.
std::string FindOnPath(const std::string& name);
// The files in a directory that look like a run's spill data: the private names the programs
// spill under where the host gives files no nameless form, and the fixed names of old.
std::vector<std::string> SpillFilesIn(const std::filesystem::path& dir);

std::string ReadFileText(const std::filesystem::path& path);
void WriteFileText(const std::filesystem::path& path, const std::string& text);

// A scratch directory for one test, removed with it, and the files in it; Read gives
// "(missing)" for a file that is not there.
struct ScratchFolder {
  std::filesystem::path dir = MakeScratchDir();
  ~ScratchFolder() { RemoveScratchDir(dir); }
  void Write(const std::string& name, const std::string& text) { WriteFileText(dir / name, text); }
  std::string Read(const std::string& name) const {
    return std::filesystem::exists(dir / name) ? ReadFileText(dir / name) : "(missing)";
  }
  bool Has(const std::string& name) const { return std::filesystem::exists(dir / name); }
};

// The data bytes of an Intel hex object file as (address << 8 | byte), in file order; records
// that are not well-formed data records (bad checksum, bad digits) make ok false.
struct ObjectBytes {
  bool ok = true;
  std::vector<uint32_t> bytes;
  std::string endRecord;  // the last line, when it is an end record
};
ObjectBytes ParseIntelHex(const std::string& text);

// The last line of an object file is an Intel hex end record or an S9 record.
bool EndsWithEndRecord(const std::string& text);

// One run of a program on a source written as TEST.ASM in a fresh scratch directory, which is
// removed afterwards: the console, TEST.OBJ and TEST.LST (empty when absent), and the contents
// of the other files asked for ("(missing)" for a file the run did not leave).
struct ScratchAssembly {
  RunResult run;
  std::string object;
  std::string listing;
  bool objectExists = false;
  std::vector<std::string> files;
};
ScratchAssembly AssembleInScratch(const std::string& program, const std::string& source,
                                  const std::vector<std::string>& switches = {},
                                  const std::vector<std::string>& otherFiles = {});

// The lines of a text, each without its line end; a last line without one is kept.
std::vector<std::string> SplitLines(const std::string& text, const std::string& lineEnd = "\r\n");
// The data bytes of every Intel hex data record of an object file, in file order, as hex.
std::string IntelDataHex(const std::string& object);
// The count of the console's " Errors detected" line, -1 when it is missing.
int ErrorsDetected(const std::string& console);
int CountMatches(const std::string& text, const std::string& part);

// A table row for the end-to-end object tests: a source, the exact data records of its object
// file (the end record :00000001FF follows them), the diagnostic count, and a text the console
// must show (nullptr for none).
struct ObjectFileCase {
  const char* what;
  const char* source;
  const char* records;
  int errors;
  const char* message;
};
// Assembles the case's source; one line per way the run differs from the case, empty when it
// matches.
std::string ObjectFileMismatch(const std::string& program, const ObjectFileCase& expected);

// Assembles a source and compares the data bytes of its object file (as IntelDataHex gives
// them) and its diagnostics: the console must name each code's text, and count as many.
// One line per way the run differs, empty when it matches.
std::string DataAndDiagnosticsMismatch(const std::string& program, const std::string& source,
                                       const std::string& data, const std::vector<int>& codes);

inline const std::string kCrossZ80 = CROSSZ80_PATH;
inline const std::string kCross85 = CROSS85_PATH;
// Both programs, for the behaviour they share.
inline const std::vector<std::string> kEachProgram = {kCrossZ80, kCross85};

// How one fault reads in one diagnostic form: the switches that choose the form, a line the
// console must hold ("" for none) and standard error, line by line.
struct DiagnosticForm {
  std::vector<std::string> switches;
  std::string console;
  std::vector<std::string> errors;
};
// Assembles the source with both programs in each form and checks what each form shows.
void ExpectEveryDiagnosticForm(const std::string& source, const std::vector<DiagnosticForm>& forms);
