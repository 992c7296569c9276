#include "core/engine/AssemblyRun.h"

#include <cstdio>
#include <memory>
#include <string>

#include "core/engine/PassOne.h"
#include "core/engine/PassTwo.h"
#include "core/state/AssemblyState.h"
#include "platform/Console.h"
#include "platform/HostFile.h"

void RunAssembly(Options& options, const CpuBackend& backend) {
  ConsoleLine("start assembly");
  std::unique_ptr<AssemblyState> state = CreateAssemblyState(options, backend);
  if (!OpenForReading(state->sourceFile, options.inputName)) FailIo("open", options.inputName);
  state->listingFile.name = options.listingName;
  state->objectFile.name = options.objectName;

  state->inPassOne = true;
  RunPassOne(*state);
  state->inPassOne = false;
  ConsoleLine("second pass");
  RunPassTwo(*state);
  if (!CloseFile(state->sourceFile)) FailIo("close", options.inputName);
  PrintSummary(*state);
}

void PrintSummary(const AssemblyState& state) {
  ConsoleLine(std::string(state.nextLineNumber, sizeof state.nextLineNumber) + " lines assembled");
  char total[16];
  std::snprintf(total, sizeof total, "%6d", int{state.diagnosticTotal});
  ConsoleLine(std::string(total) + " Errors detected");
}
