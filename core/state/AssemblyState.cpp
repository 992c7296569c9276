/*
 * Builds a run's state, which keeps pointers to the caller's options and back-end: both must
 * outlive it.
 */
#include "core/state/AssemblyState.h"

std::unique_ptr<AssemblyState> CreateAssemblyState(Options& options, const CpuBackend& backend) {
  auto state = std::make_unique<AssemblyState>();
  state->options = &options;
  state->backend = &backend;
  // The debug map numbers its lines and columns as the editor formats do.
  state->countEditorLines =
      options.diagnosticFormat != DiagnosticFormat::Console || options.sldRequested;
  state->listsTimes = options.cycleTable != CycleTable::None;
  state->notesDefinitions = options.sldRequested || state->listsTimes;
  // Inverts the back-end's directive table: a token kind that no directive has keeps
  // kDirectiveCount, 19, one past the last directive.
  for (uint8_t& directive : state->directiveOfKind) directive = kDirectiveCount;
  for (int d = 0; d < kDirectiveCount; ++d) {
    state->directiveOfKind[backend.directiveKind[d]] = static_cast<uint8_t>(d);
  }
  return state;
}
