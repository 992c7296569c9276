#include "core/engine/PassOne.h"

#include <algorithm>
#include <cstring>

#include "core/channels/CodeStream.h"
#include "core/channels/Diagnostics.h"
#include "core/channels/ExpressionList.h"
#include "core/channels/IncludeReader.h"
#include "core/channels/SourceReader.h"
#include "core/directives/CommandLineNames.h"
#include "core/directives/ConditionalAssembly.h"
#include "core/directives/DirectiveDispatch.h"
#include "core/directives/FileDirectives.h"
#include "core/directives/MacroDirectives.h"
#include "core/lex/Lexer.h"
#include "core/lex/OccurrenceRecorder.h"
#include "core/lex/ReservedWords.h"
#include "core/lex/SymbolTable.h"
#include "core/output/InstructionTimes.h"
#include "core/output/SldFile.h"
#include "core/state/AssemblyState.h"

namespace {

// Padded with blanks to eight characters, the form in which the lexer passes names to
// LookupSymbol.
constexpr char kCodeSegmentName[8] = {'.', 'C', 'O', 'D', 'E', ' ', ' ', ' '};

bool IsOperatorWord(uint8_t kind) {
  switch (kind) {
    case TokenKind::Mod: case TokenKind::And: case TokenKind::Or: case TokenKind::Xor:
    case TokenKind::Shl: case TokenKind::Shr: case TokenKind::Not:
      return true;
    default:
      return false;
  }
}

void SetUpSegments(AssemblyState& state) {
  for (SymbolRecord*& entry : state.segmentTable) entry = nullptr;
  state.currentSegment = 0;
  state.segmentCount = 0;
  state.segmentsDeclared = false;
  SymbolRecord* code = LookupSymbol(state, kCodeSegmentName);
  code->value = 0;
  code->segmentNumber = 0;
  code->segmentOffset = 0;
  state.segmentTable[0] = code;
}

// An operator word in the operation field is looked up again with its tail dotted, which is
// how the back-end's rows name the mnemonics that collide with operator words (AND, OR, XOR).
void ResolveOperatorWord(AssemblyState& state) {
  Token& token = state.token;
  char dotted[kNameLength];
  std::memcpy(dotted, token.name, kNameLength);
  // Dots start at the fourth character, so AND becomes "AND....." but OR keeps its blank and
  // becomes "OR .....".
  for (int i = 3; i < kNameLength; ++i) dotted[i] = '.';
  SymbolRecord* record = LookupSymbol(state, dotted);
  token.symbol = record;
  token.kind = record->kind;
}

// A line's end up to its line-end record, with the first character of the next line read.
[[gnu::always_inline]] inline void FinishLine(AssemblyState& state) {
  PassOneState& one = state.passOne;
  if (state.token.kind == TokenKind::Blank) ScanToken(state);
  if (state.token.kind != TokenKind::EndOfLine && !state.sourceEnded) {
    QueueDiagnosticHere(state, 7);
    while (state.token.kind != TokenKind::EndOfLine && !state.sourceEnded) ScanToken(state);
  }
  if (state.errorCount != 0) [[unlikely]] ReportPassOneDiagnostics(state);
  WriteLineEndRecord(state);
  // After the line end, so that pass two has read the line again when it writes the map.
  if (state.options->sldRequested) StreamSldLine(state);
  if (state.macros.pendingExpansion >= 0) [[unlikely]] StartPendingExpansion(state);

  one.listedLastLine = state.options->listingActive;
  state.column = 0;
  MarkLineStart(state);
}

// The lines of a branch not taken, after the line that left the branch: each listed without
// address and code, up to the directive that ends the branch, which is assembled as any
// statement (and may begin another branch not taken).
void PassUntakenLines(AssemblyState& state) {
  PassOneState& one = state.passOne;
  ++state.lineCount;
  while (!state.sourceEnded) {
    state.errorCount = 0;
    one.lineEndWritten = false;
    one.labelCount = 0;
    if (state.conditions.skipDepth == 0) {
      if (state.token.kind == TokenKind::EndOfLine) ScanToken(state);
      break;
    }
    const UntakenLine line = PassUntakenLine(state);
    if (line == UntakenLine::NoLine) break;
    if (line == UntakenLine::Directive) {
      one.lineAddress = one.locationCounter;
      state.lineEndType = RecordType::ListedLine;
      one.formLevel = 0;
      AssembleStatement(state);
      FinishLine(state);
    } else {
      ReportPassOneDiagnostics(state);
      if (state.records != nullptr) [[unlikely]] NoteUntakenLine(state);
      const bool listed = state.options->listingActive && one.listedLastLine;
      StreamPut(state, listed ? RecordType::CompactLine : RecordType::UnlistedLine);
      one.listedLastLine = state.options->listingActive;
      state.column = 0;
      MarkLineStart(state);
    }
    ++state.lineCount;
  }
  // The line loop counts the line that left the branch.
  --state.lineCount;
  state.errorCount = 0;
  one.lineEndWritten = false;
}

// With --cycles: an instruction with its time noted from the records it wrote; one that wrote
// no bytes has none.
void AssembleTimedInstruction(AssemblyState& state) {
  const int32_t mark = state.streamPos;
  const uint16_t start = state.passOne.locationCounter;
  state.timing.untimedAssemble(state);
  if (state.passOne.locationCounter != start) NoteInstructionTime(state, mark);
}

void UseTimedBackend(AssemblyState& state) {
  TimingState& timing = state.timing;
  // A pass one set up again keeps the program's own back-end beneath the copy.
  const CpuBackend& program =
      state.backend == &timing.timedBackend ? *timing.programBackend : *state.backend;
  timing = TimingState{};
  timing.programBackend = &program;
  timing.timedBackend = program;
  timing.untimedAssemble = program.AssembleInstruction;
  timing.timedBackend.AssembleInstruction = AssembleTimedInstruction;
  state.backend = &timing.timedBackend;
}

// The statement of one line: the body of AssembleStatement, kept inline in the line loop.
[[gnu::always_inline]] inline void AssembleLineStatement(AssemblyState& state) {
  const SymbolRecord* operation = state.token.symbol;
  // An operator written as a character (such as '&') has no name and stays an operator,
  // which the dispatch reports as an undefined opcode.
  if (IsOperatorWord(state.token.kind) && state.token.nameLength != 0) ResolveOperatorWord(state);
  if (state.token.kind >= TokenKind::FirstCpuKind) {
    state.backend->AssembleInstruction(state);
    // An instruction starts where it left bytes; a form refused with no bytes starts none.
    PassOneState& one = state.passOne;
    one.statementIsInstruction = one.locationCounter != one.statementStart;
  } else {
    DispatchDirective(state);
  }
  if (operation == nullptr) return;
  int level = std::max<int>(operation->machineLevel, state.passOne.formLevel);
  if (level > state.options->machineLevel) QueueDiagnosticWithoutColumn(state, 45);
}

// The end of an expansion or of an included file is only a step back into the text that used
// the macro or included the file; false once the assembly itself has ended. Out of the line
// loop, which it would crowd.
[[gnu::noinline]] bool ResumeEnclosingText(AssemblyState& state) {
  // A file is never included from an expansion: the expansions end before their file.
  while (state.sourceEnded && !state.endDirectiveSeen && state.macros.frameCount > 0) {
    EndExpansion(state);
  }
  return ResumeIncludingFile(state);
}

}  // namespace

