// The top of both programs: banner, set-up loop, one assembly run and its summary.
// Called by the two entry points in apps/, each with its own processor back-end.
#pragma once
#include "core/engine/CpuBackend.h"
#include "shell/Options.h"

struct AssemblyState;

int Main(int argc, char** argv, const CpuBackend& backend);
void ShowBanner(Options& options, const CpuBackend& backend);
// Returns false when the set-up loop cannot go on (end of standard input).
bool ObtainSourceFile(Options& options, int argc, char** argv);
void RunAssembly(Options& options, const CpuBackend& backend);
void PrintSummary(const AssemblyState& state);
