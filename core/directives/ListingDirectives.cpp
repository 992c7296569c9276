#include "core/directives/ListingDirectives.h"

#include "core/channels/CodeStream.h"
#include "core/channels/Diagnostics.h"
#include "core/channels/SourceReader.h"
#include "core/lex/Lexer.h"
#include "core/lex/OptionScanner.h"
#include "core/lex/SymbolTable.h"
#include "core/state/AssemblyState.h"

namespace {

bool EndsOptionText(uint8_t ch) {
  return ch == ';' || IsLineEnd(ch) || ch == kEndOfFileChar;
}

bool AtStatementEnd(const AssemblyState& state) {
  return state.token.kind == TokenKind::EndOfLine || state.token.kind == TokenKind::EndOfFile ||
         state.sourceEnded;
}

}  // namespace

void AssembleTitle(AssemblyState& state) {
  DefineLabels(state, true, false);
  NextToken(state);
  if (state.token.kind == TokenKind::String) {
    state.title.assign(TokenText(state.token));
  } else {
    QueueDiagnosticHere(state, 17);
    // A .TITLE without operand stands on its line end: stepping on would take the next
    // line's first token into this statement, and that line would vanish.
    if (AtStatementEnd(state)) return;
  }
  NextToken(state);
}

void AssembleEject(AssemblyState& state) {
  DefineLabels(state, true, false);
  StreamPut(state, RecordType::PageEject);
  state.lineEndType = RecordType::UnlistedLine;
  NextToken(state);
}

void AssembleCommand(AssemblyState& state) {
  DefineLabels(state, true, false);
  // The one character after the directive name separates it from the option text, whatever it
  // is (so .COMMAND;+D applies +D); only a line end or the end of the source there is kept,
  // so that the option text is empty rather than the next line.
  if (!IsLineEnd(state.currentChar) && state.currentChar != kEndOfFileChar) NextChar(state);
  const uint8_t textColumn = state.column;
  Options& options = *state.options;
  options.commandText.clear();
  while (!EndsOptionText(state.currentChar)) {
    if (options.commandText.size() < kMaxCommandLength) {
      options.commandText.push_back(static_cast<char>(state.currentChar));
    }
    NextChar(state);
  }
  options.commandEndChar = state.currentChar;
  options.commandText.push_back(' ');
  state.column = textColumn;
  ScanOptionText(options, &state);
  NextToken(state);
}
