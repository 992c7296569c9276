#include "core/engine/AssemblyRun.h"

#include <cstdio>
#include <memory>
#include <string>

#include "core/engine/PassOne.h"
#include "core/output/DependencyFile.h"
#include "core/channels/SourceReader.h"
#include "core/engine/PassTwo.h"
#include "core/state/AssemblyState.h"
#include "platform/Console.h"
#include "platform/HostFile.h"
#include "platform/PendingOutputs.h"

namespace {

// Pass one, then pass two over what it left; pass two knows how much of the source pass one
// read, to find a source that became shorter.
void RunBothPasses(AssemblyState& state, bool announce) {
  state.inPassOne = true;
  RefreshWideColumnBias(state);
  RunPassOne(state);
  state.inPassOne = false;
  RefreshWideColumnBias(state);
  state.firstPassBytes = state.bytesRead;
  // A run for the language service out of memory for its symbol table gives what pass one
  // found (a batch run has ended already).
  if (state.outOfMemory) return;
  if (announce) ConsoleLine("second pass");
  RunPassTwo(state);
}

}  // namespace

int64_t RunAssembly(Options& options, const CpuBackend& backend, HostFile& source) {
  if (!options.quiet) ConsoleLine("start assembly");
  std::unique_ptr<AssemblyState> state = CreateAssemblyState(options, backend);
  // The handle the set-up loop opened is the one both passes read.
  state->sourceFile.handle = source.handle;
  state->sourceFile.name = source.name;
  state->sourceFile.hostPath = source.hostPath;
  source.handle = kNoHandle;
  state->listingFile.name = options.listingName;
  state->objectFile.name = options.objectName;

  RunBothPasses(*state, !options.quiet);
  WriteDependencyFile(*state);
  ReleasePendingOutputs();
  if (!CloseFile(state->sourceFile)) FailIo("close", options.inputName);
  if (!options.quiet) PrintSummary(*state);
  return state->diagnosticTotal;
}

std::unique_ptr<AssemblyState> RunAssemblyInMemory(Options& options, const CpuBackend& backend,
                                                   FileOverlay& overlay, std::string_view sourcePath,
                                                   RunRecords& records) {
  options.quiet = true;
  options.diagnosticFormat = DiagnosticFormat::Vc;
  // Nothing is written, so nothing is asked for beyond the object file the passes make.
  options.listingRequested = options.listingActive = false;
  options.symbolFileRequested = false;
  options.binaryRequested = options.comRequested = options.equFileRequested = false;
  options.sldRequested = options.depsRequested = false;
  options.parsingCommandLine = false;
  options.sourceName = options.inputName = std::string(sourcePath);
  std::unique_ptr<AssemblyState> state = CreateAssemblyState(options, backend);
  state->overlay = &overlay;
  state->records = &records;
  for (HostFile* file : {&state->sourceFile, &state->listingFile, &state->objectFile,
                         &state->symbolFile, &state->streamFile, &state->exprFile,
                         &state->imageFile, &state->equateFile, &state->sldFile}) {
    file->overlay = &overlay;
  }
  if (!OpenHostPathForReading(state->sourceFile, sourcePath) || !IsRegularFile(state->sourceFile)) {
    CloseFile(state->sourceFile);
    return nullptr;
  }
  state->listingFile.name = options.listingName;
  state->objectFile.name = options.objectName;
  RunBothPasses(*state, false);
  CloseFile(state->sourceFile);
  return state;
}

void PrintSummary(const AssemblyState& state) {
  // The line number is a fixed-size character field, so its length is passed explicitly instead of
  // relying on a terminating zero.
  ConsoleLine(std::string(state.nextLineNumber, sizeof state.nextLineNumber) + " lines assembled");
  char total[32];
  std::snprintf(total, sizeof total, "%6lld", static_cast<long long>(state.diagnosticTotal));
  ConsoleLine(std::string(total) + " Errors detected");
}
