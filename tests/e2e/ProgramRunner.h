// Runs the real programs in a scratch directory for the end-to-end tests: arguments,
// standard input, captured console output and exit status, and file helpers.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

struct RunResult {
  int exitStatus = -1;
  std::string output;   // standard output
  std::string errors;   // standard error
};

// A fresh directory under the system's temporary directory, removed by RemoveScratchDir.
std::filesystem::path MakeScratchDir();
void RemoveScratchDir(const std::filesystem::path& dir);

// stdinText nullptr: standard input is /dev/null (as in CI).
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::filesystem::path& dir, const std::string* stdinText = nullptr);

std::string ReadFileText(const std::filesystem::path& path);
void WriteFileText(const std::filesystem::path& path, const std::string& text);

inline const std::string kCrossZ80 = CROSSZ80_PATH;
inline const std::string kCross85 = CROSS85_PATH;
