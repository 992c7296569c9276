#include "core/lex/SymbolTable.h"
uint8_t HashClass(uint8_t) { return 0; }
SymbolRecord* LookupSymbol(AssemblyState&, const char[8]) { return nullptr; }
SymbolRecord* SymbolAtIndex(AssemblyState&, uint32_t) { return nullptr; }
void SeedSymbols(AssemblyState&) {}
void DefineLabels(AssemblyState&, bool, bool) {}
