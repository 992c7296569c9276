#include "core/directives/MacroDirectives.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "core/channels/CodeStream.h"
#include "core/channels/Diagnostics.h"
#include "core/channels/ExpressionList.h"
#include "core/channels/IncludeReader.h"
#include "core/channels/SourceReader.h"
#include "core/channels/TextSource.h"
#include "core/directives/ConditionalAssembly.h"
#include "core/directives/MacroText.h"
#include "core/expr/ExpressionParser.h"
#include "core/lex/Lexer.h"
#include "core/lex/OccurrenceRecorder.h"
#include "core/lex/ReservedWords.h"
#include "core/lex/SymbolTable.h"
#include "core/output/ListingFile.h"
#include "core/state/AssemblyState.h"

namespace {

// The diagnostics raised here, with the older ones they share with other directives.
enum MacroDiagnostic : uint8_t {
  kUnnecessaryExpressions = 7, kCommaExpected = 19, kNotRedefinable = 27,
  kNestedDefinition = 70, kOpenDefinition, kEndWithoutMacro, kTooManyArguments, kTooDeep,
  kOnlyInExpansion, kNameTwice, kTooMuchText, kNotAName,
  kNotKnown = 66, kNegativeCount = 93, kEndrWithoutRepeat, kOpenRepetition,
};

const MacroName kEndmWord = NameOf(".ENDM");
const MacroName kMacroWord = NameOf(".MACRO");
const MacroName kLocalWord = NameOf(".LOCAL");
const MacroName kReptWord = NameOf(".REPT");
const MacroName kIrpWord = NameOf(".IRP");
const MacroName kEndrWord = NameOf(".ENDR");

// The rest of the line as it stands, from the current character up to its line end or the
// end of the source, which stays current.
std::string ReadRestOfLine(AssemblyState& state) {
  std::string text;
  SkipWhile(state, [&text](uint8_t ch) {
    if (IsLineEnd(ch) || ch == kEndOfFileChar) return false;
    text += static_cast<char>(ch);
    return true;
  });
  return text;
}

// A piece of text read by ReadRestOfLine, whose first character stood at `firstColumn`.
struct LineText {
  std::string text;
  uint32_t firstColumn = 1;
  int64_t firstOffset = 0;             // its first character's place in the file
  uint8_t ColumnOf(std::string_view part) const {
    return static_cast<uint8_t>(firstColumn + static_cast<uint32_t>(part.data() - text.data()));
  }
};

LineText ReadOperands(AssemblyState& state) {
  LineText line;
  line.firstColumn = static_cast<uint32_t>(state.column) + 1;
  line.firstOffset = state.blockOffset + state.sourcePos - 1;
  line.text = ReadRestOfLine(state);
  return line;
}

bool HasName(const MacroDefinition& definition, const MacroName& name) {
  for (const MacroName& known : definition.parameters) {
    if (SameName(known, name)) return true;
  }
  for (const MacroName& known : definition.locals) {
    if (SameName(known, name)) return true;
  }
  return false;
}

// Adds each word as a parameter or a local name of the definition, reporting those that are no
// name or are named twice.
void AddNames(AssemblyState& state, const LineText& line,
              const std::vector<std::string_view>& words, size_t from,
              MacroDefinition& definition, bool locals) {
  for (size_t i = from; i < words.size(); ++i) {
    const std::string_view word = words[i];
    if (!IsWholeName(word)) {
      QueueDiagnostic(state, kNotAName, line.ColumnOf(word));
      continue;
    }
    const MacroName name = NameOf(word);
    if (HasName(definition, name)) {
      QueueDiagnostic(state, kNameTwice, line.ColumnOf(word));
      continue;
    }
    (locals ? definition.locals : definition.parameters).push_back(name);
  }
}

// The names written in a piece of a line kept as text (a body line as stored, the arguments of
// a use), which begins at file offset `offset`: each word of a name's characters outside strings
// and the comment, unless it is a reserved word or one of `skipped` (a body's parameters and
// locals).
void NoteNamesInText(AssemblyState& state, std::string_view text, int64_t offset,
                     const std::vector<MacroName>& skipped = {},
                     const std::vector<MacroName>& alsoSkipped = {}) {
  if (!state.inPassOne || state.readerExpansion >= 0 || state.conditions.skipDepth != 0) return;
  size_t at = 0;
  while (at < text.size()) {
    const uint8_t ch = static_cast<uint8_t>(text[at]);
    if (ch == ';') return;
    if (ch == '\'' || ch == '"') {
      const size_t close = text.find(static_cast<char>(ch), at + 1);
      if (close == std::string_view::npos) return;
      at = close + 1;
      continue;
    }
    if (!IsNameChar(ch)) {
      ++at;
      continue;
    }
    const size_t start = at;
    while (at < text.size() && IsNameChar(static_cast<uint8_t>(text[at]))) ++at;
    if (!IsNameStart(ch)) continue;   // a number such as 0FFH
    MacroName name;
    for (size_t i = 0; i < at - start && i < kNameLength; ++i) {
      const char letter = text[start + i];
      name.text[i] = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
    }
    uint64_t bits;
    std::memcpy(&bits, name.text, kNameLength);
    if (FindReservedWord(state, bits) != nullptr) continue;
    auto same = [&name](const MacroName& other) { return std::memcmp(other.text, name.text, kNameLength) == 0; };
    if (std::any_of(skipped.begin(), skipped.end(), same) ||
        std::any_of(alsoSkipped.begin(), alsoSkipped.end(), same)) {
      continue;
    }
    NoteOccurrenceAt(state, *LookupSymbol(state, name.text), OccurrenceRole::Use,
                     offset + static_cast<int64_t>(start), static_cast<uint32_t>(at - start));
  }
}

// The macro's name: a new name, as .OPDEF wants one. The definition is made nonetheless, so
// that its body is kept out of the assembly; it is dropped at its end.
bool TakeMacroName(AssemblyState& state, const LineText& line, std::string_view word,
                   MacroDefinition& definition) {
  if (!IsWholeName(word)) {
    QueueDiagnostic(state, kNotRedefinable, line.ColumnOf(word));
    return false;
  }
  definition.name = NameOf(word);
  SymbolRecord* record = LookupSymbol(state, definition.name.text);
  if (record->kind != TokenKind::NewSymbol) {
    QueueDiagnostic(state, kNotRedefinable, line.ColumnOf(word));
    return false;
  }
  record->kind = TokenKind::MacroName;
  record->defined = true;
  record->valueKnown = true;
  record->redefinable = false;
  record->value = static_cast<uint16_t>(state.macros.definitions.size());
  if (state.records != nullptr) {
    NoteOccurrenceAt(state, *record, OccurrenceRole::Macro,
                     line.firstOffset + (word.data() - line.text.data()), static_cast<uint32_t>(word.size()));
  }
  return true;
}

// A word of the name's own characters at the start of `word`, and what follows it after
// blanks (a parameter written without its comma).
std::string_view LeadingName(std::string_view word) {
  size_t end = 0;
  if (!word.empty() && IsNameStart(static_cast<uint8_t>(word[0]))) {
    end = 1;
    while (end < word.size() && IsNameChar(static_cast<uint8_t>(word[end]))) ++end;
  }
  return word.substr(0, end);
}

std::string_view AfterBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

void EndOperands(AssemblyState& state) {
  ScanToken(state);
}

// What a directive here leaves unread on its line is passed over, as the dispatch does.
void PassRestOfLine(AssemblyState& state) {
  while (state.token.kind != TokenKind::EndOfLine && !state.sourceEnded) NextToken(state);
}

void PassRestOfLineReporting(AssemblyState& state) {
  if (state.token.kind == TokenKind::EndOfLine || state.sourceEnded) return;
  QueueDiagnosticHere(state, kUnnecessaryExpressions);
  PassRestOfLine(state);
}

// The innermost expansion the current line belongs to, -1 for a line of a file.
const MacroExpansion* LineExpansion(const AssemblyState& state) {
  if (state.lineOrigin < 0) return nullptr;
  return &state.macros.expansions[static_cast<size_t>(state.lineOrigin)];
}

// The .IF blocks an expansion opened end with it when it ends early.
void CloseBlocksOpenedSince(AssemblyState& state, const MacroExpansion& expansion) {
  std::vector<ConditionalBlock>& blocks = state.conditions.blocks;
  if (blocks.size() > expansion.conditionDepth) blocks.resize(expansion.conditionDepth);
}

// Every expansion around the current line ends here, with the .IF blocks they opened.
void AbandonExpansions(AssemblyState& state) {
  const MacroExpansion* outermost = LineExpansion(state);
  while (outermost != nullptr && outermost->parent >= 0) {
    outermost = &state.macros.expansions[static_cast<size_t>(outermost->parent)];
  }
  if (outermost != nullptr) CloseBlocksOpenedSince(state, *outermost);
  for (int32_t frame = 0; frame < state.macros.frameCount; ++frame) {
    const int32_t reading = state.macros.frames[static_cast<size_t>(frame)].expansion;
    state.macros.expansions[static_cast<size_t>(reading)].repeatsOn = false;
  }
  EndTextSourcesHere(state);
}

// A fresh name for a local: one no source line has defined.
std::string MakeLocalName(AssemblyState& state) {
  for (;;) {
    const MacroName name = LocalName(state.macros.localCounter++);
    const SymbolRecord* record = LookupSymbol(state, name.text);
    if (!record->defined) return std::string(name.text, 8);
  }
}

void BuildExpansionText(AssemblyState& state, const MacroDefinition& definition,
                        const std::vector<std::string_view>& arguments, std::string& text) {
  std::vector<MacroName> names = definition.parameters;
  std::vector<std::string_view> values;
  for (size_t i = 0; i < definition.parameters.size(); ++i) {
    values.push_back(i < arguments.size() ? arguments[i] : std::string_view());
  }
  std::vector<std::string> localNames;
  localNames.reserve(definition.locals.size());
  for (const MacroName& local : definition.locals) {
    names.push_back(local);
    localNames.push_back(MakeLocalName(state));
  }
  for (const std::string& local : localNames) values.push_back(local);
  for (const std::string& line : definition.body) {
    SubstituteLine(line, names, values, text);
    text += "\r\n";
  }
}

// The expansion that a use or a repetition makes, placed below the line that makes it.
MacroExpansion StartExpansion(AssemblyState& state, int32_t definition, uint32_t useWideColumn) {
  const MacroExpansion* parent = LineExpansion(state);
  MacroExpansion expansion;
  expansion.definition = definition;
  expansion.parent = state.lineOrigin;
  expansion.parentLine = state.lineOriginLine;
  expansion.depth = parent != nullptr ? parent->depth + 1 : 1;
  expansion.conditionDepth = state.conditions.blocks.size();
  if (parent != nullptr && !LinePlacedAtItself(state)) {
    expansion.use = parent->use;
    expansion.useCharacters = parent->useCharacters;
    expansion.useScreen = parent->useScreen;
  } else {
    // A line of a file, or of a repetition written in one, is a use's own place.
    expansion.use = CurrentIncludeLevel(state);
    if (state.countEditorLines) {
      const EditorColumns columns = CurrentSourceColumns(state, useWideColumn);
      expansion.useCharacters = columns.characters;
      expansion.useScreen = columns.screen;
    }
  }
  return expansion;
}

// Whether an expansion can be made now: the depth and the text of all expansions are
// bounded, and a fault there ends every expansion around the line.
bool ExpansionAllowed(AssemblyState& state, int32_t depth, size_t moreText, uint8_t column) {
  MacroState& macros = state.macros;
  if (depth == 1) macros.depthReported = false;
  if (depth > kMacroDepthLimit) {
    // A use this deep is almost always a recursion without an end: every expansion around it
    // ends here too, or a recursion that uses itself twice would go on for ever.
    if (!macros.depthReported) QueueDiagnostic(state, kTooDeep, column);
    macros.depthReported = true;
    AbandonExpansions(state);
    return false;
  }
  if (macros.textTotal > kMacroTextLimit || moreText > kMacroTextLimit - macros.textTotal) {
    if (!macros.textLimitReported) QueueDiagnostic(state, kTooMuchText, column);
    macros.textLimitReported = true;
    AbandonExpansions(state);
    return false;
  }
  return true;
}

void AddExpansion(AssemblyState& state, MacroExpansion&& expansion) {
  MacroState& macros = state.macros;
  macros.textTotal += kExpansionCost + expansion.text.size();
  macros.pendingExpansion = static_cast<int32_t>(macros.expansions.size());
  macros.expansions.push_back(std::move(expansion));
}

// At the .ENDR of a repetition: its body once for each value, the name replaced by the value
// and each .LOCAL name by a name of that repetition's own, as one expansion after the line.
// The text of one repetition: the body with the name replaced by its value and each .LOCAL
// name by a name of the repetition's own.
void BuildRepetitionText(AssemblyState& state, const MacroDefinition& definition,
                         size_t repetition, std::string& text) {
  std::vector<MacroName> names;
  std::vector<std::string> localNames;
  if (definition.named) names.push_back(definition.name);
  for (const MacroName& local : definition.locals) {
    names.push_back(local);
    localNames.push_back(MakeLocalName(state));
  }
  std::vector<std::string_view> values;
  if (definition.named) values.push_back(definition.values[repetition]);
  for (const std::string& local : localNames) values.push_back(local);
  for (const std::string& line : definition.body) {
    SubstituteLine(line, names, values, text);
    text += "\r\n";
  }
}

// At the .ENDR of a repetition: the first repetition as the expansion after the line. Each
// is an expansion of its own, made when the one before it ends, so that a block opened in a
// body ends with its repetition; the limit is charged for all of them here.
void MakeRepetitions(AssemblyState& state, int32_t index) {
  MacroState& macros = state.macros;
  const MacroDefinition& definition = macros.definitions[static_cast<size_t>(index)];
  if (definition.values.empty() || definition.body.empty()) return;
  size_t bodySize = kExpansionCost;
  for (const std::string& line : definition.body) bodySize += line.size() + 2;
  MacroExpansion expansion = StartExpansion(state, index, 0);
  const size_t count = definition.values.size();
  if (!ExpansionAllowed(state, expansion.depth, bodySize * count, 0)) return;
  macros.textTotal += bodySize * count;
  expansion.repetition = 0;
  expansion.repeatsOn = count > 1;
  BuildRepetitionText(state, definition, 0, expansion.text);
  macros.pendingExpansion = static_cast<int32_t>(macros.expansions.size());
  macros.expansions.push_back(std::move(expansion));
}

// When a repetition ends, the next one is read in its place. `ended` is read before the
// expansions grow.
void StartNextRepetition(AssemblyState& state, const MacroExpansion& ended) {
  MacroState& macros = state.macros;
  MacroExpansion next;
  next.definition = ended.definition;
  next.parent = ended.parent;
  next.parentLine = ended.parentLine;
  next.depth = ended.depth;
  next.use = ended.use;
  next.useCharacters = ended.useCharacters;
  next.useScreen = ended.useScreen;
  next.conditionDepth = ended.conditionDepth;
  next.repetition = ended.repetition + 1;
  const MacroDefinition& definition = macros.definitions[static_cast<size_t>(next.definition)];
  next.repeatsOn = static_cast<size_t>(next.repetition) + 1 < definition.values.size();
  BuildRepetitionText(state, definition, static_cast<size_t>(next.repetition), next.text);
  next.readAsText = true;
  const auto index = static_cast<int32_t>(macros.expansions.size());
  macros.expansions.push_back(std::move(next));
  StreamExtendedRecord(state, ExtendedRecord::MacroExpansion);
  PushTextSource(state, index);
}

// .REPT and .IRP open a body that is taken as text up to its .ENDR; a definition is made for
// it (kept when it will be repeated) with the values of its repetitions.
void OpenRepetition(AssemblyState& state, MacroDefinition&& definition, bool kept) {
  MacroState& macros = state.macros;
  macros.captureInto = -1;
  if (kept) {
    definition.file = state.currentFile;
    definition.inFile = state.lineOrigin < 0;
    if (state.countEditorLines) {
      // On a line of an expansion the .REPT is placed at the body line it came from.
      const SourcePlace open = definition.inFile
                                   ? CurrentSourcePlace(state)
                                   : BodyLinePlace(state, state.lineOrigin, state.lineOriginLine);
      definition.openPath = open.path;
      definition.openLine = open.line;
    }
    macros.captureInto = static_cast<int32_t>(macros.definitions.size());
    macros.definitions.push_back(std::move(definition));
  }
  macros.capturing = true;
  macros.capturingRepeat = true;
  macros.repeatDepth = 0;
  if (state.sourceEnded) {
    QueueDiagnosticWithoutColumn(state, kOpenRepetition);
    macros.capturing = false;
    macros.capturingRepeat = false;
  }
}

// A line between .REPT or .IRP and .ENDR: kept as it stands, the repetitions opened inside
// counted, so that only the .ENDR of this one ends the body; .LOCAL names are noted.
// `operation` is the line's operation word, `word` its name; `definition` the one taking the
// body, if any.
template <typename Keep>
void CaptureRepetitionLine(AssemblyState& state, const LineText& line, const LineWords& words,
                           std::string_view operation, const MacroName& word,
                           MacroDefinition* definition, Keep keep) {
  MacroState& macros = state.macros;
  const std::string_view text = line.text;
  if (!operation.empty() && (SameName(word, kReptWord) || SameName(word, kIrpWord))) {
    ++macros.repeatDepth;
  } else if (!operation.empty() && SameName(word, kEndrWord)) {
    if (macros.repeatDepth == 0) {
      // Labels on the .ENDR line stand at the end of every repetition.
      if (!AfterBlanks(text.substr(0, words.operationStart)).empty()) {
        keep(text.substr(0, words.operationStart));
      }
      const std::string_view rest = AfterBlanks(WithoutComment(text.substr(words.operationEnd)));
      if (!rest.empty()) QueueDiagnostic(state, kUnnecessaryExpressions, line.ColumnOf(rest));
      macros.capturing = false;
      macros.capturingRepeat = false;
      if (definition != nullptr) MakeRepetitions(state, macros.captureInto);
      return;
    }
    --macros.repeatDepth;
  } else if (!operation.empty() && SameName(word, kLocalWord) && definition != nullptr) {
    AddNames(state, line, SplitArguments(text.substr(words.operationEnd)), 0, *definition, true);
  }
  keep(text);
  if (definition != nullptr) ++definition->span;
}

}  // namespace

