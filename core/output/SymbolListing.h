// The symbol table listing at the end of the listing, which also feeds the symbol file.
// Called by pass two when the S switch is on.
#pragma once

struct AssemblyState;
struct SymbolRecord;

struct SymbolWalk {
  int row = 0;
  int column = -1;                 // -1 before the first step
  SymbolRecord* current = nullptr;
};

SymbolRecord* NextSymbolInOrder(AssemblyState& state, SymbolWalk& walk);
void ListSymbolTable(AssemblyState& state);
