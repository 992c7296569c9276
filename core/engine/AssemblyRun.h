// One assembly run: a fresh run state, pass one, pass two and the console summary.
// Called by the program entry once the set-up loop has found the source.
#pragma once
#include <cstdint>

#include "core/state/CpuBackend.h"
#include "core/state/Options.h"
#include "core/state/RunRecords.h"
#include "platform/FileOverlay.h"
#include <memory>
#include <string_view>

struct AssemblyState;
struct HostFile;

// Reads the source through the open `source`, whose handle the run takes over. Returns the
// number of diagnostics the summary counts.
int64_t RunAssembly(Options& options, const CpuBackend& backend, HostFile& source);
void PrintSummary(const AssemblyState& state);

// A run of the language service: the source at `sourcePath` and every file it names read
// through `overlay` (buffers first, the disk read whole at its first open), every file it
// writes kept in memory, its diagnostics and names kept in `records`, nothing on the console
// and no process-wide bookkeeping. `options` is the run's own copy. Returns the finished
// state, for the service to copy out what it answers from; nullptr when the source cannot be
// opened.
std::unique_ptr<AssemblyState> RunAssemblyInMemory(Options& options, const CpuBackend& backend,
                                                   FileOverlay& overlay, std::string_view sourcePath,
                                                   RunRecords& records);