void AssembleMacro(AssemblyState& state) {
  DefineLabels(state, true, false);
  MacroState& macros = state.macros;
  const LineText line = ReadOperands(state);
  const std::vector<std::string_view> words = SplitArguments(line.text);
  MacroDefinition definition;
  bool kept = false;
  if (words.empty()) {
    QueueDiagnostic(state, kNotRedefinable, static_cast<uint8_t>(line.firstColumn));
  } else {
    const std::string_view name = LeadingName(words[0]);
    const std::string_view extra = AfterBlanks(words[0].substr(name.size()));
    kept = TakeMacroName(state, line, name.empty() ? words[0] : name, definition);
    if (!name.empty() && !extra.empty()) {
      QueueDiagnostic(state, kCommaExpected, line.ColumnOf(extra));
      AddNames(state, line, {extra}, 0, definition, false);
    }
    AddNames(state, line, words, 1, definition, false);
  }
  macros.captureInto = -1;
  if (kept) {
    macros.captureInto = static_cast<int32_t>(macros.definitions.size());
    definition.file = state.currentFile;
    macros.definitions.push_back(std::move(definition));
  }
  macros.capturing = true;
  if (state.records != nullptr) NoteBlockOpen(state);
  EndOperands(state);
  if (state.sourceEnded) {
    QueueDiagnosticWithoutColumn(state, kOpenDefinition);
    macros.capturing = false;
  }
}

