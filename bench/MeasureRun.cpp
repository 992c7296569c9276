// Runs one program to its end and prints its wall time in seconds and its peak resident set in
// KiB on one line; the program's own output goes to a file. bench/run-bench.sh uses it in
// place of an external timer. Usage: bench_measure OUTPUT-FILE PROGRAM [ARGS...]
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "platform/HostProcess.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_measure OUTPUT-FILE PROGRAM [ARGS...]\n");
    return 2;
  }
  ChildProgram child;
  child.outputFile = argv[1];
  child.program = argv[2];
  child.args.assign(argv + 3, argv + argc);
  child.directory = std::filesystem::current_path().string();
  auto start = std::chrono::steady_clock::now();
  ChildOutcome outcome = RunChildProgram(child);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fwrite(outcome.errors.data(), 1, outcome.errors.size(), stderr);
  std::printf("%.3f %ld\n", seconds, outcome.peakMemoryKiB);
  return outcome.exitStatus;
}
