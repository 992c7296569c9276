#include "core/channels/Diagnostics.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/channels/IncludeReader.h"
#include "core/channels/SourceReader.h"
#include "core/state/AssemblyState.h"
#include "platform/Console.h"

namespace {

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
    "Efile not found:",
    "Ecannot read file:",
    "Efile is already being included:",
    "Eincludes nested deeper than 32 files",
    "Eoffset or length outside the file:",
    "Efile name in double quotes expected",
};

bool ForEditor(const AssemblyState& state) {
  return state.options->diagnosticFormat != DiagnosticFormat::Console;
}

// One diagnostic on standard error in an editor's form, in place of its console line: the
// file as it was opened, the line and the column as that kind of editor counts them (a tab to
// the next tab stop of 8 for GNU, one character for Visual Studio), the column when there is
// one.
// GCC's lines before a fault in an included file: each file that includes it, innermost
// first, with the line of its .INCLUDE.
void ReportIncludeChain(const AssemblyState& state) {
  const auto& stack = state.includeStack;
  for (size_t level = stack.size(); level-- > 0;) {
    const IncludeLevel& from = stack[level]->level;
    std::string line = level + 1 == stack.size() ? "In file included from " : "                 from ";
    line += state.sourceFiles[from.file].path;
    line += ':' + std::to_string(from.line) + (level == 0 ? ':' : ',');
    ConsoleErrorLine(line);
  }
}

void ReportToEditor(AssemblyState& state, const QueuedDiagnostic& entry) {
  const int code = entry.code;
  const uint32_t wideColumn = entry.wideColumn;
  const std::string& file = state.sourceFile.hostPath;
  const char* kind = MessageClass(code) == 'E' ? "error" : "warning";
  const std::string noted = entry.note != 0 ? DiagnosticText(state, entry) : std::string();
  std::string_view text = entry.note != 0 ? std::string_view(noted) : MessageText(code);
  const long long line = EditorLineOfLineStart(state);
  const bool gnu = state.options->diagnosticFormat == DiagnosticFormat::Gnu;
  if (gnu) ReportIncludeChain(state);
  const EditorColumns columns = EditorColumnsOf(state, wideColumn);
  const uint32_t column = gnu ? columns.screen : columns.characters;
  char place[48] = "";
  if (column != 0) std::snprintf(place, sizeof place, "%c%u", ',', column);
  char head[96];
  std::string report = file;
  if (gnu) {
    if (column != 0) place[0] = ':';
    std::snprintf(head, sizeof head, ":%lld%s: %s: ", line, place, kind);
    report.append(head).append(text).append(" [").append(std::to_string(code)).append("]");
  } else {
    std::snprintf(head, sizeof head, "(%lld%s): %s %d: ", line, place, kind, code);
    report.append(head).append(text);
  }
  ConsoleErrorLine(report);
}

}  // namespace

std::string_view MessageRow(int code) {
  if (code < 1 || code > kMessageCount) return "E";
  return kMessages[code];
}

std::string_view MessageText(int code) { return MessageRow(code).substr(1); }

char MessageClass(int code) { return MessageRow(code)[0]; }

void QueueDiagnostic(AssemblyState& state, uint8_t code, uint8_t column) {
  QueueDiagnosticWide(state, code, column, WideColumn(state, column));
}

void QueueDiagnosticWide(AssemblyState& state, uint8_t code, uint8_t column,
                         uint32_t wideColumn) {
  if (state.errorCount < kErrorQueueSize) ++state.errorCount;
  state.errorQueue[state.errorCount] = {code, column, wideColumn};
}

void QueueDiagnosticWithoutColumn(AssemblyState& state, uint8_t code) {
  QueueDiagnosticWide(state, code, 0, 0);
}

void QueueNotedDiagnostic(AssemblyState& state, uint8_t code, uint8_t column, std::string note) {
  QueueDiagnostic(state, code, column);
  state.diagnosticNotes.push_back(std::move(note));
  state.errorQueue[state.errorCount].note =
      static_cast<uint16_t>(std::min<size_t>(state.diagnosticNotes.size(), 0xFFFF));
}

std::string DiagnosticText(const AssemblyState& state, const QueuedDiagnostic& entry) {
  std::string text(MessageText(entry.code > 128 ? entry.code - 128 : entry.code));
  if (entry.note != 0 && entry.note <= state.diagnosticNotes.size()) {
    text.append(" ").append(state.diagnosticNotes[entry.note - 1]);
  }
  return text;
}

void QueueDiagnosticHere(AssemblyState& state, uint8_t code) {
  QueueDiagnostic(state, code, state.column);
}

void ShowPassOneDiagnostic(AssemblyState& state, const QueuedDiagnostic& entry) {
  if (ForEditor(state)) {
    ReportToEditor(state, entry);
    return;
  }
  char line[160];
  const std::string noted = entry.note != 0 ? DiagnosticText(state, entry) : std::string();
  std::string_view text = entry.note != 0 ? std::string_view(noted) : MessageText(entry.code);
  std::snprintf(line, sizeof line, " in line %6d,column=%3d",
                static_cast<int>(state.lineCount + 1), entry.column);
  ConsoleLine(std::string(" ***** ").append(text).append(line));
}

void ShowPassTwoDiagnostic(AssemblyState& state, const QueuedDiagnostic& entry) {
  if (ForEditor(state)) {
    ReportToEditor(state, entry);
    return;
  }
  char line[160];
  std::string_view text = MessageText(entry.code);
  std::snprintf(line, sizeof line, "%.*s on line:%.6s column:%d",
                static_cast<int>(text.size()), text.data(), state.currentLineNumber,
                entry.column);
  ConsoleLine(line);
}

void ReportLossOfSync() { ConsoleLine("loss of sync between first and second passes"); }