void CaptureBodyLine(AssemblyState& state) {
  MacroState& macros = state.macros;
  const LineText line = ReadOperands(state);
  const LineWords words = FindOperationWord(line.text);
  const std::string_view text = line.text;
  const std::string_view operation =
      text.substr(words.operationStart, words.operationEnd - words.operationStart);
  const MacroName word = NameOf(operation);
  MacroDefinition* definition =
      macros.captureInto >= 0 ? &macros.definitions[static_cast<size_t>(macros.captureInto)]
                              : nullptr;
  auto keep = [&state, definition](std::string_view body) {
    if (definition == nullptr) return;
    definition->body.emplace_back(body);
    definition->bodyLines.push_back(state.countEditorLines ? EditorLineOfLineStart(state) : 0);
  };
  if (macros.capturingRepeat) {
    CaptureRepetitionLine(state, line, words, operation, word, definition, keep);
  } else if (!operation.empty() && SameName(word, kEndmWord)) {
    // Labels on the .ENDM line stand at the end of every expansion.
    if (!AfterBlanks(text.substr(0, words.operationStart)).empty()) {
      keep(text.substr(0, words.operationStart));
    }
    const std::string_view rest = AfterBlanks(WithoutComment(text.substr(words.operationEnd)));
    if (!rest.empty()) QueueDiagnostic(state, kUnnecessaryExpressions, line.ColumnOf(rest));
    macros.capturing = false;
    if (state.records != nullptr) NoteBlockClose(state);
  } else if (!operation.empty() && SameName(word, kMacroWord)) {
    QueueDiagnostic(state, kNestedDefinition, line.ColumnOf(operation));
  } else {
    if (!operation.empty() && SameName(word, kLocalWord) && definition != nullptr) {
      const std::vector<std::string_view> names =
          SplitArguments(text.substr(words.operationEnd));
      AddNames(state, line, names, 0, *definition, true);
    }
    keep(text);
    if (state.records != nullptr && definition != nullptr) {
      NoteNamesInText(state, text, line.firstOffset, definition->parameters, definition->locals);
    }
  }
  EndOperands(state);
  if (state.sourceEnded && macros.capturing) {
    QueueDiagnosticWithoutColumn(state, macros.capturingRepeat ? kOpenRepetition : kOpenDefinition);
    macros.capturing = false;
    macros.capturingRepeat = false;
  }
}

