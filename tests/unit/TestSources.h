// Scratch source files for the back-end unit tests, the lookup of a predefined-symbol row,
// and one source line taken through the pass-one statement steps of a given back-end.
// Used by the Z80 and 8085 back-end tests.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/lex/SymbolTable.h"
#include "core/state/AssemblyState.h"

// A row's name without its blank padding, and the row of a name (none when absent).
std::string SeedRowName(const SeedEntry& row);
const SeedEntry* FindSeedRow(const CpuBackend& backend, const std::string& name);

// A file in the temporary directory, unique to this process, removed on destruction.
struct ScratchSource {
  std::filesystem::path path;

  explicit ScratchSource(const std::string& text);
  ~ScratchSource();
  ScratchSource(const ScratchSource&) = delete;
  ScratchSource& operator=(const ScratchSource&) = delete;
};

// The line is followed by CR LF; after construction the statement has been assembled and
// its line end is still to come, so the stream, the queue and the current token are as the
// statement handler left them.
struct PassOneLine {
  ScratchSource source;
  Options options;
  std::unique_ptr<AssemblyState> state;

  PassOneLine(const std::string& text, const CpuBackend& backend);
  ~PassOneLine();
  std::vector<uint8_t> Stream() const;
  std::vector<int> Codes() const;
};
