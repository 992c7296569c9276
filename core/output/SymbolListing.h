// The symbol table listing at the end of the listing, which also feeds the symbol file.
// Called by pass two when the S switch is on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct AssemblyState;
struct SymbolRecord;

// The walk position: the table order, taken on the first step, and the next place in it.
struct SymbolWalk {
  bool started = false;
  std::vector<uint32_t> order;
  size_t position = 0;
};

SymbolRecord* NextSymbolInOrder(AssemblyState& state, SymbolWalk& walk);
void ListSymbolTable(AssemblyState& state);