void RunPassOne(AssemblyState& state) {
  SetUpPassOne(state);
  NextToken(state);
  while (!state.sourceEnded || ResumeEnclosingText(state)) {
    StartStatement(state);
    if (state.macros.capturing) [[unlikely]] {
      CaptureBodyLine(state);
    } else {
      AssembleLineStatement(state);
    }
    EndLine(state);
    ++state.lineCount;
  }
  CloseBlocksAtFileEnd(state, 0);
  ReturnToSource(state);
  FinishPassOne(state);
}

void SetUpPassOne(AssemblyState& state) {
  if (state.options->cycleTable != CycleTable::None && state.backend->TimeOfRecords != nullptr) {
    UseTimedBackend(state);
  }
  SeedSymbols(state);
  BindReservedWords(state);
  SetUpSegments(state);
  DefineCommandLineNames(state);
  state.conditions = ConditionalStack{};

  PassOneState& one = state.passOne;
  one.locationCounter = 0;
  one.lineEndWritten = false;
  one.listedLastLine = true;
  one.labelCount = 0;
  state.lineCount = 0;
  state.startAddress = 0;
  state.sourceEnded = false;
  state.errorCount = 0;
  state.endDirectiveSeen = false;
  state.sourceFiles.clear();
  state.sourceFileIndex.clear();
  state.includedReads.clear();
  state.inclusionsEntered = 0;
  RecordSourceFile(state, state.sourceFile, false);

  ResetCodeStream(state);
  ResetExprList(state);
  state.title.clear();

  ResetSourceReader(state);
  state.column = 0;
}

void StartStatement(AssemblyState& state) {
  PassOneState& one = state.passOne;
  one.labelCount = 0;
  one.lineAddress = one.locationCounter;
  state.lineEndType = RecordType::ListedLine;
  one.formLevel = 0;
  if (state.token.kind == TokenKind::Blank) NextToken(state);
  if (state.notesDefinitions) {
    one.statementStart = one.locationCounter;
    one.statementColumn = state.token.wideColumn;
    one.statementIsInstruction = false;
    one.lineDefinitionCount = 0;
  }
  while (state.token.kind == TokenKind::LabelColon) {
    CollectLabel(state);
    NextToken(state);
  }
}

void AssembleStatement(AssemblyState& state) { AssembleLineStatement(state); }

void ReportPassOneDiagnostics(AssemblyState& state) {
  for (int i = 1; i <= state.errorCount; ++i) {
    const QueuedDiagnostic& entry = state.errorQueue[i];
    if (entry.note != 0) {
      StreamNotedDiagnostic(state, entry);
    } else {
      StreamPut(state, RecordType::CarriedDiagnostic);
      StreamPut(state, entry.code);
      StreamPut(state, entry.column);
    }
    ShowPassOneDiagnostic(state, entry);
  }
}

void EndLine(AssemblyState& state) {
  FinishLine(state);
  if (state.conditions.skipDepth != 0) [[unlikely]] {
    PassUntakenLines(state);
    return;
  }
  if (state.pendingInclude != nullptr) [[unlikely]] BeginPendingInclude(state);
  // A line taken into a macro body is read as text, from its first character.
  if (state.token.kind == TokenKind::EndOfLine && !state.macros.capturing) ScanToken(state);
  state.errorCount = 0;
  state.passOne.lineEndWritten = false;
}

void FinishPassOne(AssemblyState& state) {
  StreamFinish(state);
  FinishExprList(state);
  ReleaseSymbolIndex(state);
}
