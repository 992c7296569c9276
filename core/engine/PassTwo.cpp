#include "core/engine/PassTwo.h"
void RunPassTwo(AssemblyState&) {}
void ExecuteRecord(AssemblyState&) {}
