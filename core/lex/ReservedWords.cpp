#include "core/lex/ReservedWords.h"

#include "core/lex/SymbolTable.h"

void BindReservedWords(AssemblyState& state) {
  const ReservedWordTable* table = state.backend->reservedWords;
  state.reservedWords = table != nullptr ? table : &kNoReservedWords;
  for (int slot = 0; slot < ReservedWordTable::kSlotCount; ++slot) {
    state.reservedRecords[slot] = nullptr;
    if (table == nullptr || table->names[slot] == 0) continue;
    const SeedEntry& row = state.backend->seedTable[table->rows[slot]];
    // A row above the machine level this run allows is not seeded: its name is an ordinary
    // one, and the symbol table takes it.
    if (row.machineLevel > state.options->maxMachineLevel) continue;
    state.reservedRecords[slot] = LookupSymbol(state, row.name);
  }
}