void AssembleEndm(AssemblyState& state) {
  DefineLabels(state, true, false);
  QueueDiagnosticHere(state, kEndWithoutMacro);
  NextToken(state);
  PassRestOfLine(state);
}

void AssembleLocal(AssemblyState& state) {
  DefineLabels(state, true, false);
  // In an expansion the names were made unique when its text was made.
  if (LineExpansion(state) == nullptr) QueueDiagnosticHere(state, kOnlyInExpansion);
  NextToken(state);
  PassRestOfLine(state);
}

void AssembleExitm(AssemblyState& state) {
  DefineLabels(state, true, false);
  const uint8_t column = state.token.column;
  NextToken(state);
  if (!state.sourceEnded && state.token.kind != TokenKind::EndOfLine) {
    QueueDiagnosticHere(state, kUnnecessaryExpressions);
    PassRestOfLine(state);
  }
  if (LineExpansion(state) == nullptr) {
    QueueDiagnostic(state, kOnlyInExpansion, column);
    return;
  }
  // .EXITM stands inside an .IF block as a rule.
  CloseBlocksOpenedSince(state, *LineExpansion(state));
  // The reader is still in the line's expansion, at its next line or at its end.
  if (state.readerExpansion == state.lineOrigin) EndTextSourceHere(state);
}

