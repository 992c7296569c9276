#include "core/directives/ConditionalAssembly.h"

#include <string>

#include "core/channels/CodeStream.h"
#include "core/channels/Diagnostics.h"
#include "core/channels/ExpressionList.h"
#include "core/channels/IncludeReader.h"
#include "core/channels/SourceReader.h"
#include "core/expr/ExpressionParser.h"
#include "core/lex/Lexer.h"
#include "core/lex/OccurrenceRecorder.h"
#include "core/lex/SymbolTable.h"
#include "core/output/ListingFile.h"
#include "core/state/AssemblyState.h"

namespace {

constexpr uint8_t kWithoutIf = 63, kAfterElse = 64, kNotClosed = 65, kNotKnown = 66,
                  kNameExpected = 67;

bool IsBlank(uint8_t ch) { return ch == ' ' || ch == '\t'; }

// The rest of a line goes by unread, as in a branch not taken: its line end becomes the
// current token.
void PassRestOfLine(AssemblyState& state) {
  SkipWhile(state, [](uint8_t ch) { return !IsLineEnd(ch) && ch != kEndOfFileChar; });
  ScanToken(state);
}

// The characters up to and with the line end (one CR, LF or FF, then at most one LF, then at
// most one FF, as the lexer takes it); false when the source ends on the line instead.
bool PassLineEnd(AssemblyState& state) {
  SkipWhile(state, [](uint8_t ch) { return !IsLineEnd(ch) && ch != kEndOfFileChar; });
  if (state.currentChar == kEndOfFileChar) return false;
  NextChar(state);
  if (state.currentChar == kLineFeed) NextChar(state);
  if (state.currentChar == kFormFeed) NextChar(state);
  return true;
}

// Whether the current token names a symbol defined at this point of pass one.
bool NameIsDefined(AssemblyState& state, bool& isName) {
  const Token& token = state.token;
  const uint8_t segmentKind = state.backend->directiveKind[static_cast<int>(Directive::Code)];
  isName = token.symbol != nullptr &&
           (token.kind == TokenKind::UserSymbol || token.kind == TokenKind::NewSymbol ||
            token.kind == segmentKind);
  return isName && token.symbol->defined;
}

// The condition of .IF or .ELSEIF, which must be known now so that pass two takes the same
// branch; one that is not, or that draws a diagnostic (a value made of what is left of a
// faulty expression), counts as false.
bool ReadCondition(AssemblyState& state) {
  NextToken(state);
  const uint8_t column = state.token.column;
  const uint32_t wideColumn = state.token.wideColumn;
  const uint32_t queuedBefore = state.diagnosticsQueued;
  ParsedExpression parsed = ParseExpression(state);
  if (parsed.evaluated) return parsed.value != 0 && state.diagnosticsQueued == queuedBefore;
  DropLastExpression(state);
  QueueDiagnosticWide(state, kNotKnown, column, wideColumn);
  return false;
}

bool ReadDefinedTest(AssemblyState& state, bool wantDefined) {
  NextToken(state);
  bool isName = false;
  const bool defined = NameIsDefined(state, isName);
  if (!isName) {
    QueueDiagnosticWide(state, kNameExpected, state.token.column, state.token.wideColumn);
    if (state.token.kind != TokenKind::EndOfLine && !state.sourceEnded) PassRestOfLine(state);
    return false;
  }
  NextToken(state);
  return defined == wantDefined;
}

void SetSkipping(ConditionalStack& conditions) {
  conditions.skipDepth = conditions.blocks.back().taking ? 0 : conditions.blocks.size();
}

// A block opened on the current line, with the place of its .IF.
void PushBlock(AssemblyState& state, bool taking, bool branchTaken) {
  ConditionalBlock block{state.lineCount + 1, taking, branchTaken, false, {}};
  if (state.countEditorLines) block.written = WrittenLineLevel(state);
  state.conditions.blocks.push_back(block);
  if (state.records != nullptr) NoteBlockOpen(state);
}

// The blocks open where the text of the current line began (the file it stands in, or the
// expansion it came from): its lines cannot close those.
size_t BlocksAroundText(const AssemblyState& state) {
  if (state.lineOrigin >= 0) {
    return state.macros.expansions[static_cast<size_t>(state.lineOrigin)].conditionDepth;
  }
  return state.includeStack.empty() ? 0 : state.includeStack.back()->conditionDepth;
}

// Where the .IF of a block left open stands: by the console's line count, or by its own file
// and line in the editor forms.
std::string OpenedWhere(const AssemblyState& state, const ConditionalBlock& block) {
  if (state.options->diagnosticFormat == DiagnosticFormat::Console || !state.countEditorLines) {
    return std::to_string(block.firstLine);
  }
  return state.sourceFiles[block.written.file].path + ':' + std::to_string(block.written.line);
}

void OpenBlock(AssemblyState& state, ExtendedDirective directive) {
  bool value = false;
  switch (directive) {
    case ExtendedDirective::If: value = ReadCondition(state); break;
    case ExtendedDirective::Ifdef: value = ReadDefinedTest(state, true); break;
    default: value = ReadDefinedTest(state, false); break;
  }
  PushBlock(state, value, value);
  SetSkipping(state.conditions);
}

// .ELSEIF, .ELSE and .ENDIF of a line that is assembled: the block's own directives belong to
// the lines around the block.
void ContinueBlock(AssemblyState& state, ExtendedDirective directive) {
  ConditionalStack& conditions = state.conditions;
  if (conditions.blocks.size() <= BlocksAroundText(state)) {
    QueueDiagnosticWide(state, kWithoutIf, state.token.column, state.token.wideColumn);
    PassRestOfLine(state);
    return;
  }
  ConditionalBlock& block = conditions.blocks.back();
  if (directive == ExtendedDirective::Endif) {
    NextToken(state);
    conditions.blocks.pop_back();
    conditions.skipDepth = 0;
    if (state.records != nullptr) NoteBlockClose(state);
    return;
  }
  if (block.elseSeen) {
    // The block stays as the first .ELSE left it.
    QueueDiagnosticWide(state, kAfterElse, state.token.column, state.token.wideColumn);
    PassRestOfLine(state);
    return;
  }
  if (directive == ExtendedDirective::Else) {
    NextToken(state);
    block.elseSeen = true;
    block.taking = !block.branchTaken;
  } else if (block.branchTaken) {
    // A later condition is not read at all once a branch was taken.
    PassRestOfLine(state);
    block.taking = false;
  } else {
    block.taking = ReadCondition(state);
  }
  block.branchTaken = block.branchTaken || block.taking;
  SetSkipping(conditions);
}

// A conditional directive on a line of a branch not taken: only the nesting is followed, and
// its faults reported.
void FollowNesting(AssemblyState& state, ExtendedDirective directive) {
  ConditionalStack& conditions = state.conditions;
  switch (directive) {
    case ExtendedDirective::If:
    case ExtendedDirective::Ifdef:
    case ExtendedDirective::Ifndef:
      PushBlock(state, false, true);
      break;
    case ExtendedDirective::Endif:
      conditions.blocks.pop_back();
      if (state.records != nullptr) NoteBlockClose(state);
      break;
    case ExtendedDirective::Else:
    case ExtendedDirective::Elseif: {
      ConditionalBlock& block = conditions.blocks.back();
      if (block.elseSeen) {
        QueueDiagnosticWide(state, kAfterElse, state.token.column, state.token.wideColumn);
      }
      if (directive == ExtendedDirective::Else) block.elseSeen = true;
      break;
    }
    default: break;
  }
}

bool IsConditional(ExtendedDirective directive) {
  switch (directive) {
    case ExtendedDirective::If: case ExtendedDirective::Elseif: case ExtendedDirective::Else:
    case ExtendedDirective::Endif: case ExtendedDirective::Ifdef: case ExtendedDirective::Ifndef:
      return true;
    default:
      return false;
  }
}

}  // namespace

