#include "core/engine/AssemblyRun.h"

#include <cstdio>
#include <memory>
#include <string>

#include "core/channels/CodeStream.h"
#include "core/channels/ExpressionList.h"
#include "core/engine/PassOne.h"
#include "core/engine/PassTwo.h"
#include "core/state/AssemblyState.h"
#include "platform/Console.h"
#include "platform/HostFile.h"

namespace {

// A fatal input/output failure still takes the run's spill files away, as a complete run
// does. Failures here are ignored: the program is already ending on one.
void DiscardSpillFiles(void* context) {
  AssemblyState& state = *static_cast<AssemblyState*>(context);
  if (state.streamSpilled) {
    CloseFile(state.streamFile);
    DeleteHostFile(kStreamFileName);
    state.streamSpilled = false;
  }
  if (state.exprSpilled) {
    CloseFile(state.exprFile);
    DeleteHostFile(kExprFileName);
    state.exprSpilled = false;
  }
}

}  // namespace

int64_t RunAssembly(Options& options, const CpuBackend& backend) {
  if (!options.quiet) ConsoleLine("start assembly");
  std::unique_ptr<AssemblyState> state = CreateAssemblyState(options, backend);
  if (!OpenForReading(state->sourceFile, options.inputName)) FailIo("open", options.inputName);
  state->listingFile.name = options.listingName;
  state->objectFile.name = options.objectName;
  SetFailureCleanup(DiscardSpillFiles, state.get());

  state->inPassOne = true;
  RunPassOne(*state);
  state->inPassOne = false;
  if (!options.quiet) ConsoleLine("second pass");
  RunPassTwo(*state);
  SetFailureCleanup(nullptr, nullptr);
  if (!CloseFile(state->sourceFile)) FailIo("close", options.inputName);
  if (!options.quiet) PrintSummary(*state);
  return state->diagnosticTotal;
}

void PrintSummary(const AssemblyState& state) {
  ConsoleLine(std::string(state.nextLineNumber, sizeof state.nextLineNumber) + " lines assembled");
  char total[32];
  std::snprintf(total, sizeof total, "%6lld", static_cast<long long>(state.diagnosticTotal));
  ConsoleLine(std::string(total) + " Errors detected");
}
