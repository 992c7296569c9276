/*
 * Turns one line of assembly text into a real file and drives the pass-one steps over it, so
 * back-end tests check emitted bytes and error codes without a whole assembly run. The steps
 * depend on their order: the file is opened, pass one set up, the first token read, and only then
 * is the statement started and assembled. Seed rows are looked up by trimmed name.
 */
#include "tests/unit/TestSources.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/engine/PassOne.h"
#include "core/lex/Lexer.h"
#include "platform/HostProcess.h"

std::string SeedRowName(const SeedEntry& row) {
  std::string name(row.name, 8);
  // An all-blank name finds npos, and npos + 1 wraps to 0, giving an empty string.
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

const SeedEntry* FindSeedRow(const CpuBackend& backend, const std::string& name) {
  for (int i = 0; i < backend.seedCount; ++i)
    if (SeedRowName(backend.seedTable[i]) == name) return &backend.seedTable[i];
  return nullptr;
}

ScratchSource::ScratchSource(const std::string& text) {
  // ctest runs each test in its own process, so the name carries the process id.
  static int serial = 0;
  path = std::filesystem::temp_directory_path() /
         ("cross-unit-" + std::to_string(CurrentProcessId()) + "-" + std::to_string(++serial) + ".asm");
  std::ofstream(path, std::ios::binary) << text;
}

ScratchSource::~ScratchSource() {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

PassOneLine::PassOneLine(const std::string& text, const CpuBackend& backend)
    : source(text + "\r\n"), state(CreateAssemblyState(options, backend)) {
  EXPECT_TRUE(OpenForReading(state->sourceFile, source.path.string()));
  state->inPassOne = true;
  SetUpPassOne(*state);
  NextToken(*state);
  StartStatement(*state);
  AssembleStatement(*state);
}

// Closes before the members are destroyed, since some platforms refuse to delete an open file.
PassOneLine::~PassOneLine() { CloseFile(state->sourceFile); }

std::vector<uint8_t> PassOneLine::Stream() const {
  return std::vector<uint8_t>(state->streamBuffer, state->streamBuffer + state->streamPos);
}

std::vector<int> PassOneLine::Codes() const {
  std::vector<int> codes;
  // The queue is filled from index 1, so errorCount is also the last used index.
  for (int i = 1; i <= state->errorCount; ++i) codes.push_back(state->errorQueue[i].code);
  return codes;
}
