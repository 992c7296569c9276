/*
 * Collects the diagnostics of a statement in a small queue and reports them from there, with all
 * wording held in one table. In pass one the queue is printed to the console and copied into the
 * code stream; ListDiagnostics writes the queue to the listing, adds to the run's total and
 * empties it. Queue entries count from 1 to errorCount, and both reporting functions rely on that.
 */
#include "core/engine/Diagnostics.h"

#include <cstdio>

#include "core/engine/AssemblyState.h"
#include "core/engine/CodeStream.h"
#include "core/output/ListingFile.h"
#include "platform/Console.h"

namespace {

// The index is the diagnostic code, so rows must keep their places. The first letter is the class,
// E for error or W for warning, and the rest is the text: code 19 is a warning reading "comma
// expected". Row 0 only fills the place below the first code.
constexpr std::string_view kMessages[kMessageCount + 1] = {
    "",
    "Edisk full",
    "Eonly 256 segments allowed",
    "Einstack overflow",
    "Willegal char in octal constant",
    "Willegal char in binary constant",
    "Willegal char in decimal constant",
    "Wunnecessary expressions",
    "Wtoo many labels on one line",
    "Wstring > 255 characters",
    "Wstring not allowed in expression",
    "Wunmatched parenthesis",
    "Wattempt to redefine symbol",
    "Wdivision by 0--1 substituted",
    "Eorigin expr must be evaluateable on first pass",
    "Wunimplemented escape sequence",
    "Wnot a proper identifier start character",
    "Wimproper element in expression",
    "Wextern already defined",
    "Wcomma expected",
    "Wundefined opcode",
    "Eexprlist lost sync--assembler failure",
    "Wimproperly formed expression--operator expected",
    "Wimproper operand or operator--eval",
    "Wimproperly formed expression--operand expected",
    "Wunrecognizable operand on second pass",
    "Eopcode requires expression be evaluated on first pass",
    "Wattempt to redefine this symbol not allowed",
    "Wnot a valid character constant",
    "Eattempt to redefine symbol as segment name",
    "Wunrecognized character--blank substituted",
    "Edevice must come before path",
    "Esource file already specified",
    "Eobject file already specified",
    "Elist file already specified",
    "Eunknown terminator",
    "Wexpression must be in range -128 to 255",
    "Wexpression must be in range 0 to 15",
    "Wexpression must be in range 1 to 7",
    "Eattempt to branch out of bounds",
    "Wundefined symbol on second pass",
    "Wno end of file mark in source",
    "Ecannot open listing file",
    "Einvalid switch option",
    "Eimproper value on command line",
    "Wopcode not implemented for this machine level",
    "Einvalid machine level",
    "Wexpression must be in range 0 to 255",
    "Woperand address mod 2 must = 0",
    "Woperand address mod 4 must = 0",
    "Wexpression must be in range -128 to +127",
    "Wexpression out of range",
    "Wimmediate addressing is not allowed",
    "Wregister specification out of range",
    "Wauto increment not allowed",
    "Windirection not allowed",
    "Wright bracket expected",
};

constexpr std::string_view kErrorBanner = "  ******  Error  ****** ";
constexpr std::string_view kWarningBanner = "  *****  Warning  ***** ";

void ListText(AssemblyState& state, std::string_view text) {
  for (char ch : text) ListChar(state, static_cast<uint8_t>(ch));
}

}  // namespace

std::string_view MessageRow(int code) {
  // An unknown code yields a lone E, an error with no text. The row must never be empty, since
  // MessageText cuts off the first character and MessageClass reads it.
  if (code < 1 || code > kMessageCount) return "E";
  return kMessages[code];
}

std::string_view MessageText(int code) { return MessageRow(code).substr(1); }

char MessageClass(int code) { return MessageRow(code)[0]; }

void QueueDiagnostic(AssemblyState& state, uint8_t code, uint8_t column) {
  // When the queue is full the count stays put and the new entry replaces the last one, so the
  // earliest diagnostics and the newest survive. The array therefore needs an element at index
  // kErrorQueueSize.
  if (state.errorCount < kErrorQueueSize) ++state.errorCount;
  state.errorQueue[state.errorCount] = {code, column};
}

void QueueDiagnosticHere(AssemblyState& state, uint8_t code) {
  QueueDiagnostic(state, code, state.column);
}

void ReportPassOneDiagnostics(AssemblyState& state) {
  char line[160];
  for (int i = 1; i <= state.errorCount; ++i) {
    const QueuedDiagnostic& entry = state.errorQueue[i];
    // Type, code and column go out in this order, and a reader of the stream must take them back
    // the same way.
    StreamPut(state, RecordType::CarriedDiagnostic);
    StreamPut(state, entry.code);
    StreamPut(state, entry.column);
    std::string_view text = MessageText(entry.code);
    // The text is a view, so its length is passed along; the line being assembled is not yet in
    // lineCount, hence the 1 added.
    std::snprintf(line, sizeof line, " ***** %.*s in line %6d,column=%3d",
                  static_cast<int>(text.size()), text.data(),
                  static_cast<int>(state.lineCount + 1), entry.column);
    ConsoleLine(line);
  }
}

void ListDiagnostics(AssemblyState& state) {
  char line[160];
  for (int i = 1; i <= state.errorCount; ++i) {
    const QueuedDiagnostic& entry = state.errorQueue[i];
    // Every entry counts here, whether or not it is also printed on the console; RunAssembly
    // returns this total.
    ++state.diagnosticTotal;
    int code = entry.code;
    if (code <= 128) {
      std::string_view text = MessageText(code);
      std::snprintf(line, sizeof line, "%.*s on line:%.6s column:%d",
                    static_cast<int>(text.size()), text.data(), state.currentLineNumber,
                    entry.column);
      ConsoleLine(line);
    } else {
      // A code above 128 stands for the message 128 lower and goes to the listing only: 148 lists
      // message 20.
      code -= 128;
    }
    // Column 0 means no position, so no caret line is written. Otherwise column 5 gives 33 blanks
    // and the caret in the 34th place.
    if (entry.column != 0) {
      for (int blank = 0; blank < entry.column + 28; ++blank) ListChar(state, ' ');
      ListChar(state, '^');
      ListLineEnd(state);
    }
    // Anything that is not a warning gets the error banner, including codes outside the table.
    ListText(state, MessageClass(code) == 'W' ? kWarningBanner : kErrorBanner);
    ListText(state, MessageText(code));
    ListLineEnd(state);
  }
  // Emptied only after the whole queue is listed, so the next call does not list or count these
  // entries again.
  state.errorCount = 0;
}
