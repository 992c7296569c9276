// One assembly run: a fresh run state, pass one, pass two and the console summary.
// Called by the program entry once the set-up loop has found the source.
#pragma once
#include <cstdint>

#include "core/state/CpuBackend.h"
#include "core/state/Options.h"

struct AssemblyState;
struct HostFile;

// Reads the source through the open `source`, whose handle the run takes over. Returns the
// number of diagnostics the summary counts.
int64_t RunAssembly(Options& options, const CpuBackend& backend, HostFile& source);
void PrintSummary(const AssemblyState& state);
