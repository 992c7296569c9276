// Runs the real programs in a scratch directory for the end-to-end tests: arguments,
// standard input, captured console output and exit status, and file helpers.
#pragma once
#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

struct RunResult {
  int exitStatus = -1;
  std::string output;   // standard output
  std::string errors;   // standard error
  long peakRssKiB = 0;  // the child's peak resident set, from wait4
};

// A fresh directory under the system's temporary directory, removed by RemoveScratchDir.
std::filesystem::path MakeScratchDir();
void RemoveScratchDir(const std::filesystem::path& dir);

// stdinText nullptr: standard input is /dev/null (as in CI).
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& dir, const std::string* stdinText = nullptr);

std::string ReadFileText(const std::filesystem::path& path);
void WriteFileText(const std::filesystem::path& path, const std::string& text);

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

inline const std::string kCrossZ80 = CROSSZ80_PATH;
inline const std::string kCross85 = CROSS85_PATH;
