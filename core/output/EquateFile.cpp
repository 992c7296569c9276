/*
 * Makes a single walk through the symbol table, builds each line in a fixed stack buffer and hands
 * it over whole, and stops the run when the file cannot be created or closed.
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
    // At most 8 + 8 + 4 = 20 characters; no terminating zero is stored, since the length goes
    // along.
    char line[8 + sizeof kEquWord - 1 + 4];
    int length = 0;
    while (length < 8 && symbol->name[length] != ' ') line[length] = symbol->name[length], ++length;
    for (const char* c = kEquWord; *c != '\0'; ++c) line[length++] = *c;
    // Highest digit first: 1A2B hexadecimal gives 1, A, 2, B.
    for (int i = 0; i < 4; ++i) line[length++] = kHexDigits[(symbol->value >> (12 - 4 * i)) & 0x0F];
    WriteTextLine(file, {line, static_cast<size_t>(length)});
  }
  if (!CloseFile(file)) FailIo("close", options.equName);
}
