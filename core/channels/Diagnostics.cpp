#include "core/channels/Diagnostics.h"

#include <cstdio>
#include <string>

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
    "", "", "", "", "", "",
    "E.ELSEIF, .ELSE or .ENDIF without .IF",
    "E.ELSEIF or .ELSE after .ELSE",
    "E.IF without .ENDIF, opened in line",
    "Econdition must be evaluateable on first pass",
    "Wname expected after .IFDEF or .IFNDEF",
};

// A name of the undocumented instructions, which the run does not know without
// --undocumented.
bool IsUndocumentedName(const AssemblyState& state, const std::string& name) {
  if (name.empty()) return false;
  const CpuBackend& backend = *state.backend;
  for (int i = 0; i < backend.seedCount; ++i) {
    const SeedEntry& row = backend.seedTable[i];
    if (row.machineLevel != kUndocumentedLevel) continue;
    std::string_view seeded(row.name, sizeof row.name);
    seeded = seeded.substr(0, seeded.find(' '));
    if (seeded == name) return true;
  }
  return false;
}

bool ForEditor(const AssemblyState& state) {
  return state.options->diagnosticFormat != DiagnosticFormat::Console;
}

// One diagnostic on standard error in an editor's form, in place of its console line: the
// file as it was opened, the line and the column as that kind of editor counts them (a tab to
// the next tab stop of 8 for GNU, one character for Visual Studio), the column when there is
// one.
void ReportToEditor(AssemblyState& state, const QueuedDiagnostic& entry) {
  const int code = entry.code;
  const uint32_t wideColumn = entry.wideColumn;
  const std::string& file = state.sourceFile.hostPath;
  const char* kind = MessageClass(code) == 'E' ? "error" : "warning";
  const std::string text = DiagnosticText(entry, code);
  const long long line = EditorLineOfLineStart(state);
  const bool gnu = state.options->diagnosticFormat == DiagnosticFormat::Gnu;
  const EditorColumns columns = EditorColumnsOf(state, wideColumn);
  const uint32_t column = gnu ? columns.screen : columns.characters;
  char place[48] = "";
  if (column != 0) std::snprintf(place, sizeof place, "%c%u", ',', column);
  char tail[192];
  if (gnu) {
    if (column != 0) place[0] = ':';
    std::snprintf(tail, sizeof tail, ":%lld%s: %s: %.*s [%d]", line, place, kind,
                  static_cast<int>(text.size()), text.data(), code);
  } else {
    std::snprintf(tail, sizeof tail, "(%lld%s): %s %d: %.*s", line, place, kind, code,
                  static_cast<int>(text.size()), text.data());
  }
  std::string report = file;
  report += tail;
  ConsoleErrorLine(report);
  // The undocumented instructions' names are ordinary names without --undocumented: a note
  // says where they come from.
  if (state.options->undocumented) return;
  const std::string name = EditorNameAt(state, wideColumn);
  if (!IsUndocumentedName(state, name)) return;
  std::snprintf(tail, sizeof tail, gnu ? ":%lld%s: note: " : "(%lld%s): note: ", line, place);
  ConsoleErrorLine(file + tail + name +
                   " is a name of the undocumented instructions; --undocumented enables it");
}

}  // namespace

std::string_view MessageRow(int code) {
  if (code < 1 || code > kMessageCount || kMessages[code].empty()) return "E";
  return kMessages[code];
}

std::string DiagnosticText(const QueuedDiagnostic& entry, int code) {
  std::string text(MessageText(code));
  if (entry.namedLine != 0) text.append(" ").append(std::to_string(entry.namedLine));
  return text;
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

void QueueDiagnosticHere(AssemblyState& state, uint8_t code) {
  QueueDiagnostic(state, code, state.column);
}

void QueueDiagnosticNamingLine(AssemblyState& state, uint8_t code, int32_t line) {
  QueueDiagnosticWithoutColumn(state, code);
  state.errorQueue[state.errorCount].namedLine = line;
}

void ShowPassOneDiagnostic(AssemblyState& state, const QueuedDiagnostic& entry) {
  if (ForEditor(state)) {
    ReportToEditor(state, entry);
    return;
  }
  char line[192];
  const std::string text = DiagnosticText(entry, entry.code);
  std::snprintf(line, sizeof line, " ***** %.*s in line %6d,column=%3d",
                static_cast<int>(text.size()), text.data(),
                static_cast<int>(state.lineCount + 1), entry.column);
  ConsoleLine(line);
}

void ShowPassTwoDiagnostic(AssemblyState& state, const QueuedDiagnostic& entry) {
  if (ForEditor(state)) {
    ReportToEditor(state, entry);
    return;
  }
  char line[192];
  const std::string text = DiagnosticText(entry, entry.code);
  std::snprintf(line, sizeof line, "%.*s on line:%.6s column:%d",
                static_cast<int>(text.size()), text.data(), state.currentLineNumber,
                entry.column);
  ConsoleLine(line);
}

void ReportLossOfSync() { ConsoleLine("loss of sync between first and second passes"); }
