#include "shell/ProgramEntry.h"
int Main(int, char**, const CpuBackend&) { return 0; }
void ShowBanner(Options&, const CpuBackend&) {}
bool ObtainSourceFile(Options&, int, char**) { return false; }
void RunAssembly(Options&, const CpuBackend&) {}
void PrintSummary(const AssemblyState&) {}
