/*
 * Checks an assertion at once when its expression already has a value, and otherwise defers it to
 * pass two through the code stream. A deferred check is split between three places: the expression
 * stays in the expression list, its note goes to the state's notes, and a record in the stream
 * carries the columns and the note's number. AssembleAssert writes that record and
 * ExecuteAssertionRecord reads it back, so both must keep the same field order and widths.
 */
#include "core/directives/AssertDirectives.h"

#include <string>

#include "core/channels/CodeStream.h"
#include "core/channels/Diagnostics.h"
#include "core/channels/ExpressionList.h"
#include "core/channels/SourceReader.h"
#include "core/expr/ExpressionParser.h"
#include "core/lex/Lexer.h"
#include "core/lex/SymbolTable.h"
#include "core/state/AssemblyState.h"

namespace {

constexpr uint8_t kAssertionFailed = 90, kErrorDirective = 91, kTextExpected = 92;

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

// The expression as written: the characters read up to its terminator, without the line end,
// a comment, the comma before the text, and the blanks around it.
std::string ExpressionText(std::string text) {
  // Quotes are tracked so that a semicolon inside a string, as in ';', is not taken for a comment.
  char quote = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    const char ch = text[at];
    if (quote != 0) {
      if (ch == '\\') {
        // The character after a backslash is passed over, so an escaped quote does not close the
        // string.
        ++at;
      } else if (ch == quote) {
        quote = 0;
      }
    } else if (ch == '"' || ch == '\'') {
      quote = ch;
    } else if (ch == ';' || IsLineEnd(static_cast<uint8_t>(ch)) ||
               ch == static_cast<char>(kEndOfFileChar)) {
      text.resize(at);
      break;
    }
  }
  while (!text.empty() && IsBlank(text.back())) text.pop_back();
  // For " N-4 ," the comma goes first, then the blank it hid, then the leading one, leaving "N-4".
  if (!text.empty() && text.back() == ',') text.pop_back();
  while (!text.empty() && IsBlank(text.back())) text.pop_back();
  size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  return text.substr(first);
}

// The text of a string token, or nothing with diagnostic 92 at the token.
bool ReadText(AssemblyState& state, std::string& text) {
  if (state.token.kind != TokenKind::String) {
    // The rest of the line is skipped; the test of sourceEnded stops the loop on a last line
    // without a line end.
    QueueDiagnosticWide(state, kTextExpected, state.token.column, state.token.wideColumn);
    while (state.token.kind != TokenKind::EndOfLine && !state.sourceEnded) NextToken(state);
    return false;
  }
  text.assign(TokenText(state.token));
  NextToken(state);
  return true;
}

// High byte first: 300 goes out as 0, 0, 1, 44.
void PutWideWord(AssemblyState& state, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    StreamPut(state, static_cast<uint8_t>(value >> shift));
  }
}

}  // namespace

void AssembleAssert(AssemblyState& state) {
  DefineLabels(state, true, false);
  // Capturing starts before the first token is read, so the note holds the expression from its
  // beginning.
  BeginCapture(state);
  NextToken(state);
  const uint8_t column = state.token.column;
  const uint32_t wideColumn = state.token.wideColumn;
  if (state.token.kind == TokenKind::EndOfLine || state.sourceEnded) {
    EndCapture(state);
    QueueDiagnosticWide(state, 24, column, wideColumn);
    return;
  }
  ParsedExpression parsed = ParseExpression(state);
  std::string note = ExpressionText(EndCapture(state));
  if (state.token.kind == TokenKind::Comma) {
    NextToken(state);
    if (!ReadText(state, note)) {
      // No record will follow to use the waiting expression, so it must not stay in the list.
      if (!parsed.evaluated) DropLastExpression(state);
      return;
    }
  }
  if (parsed.evaluated) {
    if (parsed.value == 0) QueueNotedDiagnostic(state, kAssertionFailed, column, note);
    return;
  }
  // Checked when pass two has the value: the text waits among the notes.
  state.diagnosticNotes.push_back(std::move(note));
  // Counted after the push, so the first note is number 1.
  const auto noteNumber = static_cast<uint16_t>(state.diagnosticNotes.size());
  StreamExtendedRecord(state, ExtendedRecord::Assertion);
  StreamPut(state, column);
  PutWideWord(state, wideColumn);
  StreamPut(state, static_cast<uint8_t>(noteNumber >> 8));
  StreamPut(state, static_cast<uint8_t>(noteNumber & 0xFF));
}

void AssembleError(AssemblyState& state) {
  DefineLabels(state, true, false);
  NextToken(state);
  const uint8_t column = state.token.column;
  std::string text;
  if (ReadText(state, text)) QueueNotedDiagnostic(state, kErrorDirective, column, text);
}

void ExecuteAssertionRecord(AssemblyState& state) {
  const uint8_t column = StreamGet(state);
  uint32_t wideColumn = 0;
  for (int i = 0; i < 4; ++i) wideColumn = wideColumn << 8 | StreamGet(state);
  // All seven bytes are read before the value is tested, so the stream stands past them even when
  // the assertion holds.
  const uint16_t note = StreamGetWord(state);
  if (EvaluateNext(state) != 0) return;
  QueueDiagnosticWide(state, kAssertionFailed, column, wideColumn);
  state.errorQueue[state.errorCount].note = note;
}