void AssembleMacroUse(AssemblyState& state) {
  DefineLabels(state, true, false);
  MacroState& macros = state.macros;
  const Token& token = state.token;
  const size_t index = token.symbol->value;
  const uint8_t column = token.column;
  MacroExpansion expansion = StartExpansion(state, static_cast<int32_t>(index), token.wideColumn);
  const LineText line = ReadOperands(state);
  if (state.records != nullptr) NoteNamesInText(state, line.text, line.firstOffset);
  const std::vector<std::string_view> arguments = SplitArguments(line.text);
  const MacroDefinition& definition = macros.definitions[index];
  if (arguments.size() > definition.parameters.size()) {
    QueueDiagnostic(state, kTooManyArguments, line.ColumnOf(arguments[definition.parameters.size()]));
  }
  EndOperands(state);
  if (!ExpansionAllowed(state, expansion.depth, 0, column)) return;
  // Built where the room has grown already, then kept in a text of its own size: what the
  // limit counts is what is held.
  macros.buildText.clear();
  BuildExpansionText(state, definition, arguments, macros.buildText);
  expansion.text = std::string(macros.buildText);
  AddExpansion(state, std::move(expansion));
}

void AssembleRept(AssemblyState& state) {
  DefineLabels(state, true, false);
  MacroDefinition definition;
  definition.repeat = RepeatKind::Count;
  NextToken(state);
  const uint8_t column = state.token.column;
  const uint32_t wideColumn = state.token.wideColumn;
  bool kept = true;
  const ParsedExpression count = ParseExpression(state);
  if (!count.evaluated) {
    // Pass one must know how many lines there will be, as it must know a condition.
    DropLastExpression(state);
    QueueDiagnosticWide(state, kNotKnown, column, wideColumn);
    kept = false;
  } else if (count.value < 0) {
    QueueDiagnosticWide(state, kNegativeCount, column, wideColumn);
    kept = false;
  }
  if (state.token.kind == TokenKind::Comma) {
    NextToken(state);
    // Any word: it is replaced as text, as .IRP's name and a macro's parameters are.
    if (state.token.symbol == nullptr) {
      QueueDiagnosticWide(state, kNotAName, state.token.column, state.token.wideColumn);
      kept = false;
    } else {
      std::memcpy(definition.name.text, state.token.name, kNameLength);
      definition.named = true;
    }
    NextToken(state);
  }
  PassRestOfLineReporting(state);
  if (kept) {
    for (int i = 0; i < count.value; ++i) definition.values.push_back(std::to_string(i));
  }
  if (state.records != nullptr) NoteRepetition(state, static_cast<uint32_t>(definition.values.size()), false);
  OpenRepetition(state, std::move(definition), kept);
}

