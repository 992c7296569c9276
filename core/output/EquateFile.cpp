/*
 * Walks the symbol records in table order and writes one text line for each user symbol that has a
 * definition, passing a failed create or close to FailIo.
 */
#include "core/output/EquateFile.h"

#include "core/lex/SymbolTable.h"
#include "core/state/AssemblyState.h"

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kEquWord[] = ": equ 0x";
}  // namespace

void WriteEquateFile(AssemblyState& state) {
  const Options& options = *state.options;
  if (!options.equFileRequested) return;
  HostFile& file = state.equateFile;
  if (!CreateEmpty(file, options.equName)) FailIo("create", options.equName);
  for (uint32_t poolIndex : SymbolsInTableOrder(state)) {
    const SymbolRecord* symbol = SymbolAtIndex(state, poolIndex);
    // Names only referenced, predefined names and segments are no labels or equates.
    if (symbol == nullptr || symbol->kind != TokenKind::UserSymbol || !symbol->defined) continue;
    std::string line = SymbolFullName(state, *symbol) + kEquWord;
    // Shifts of 12, 8, 4 and 0 take the highest digit first, so the value fills exactly four
    // digits: 0x1F is written 001F.
    for (int i = 0; i < 4; ++i) line += kHexDigits[(symbol->value >> (12 - 4 * i)) & 0x0F];
    WriteTextLine(file, line);
  }
  if (!CloseFile(file)) FailIo("close", options.equName);
}
