/*
 * The walk yields no symbol, and listing the table prints nothing.
 */
#include "core/lex/SymbolListing.h"
SymbolRecord* NextSymbolInOrder(AssemblyState&, SymbolWalk&) { return nullptr; }
void ListSymbolTable(AssemblyState&) {}