void AssembleIrp(AssemblyState& state) {
  DefineLabels(state, true, false);
  MacroDefinition definition;
  definition.repeat = RepeatKind::Each;
  const LineText line = ReadOperands(state);
  const std::vector<std::string_view> words = SplitArguments(line.text);
  bool kept = !words.empty() && IsWholeName(words[0]);
  if (!kept) {
    QueueDiagnostic(state, kNotAName, words.empty() ? static_cast<uint8_t>(line.firstColumn)
                                                    : line.ColumnOf(words[0]));
  } else {
    definition.name = NameOf(words[0]);
    definition.named = true;
    for (size_t i = 1; i < words.size(); ++i) definition.values.emplace_back(words[i]);
  }
  if (state.records != nullptr) NoteRepetition(state, static_cast<uint32_t>(definition.values.size()), true);
  EndOperands(state);
  OpenRepetition(state, std::move(definition), kept);
}

void AssembleEndr(AssemblyState& state) {
  DefineLabels(state, true, false);
  QueueDiagnosticHere(state, kEndrWithoutRepeat);
  NextToken(state);
  PassRestOfLine(state);
}

void StartPendingExpansion(AssemblyState& state) {
  MacroState& macros = state.macros;
  const int32_t index = macros.pendingExpansion;
  macros.pendingExpansion = -1;
  StreamExtendedRecord(state, ExtendedRecord::MacroExpansion);
  // A use on the source's last line, without a line end: the expansion comes before the end.
  if (state.token.kind == TokenKind::EndOfFile) {
    macros.expansions[static_cast<size_t>(index)].afterLastLine = true;
    state.sourceEnded = false;
    state.token.kind = TokenKind::EndOfLine;
  }
  MacroExpansion& expansion = macros.expansions[static_cast<size_t>(index)];
  // An empty expansion has no line to read, and no end to meet.
  if (expansion.text.empty()) return;
  expansion.readAsText = true;
  PushTextSource(state, index);
}

