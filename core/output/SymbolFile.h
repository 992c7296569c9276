// The symbol file: one line of value and name per qualifying symbol, written in the order of
// the symbol table listing. Opened and closed by the listing; lines from the table listing.
#pragma once

struct AssemblyState;
struct SymbolRecord;

void OpenSymbolFile(AssemblyState& state);
void WriteSymbolLine(AssemblyState& state, const SymbolRecord& symbol);
void CloseSymbolFile(AssemblyState& state);
