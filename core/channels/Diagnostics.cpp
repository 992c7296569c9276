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
    "E.ELSEIF, .ELSE or .ENDIF without .IF",
    "E.ELSEIF or .ELSE after .ELSE",
    "E.IF without .ENDIF, opened in line",
    "Econdition must be evaluateable on first pass",
    "Wname expected after .IFDEF or .IFNDEF",
    "", "",
    "W.MACRO inside a macro body",
    "Emacro body not ended by .ENDM",
    "W.ENDM without .MACRO",
    "Wmore arguments than parameters",
    "Emacro uses nested more than 64 deep",
    "Wallowed only in a macro expansion",
    "Wparameter or local name given twice",
    "Emacro expansions too long",
    "Wparameter or local must be a name",
    "E.INCLUDE inside a macro expansion",
    "", "", "", "", "", "", "", "", "", "",
    "Eassertion failed:",
    "E.ERROR:",
    "Etext in double quotes expected",
    "Erepeat count must not be negative",
    "W.ENDR without .REPT or .IRP",
    "Erepetition not ended by .ENDR",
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

// After a fault on a line of an expansion: a note for each macro body it lies in, innermost
// first, at that body's line in the file of its definition.
void ReportExpansionNotes(AssemblyState& state, bool gnu) {
  const MacroState& macros = state.macros;
  int32_t expansion = state.lineOrigin;
  int32_t bodyLine = state.lineOriginLine;
  while (expansion >= 0) {
    const MacroExpansion& made = macros.expansions[static_cast<size_t>(expansion)];
    const MacroDefinition& definition = macros.definitions[static_cast<size_t>(made.definition)];
    std::string_view name(definition.name.text, 8);
    name = name.substr(0, name.find_last_not_of(' ') + 1);
    char tail[64];
    std::string report;
    if (definition.repeat == RepeatKind::None) {
      const SourcePlace body = BodyLinePlace(state, expansion, bodyLine);
      std::snprintf(tail, sizeof tail, gnu ? ":%lld: " : "(%lld): ", static_cast<long long>(body.line));
      report.append(body.path).append(tail).append("note: in the body of macro ").append(name);
    } else {
      // A repetition is named at its .REPT or .IRP line by its value or its number.
      const size_t repetition = RepetitionLineOf(state, expansion, bodyLine).repetition;
      std::snprintf(tail, sizeof tail, gnu ? ":%lld: " : "(%lld): ",
                    static_cast<long long>(definition.openLine));
      report.append(definition.openPath).append(tail);
      if (definition.named && repetition < definition.values.size()) {
        report.append("note: in the repetition where ").append(name).append(" is ")
            .append(definition.values[repetition]);
      } else {
        report.append("note: in repetition ").append(std::to_string(repetition + 1))
            .append(" of ").append(std::to_string(definition.values.size()));
      }
    }
    ConsoleErrorLine(report);
    // The line of the body around a repetition written in it is the line its line came from.
    bodyLine = definition.repeat != RepeatKind::None && !definition.inFile
                   ? made.parentLine - definition.span +
                         static_cast<int32_t>(RepetitionLineOf(state, expansion, bodyLine).line)
                   : made.parentLine;
    expansion = made.parent;
  }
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

// The same diagnostic as data, for the language service: what the editor form of Visual
// Studio shows, with the include chain and the macro body lines of GCC's form.
void RecordForService(AssemblyState& state, const QueuedDiagnostic& entry) {
  DiagnosticRecord record;
  record.code = entry.code;
  record.severity = MessageClass(entry.code);
  record.text = DiagnosticText(state, entry);
  const SourcePlace at = CurrentSourcePlace(state);
  record.path.assign(at.path);
  record.line = at.line;
  record.column = CurrentSourceColumns(state, entry.wideColumn).characters;
  const auto& stack = state.includeStack;
  for (size_t level = stack.size(); level-- > 0;) {
    const IncludeLevel& from = stack[level]->level;
    record.includedFrom.push_back({state.sourceFiles[from.file].path, from.line});
  }
  int32_t expansion = state.lineOrigin;
  int32_t bodyLine = state.lineOriginLine;
  while (expansion >= 0) {
    const MacroExpansion& made = state.macros.expansions[static_cast<size_t>(expansion)];
    const MacroDefinition& definition = state.macros.definitions[static_cast<size_t>(made.definition)];
    const SourcePlace body = BodyLinePlace(state, expansion, bodyLine);
    std::string_view name(definition.name.text, 8);
    record.macroBodies.push_back({std::string(body.path), body.line});
    record.macroNames.emplace_back(name.substr(0, name.find_last_not_of(' ') + 1));
    bodyLine = made.parentLine;
    expansion = made.parent;
  }
  if (state.lineOrigin < 0 && !state.options->undocumented) {
    const std::string name = EditorNameAt(state, entry.wideColumn);
    if (IsUndocumentedName(state, name)) {
      record.notes.push_back(name + " is a name of the undocumented instructions; --undocumented enables it");
    }
  }
  state.records->diagnostics.push_back(std::move(record));
}

void ReportToEditor(AssemblyState& state, const QueuedDiagnostic& entry) {
  if (state.records != nullptr) {
    RecordForService(state, entry);
    return;
  }
  const int code = entry.code;
  const uint32_t wideColumn = entry.wideColumn;
  const char* kind = MessageClass(code) == 'E' ? "error" : "warning";
  const std::string text = DiagnosticText(state, entry);
  const bool gnu = state.options->diagnosticFormat == DiagnosticFormat::Gnu;
  if (gnu) ReportIncludeChain(state);
  // A fault inside an expansion is shown at the use, as a compiler shows one in a macro.
  const SourcePlace at = CurrentSourcePlace(state);
  const std::string file(at.path);
  const long long line = at.line;
  const EditorColumns columns = CurrentSourceColumns(state, wideColumn);
  const uint32_t column = gnu ? columns.screen : columns.characters;
  char place[48] = "";
  if (column != 0) std::snprintf(place, sizeof place, "%c%u", ',', column);
  char head[96];
  char tail[192];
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
  if (state.lineOrigin >= 0) {
    ReportExpansionNotes(state, gnu);
    return;
  }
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

std::string_view MessageText(int code) { return MessageRow(code).substr(1); }

char MessageClass(int code) { return MessageRow(code)[0]; }

// Out of line: a diagnostic is rare, and the common paths that may queue one (an operand's
// evaluation, a line's end) should not save registers for it.
[[gnu::noinline]] void QueueDiagnostic(AssemblyState& state, uint8_t code, uint8_t column) {
  QueueDiagnosticWide(state, code, column, WideColumn(state, column));
}

[[gnu::noinline]] void QueueDiagnosticWide(AssemblyState& state, uint8_t code, uint8_t column,
                                           uint32_t wideColumn) {
  if (state.errorCount < kErrorQueueSize) ++state.errorCount;
  state.errorQueue[state.errorCount] = {code, column, 0, wideColumn};
  ++state.diagnosticsQueued;
}

void QueueDiagnosticWithoutColumn(AssemblyState& state, uint8_t code) {
  // Bypasses WideColumn, which could turn the 0 into a real position: with the reader at 299 it
  // would give 256.
  QueueDiagnosticWide(state, code, 0, 0);
}

namespace {

// The text shown after the message of the diagnostic queued last.
void AttachNote(AssemblyState& state, std::string note) {
  state.diagnosticNotes.push_back(std::move(note));
  state.errorQueue[state.errorCount].note = static_cast<uint32_t>(state.diagnosticNotes.size());
}

}  // namespace

void QueueNotedDiagnostic(AssemblyState& state, uint8_t code, uint8_t column, std::string note) {
  QueueDiagnostic(state, code, column);
  AttachNote(state, std::move(note));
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

void QueueDiagnosticNamingPlace(AssemblyState& state, uint8_t code, std::string place) {
  QueueDiagnosticWithoutColumn(state, code);
  AttachNote(state, std::move(place));
}

void ShowPassOneDiagnostic(AssemblyState& state, const QueuedDiagnostic& entry) {
  if (ForEditor(state)) {
    ReportToEditor(state, entry);
    return;
  }
  char line[48];
  std::snprintf(line, sizeof line, " in line %6d,column=%3d",
                static_cast<int>(state.lineCount + 1), entry.column);
  ConsoleLine(std::string(" ***** ").append(DiagnosticText(state, entry)).append(line));
}

void ShowPassTwoDiagnostic(AssemblyState& state, const QueuedDiagnostic& entry) {
  if (ForEditor(state)) {
    ReportToEditor(state, entry);
    return;
  }
  char line[48];
  std::snprintf(line, sizeof line, " on line:%.6s column:%d", state.currentLineNumber,
                entry.column);
  ConsoleLine(DiagnosticText(state, entry).append(line));
}

// Goes to the console under every diagnostic format and adds nothing to the queue.
void ReportLossOfSync() { ConsoleLine("loss of sync between first and second passes"); }