void AssembleConditional(AssemblyState& state, ExtendedDirective directive) {
  DefineLabels(state, true, false);
  switch (directive) {
    case ExtendedDirective::If:
    case ExtendedDirective::Ifdef:
    case ExtendedDirective::Ifndef: OpenBlock(state, directive); break;
    default: ContinueBlock(state, directive); break;
  }
}

UntakenLine PassUntakenLine(AssemblyState& state) {
  if (state.currentChar == kEndOfFileChar) {
    ScanToken(state);
    return UntakenLine::NoLine;
  }
  // Labels and the first word are read as tokens: a word never draws a diagnostic, and a
  // string, which may run over line ends, is never started.
  bool word = false;
  for (;;) {
    if (IsBlank(state.currentChar)) {
      SkipWhile(state, IsBlank);
    } else if (IsNameStart(state.currentChar)) {
      ScanToken(state);
      if (state.token.kind != TokenKind::LabelColon) {
        word = true;
        break;
      }
      CollectLabel(state);
    } else {
      break;
    }
  }
  if (word && state.token.kind == TokenKind::ExtendedDirective) {
    const auto directive = static_cast<ExtendedDirective>(state.token.symbol->value);
    const bool continues = directive == ExtendedDirective::Elseif ||
                           directive == ExtendedDirective::Else ||
                           directive == ExtendedDirective::Endif;
    if (continues && state.conditions.blocks.size() == state.conditions.skipDepth) {
      return UntakenLine::Directive;
    }
    state.errorCount = 0;
    if (IsConditional(directive)) FollowNesting(state, directive);
  } else {
    state.errorCount = 0;
  }
  state.passOne.labelCount = 0;
  if (!PassLineEnd(state)) ScanToken(state);
  return UntakenLine::Passed;
}

void CloseBlocksAtFileEnd(AssemblyState& state, size_t depthAtStart) {
  ConditionalStack& conditions = state.conditions;
  if (conditions.blocks.size() <= depthAtStart) return;
  // Shown against the file's last line, and listed after it.
  --state.lineCount;
  for (size_t depth = depthAtStart; depth < conditions.blocks.size(); ++depth) {
    const int32_t line = conditions.blocks[depth].firstLine;
    state.errorCount = 0;
    QueueDiagnosticNamingPlace(state, kNotClosed, OpenedWhere(state, conditions.blocks[depth]));
    ShowPassOneDiagnostic(state, state.errorQueue[1]);
    StreamExtendedRecord(state, ExtendedRecord::UnclosedBlock);
    StreamLong(state, static_cast<uint32_t>(line));
  }
  conditions.blocks.resize(depthAtStart);
  state.errorCount = 0;
  ++state.lineCount;
  if (conditions.skipDepth > conditions.blocks.size()) conditions.skipDepth = 0;
}

void ExecuteUnclosedBlockRecord(AssemblyState& state) {
  const uint32_t line = StreamGetLong(state);
  QueueDiagnosticNamingPlace(state, kNotClosed + 128, std::to_string(line));
  ListDiagnostics(state);
}