void EndExpansion(AssemblyState& state) {
  MacroState& macros = state.macros;
  MacroExpansion& expansion = macros.expansions[static_cast<size_t>(state.readerExpansion)];
  // Its faults stand at its last line, as those at a file's end at the file's last line.
  if (state.countEditorLines && state.lineOriginLine > 0) --state.lineOriginLine;
  CloseBlocksAtFileEnd(state, expansion.conditionDepth);
  StreamExtendedRecord(state, ExtendedRecord::ExpansionEnds);
  PopTextSource(state);
  // Read to its end, and pass two will not read it again: its memory goes back.
  if (!PassTwoReadsSource(state)) std::string().swap(expansion.text);
  if (expansion.repeatsOn) StartNextRepetition(state, expansion);
  state.sourceEnded = false;
  state.column = 0;
  MarkLineStart(state);
  ScanToken(state);
}

void TakeUpExpansion(AssemblyState& state) {
  MacroState& macros = state.macros;
  const size_t index = static_cast<size_t>(macros.listedExpansions++);
  if (index >= macros.expansions.size() || !PassTwoReadsSource(state)) return;
  if (macros.expansions[index].readAsText) PushTextSource(state, static_cast<int32_t>(index));
}

void LeaveExpansion(AssemblyState& state) {
  if (PassTwoReadsSource(state) && state.macros.frameCount > 0) PopTextSource(state);
}
