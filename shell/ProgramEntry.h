// The top of both programs: banner, set-up loop, then the one assembly run.
// Called by the two entry points in apps/, each with its own processor back-end.
#pragma once
#include "core/state/CpuBackend.h"
#include "core/state/Options.h"
#include "platform/HostFile.h"

int Main(int argc, char** argv, const CpuBackend& backend);
void ShowBanner(Options& options, const CpuBackend& backend);
// Leaves the source open in `source`, the handle the assembly reads. Returns false when the
// set-up loop cannot go on (end of standard input); a command line whose outputs would
// overwrite the source or one another ends the program with one line and status 2.
bool ObtainSourceFile(Options& options, int argc, char** argv, HostFile& source,
                      const CpuBackend& backend);
