/*
 * Writes one text line per symbol, its value in four hex digits, a space and its name; a failed
 * create clears the request option, so later line and close calls return at once.
 */
#include "core/output/SymbolFile.h"

#include "core/channels/Diagnostics.h"
#include "core/lex/SymbolTable.h"
#include "core/state/AssemblyState.h"

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
}

void OpenSymbolFile(AssemblyState& state) {
  Options& options = *state.options;
  if (!options.symbolFileRequested) return;
  state.symbolFile.shortWriteEndsRun = false;  // the run finishes without the symbol file
  if (!CreateEmpty(state.symbolFile, options.symbolName)) {
    ReportIncompleteFile(state.symbolFile, "create");
    QueueDiagnostic(state, 42, 0);
    options.symbolFileRequested = false;
  }
}

void WriteSymbolLine(AssemblyState& state, const SymbolRecord& symbol) {
  if (!state.options->symbolFileRequested || !symbol.inSymbolFile) return;
  char line[13];
  // High digit first, by shifts of 12, 8, 4 and 0: 0x1A2F gives "1A2F".
  for (int i = 0; i < 4; ++i) line[i] = kHexDigits[(symbol.value >> (12 - 4 * i)) & 0x0F];
  line[4] = ' ';
  if (symbol.name[0] == kLocalMark) {
    WriteTextLine(state.symbolFile, std::string(line, 5) + SymbolFullName(state, symbol));
    return;
  }
  // The name has no terminating zero: all 8 characters are copied, padding included, which fills
  // the line's 13.
  for (int i = 0; i < 8; ++i) line[5 + i] = symbol.name[i];
  WriteTextLine(state.symbolFile, {line, sizeof line});
}

void CloseSymbolFile(AssemblyState& state) {
  if (!state.options->symbolFileRequested || !IsOpen(state.symbolFile)) return;
  if (!CloseFile(state.symbolFile)) FailIo("close", state.symbolFile.name);
}
