#include "core/engine/PassOne.h"
void RunPassOne(AssemblyState&) {}
void SetUpPassOne(AssemblyState&) {}
void StartStatement(AssemblyState&) {}
void CollectLabel(AssemblyState&) {}
void AssembleStatement(AssemblyState&) {}
void EndLine(AssemblyState&) {}
void FinishPassOne(AssemblyState&) {}
