#include "core/output/SymbolFile.h"
void OpenSymbolFile(AssemblyState&) {}
void WriteSymbolLine(AssemblyState&, const SymbolRecord&) {}
void CloseSymbolFile(AssemblyState&) {}
