/*
 * Binds a new run state to the caller's options and back-end, which it only points to, so both
 * must outlive it.
 */
#include "core/state/AssemblyState.h"

std::unique_ptr<AssemblyState> CreateAssemblyState(Options& options, const CpuBackend& backend) {
  auto state = std::make_unique<AssemblyState>();
  state->options = &options;
  state->backend = &backend;
  state->countEditorLines = options.diagnosticFormat != DiagnosticFormat::Console;
  // The fill comes first, so a kind that no directive claims doesn't read as directive 0.
  for (uint8_t& directive : state->directiveOfKind) directive = kDirectiveCount;
  for (int d = 0; d < kDirectiveCount; ++d) {
    state->directiveOfKind[backend.directiveKind[d]] = static_cast<uint8_t>(d);
  }
  return state;
}
