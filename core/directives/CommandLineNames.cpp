#include "core/directives/CommandLineNames.h"

#include <cstring>
#include <string_view>

#include "core/channels/CodeStream.h"
#include "core/channels/ExpressionList.h"
#include "core/channels/SourceReader.h"
#include "core/expr/ExpressionParser.h"
#include "core/lex/Lexer.h"
#include "core/lex/ReservedWords.h"
#include "core/lex/SymbolTable.h"
#include "core/state/AssemblyState.h"

namespace {

// A text no longer than a source line and without control characters, which would end the
// line or the source in the middle of it.
bool FitsOnALine(std::string_view text) {
  if (text.empty() || text.size() > kMaxTextLength) return false;
  for (char ch : text) {
    if (static_cast<uint8_t>(ch) < 32 && ch != '\t') return false;
  }
  return true;
}

// Puts the text where the source reader reads, the end of the source after it, and scans its
// first token.
void ReadFromText(AssemblyState& state, std::string_view text) {
  std::memcpy(state.sourceBuffer, text.data(), text.size());
  const int32_t end = static_cast<int32_t>(text.size());
  state.sourceBuffer[end] = kEndOfFileChar;
  state.sourceBuffer[end + 1] = 0;
  state.sourcePos = 0;
  state.sourceEnd = end;
  state.sourceAtEof = true;
  state.sourceEnded = false;
  state.errorCount = 0;
  state.column = 0;
  NextChar(state);
  NextToken(state);
}

bool ReadName(AssemblyState& state, std::string_view text, SymbolRecord*& record) {
  if (!FitsOnALine(text)) return false;
  ReadFromText(state, text);
  const Token& token = state.token;
  if (token.kind != TokenKind::NewSymbol && token.kind != TokenKind::UserSymbol) return false;
  record = token.symbol;
  NextToken(state);
  return state.token.kind == TokenKind::EndOfFile && state.errorCount == 0;
}

bool ReadValue(AssemblyState& state, std::string_view text, uint16_t& value) {
  if (!FitsOnALine(text)) return false;
  ReadFromText(state, text);
  ParsedExpression parsed = ParseExpression(state);
  // The location counter has no value before the first line: '*' makes no constant.
  if (!parsed.evaluated || parsed.usesLocation || state.token.kind != TokenKind::EndOfFile || state.errorCount != 0) {
    return false;
  }
  value = static_cast<uint16_t>(parsed.value);
  return true;
}

std::string Refusal(std::string_view text, std::string_view rule) {
  std::string problem("--define=");
  problem.append(text).append(": ").append(rule);
  return problem;
}

}  // namespace

std::string ReadDefinedNames(Options& options, const CpuBackend& backend) {
  options.definedNames.clear();
  if (options.defineTexts.empty()) return "";
  // A state of its own, whose lexer and expression parser read each text as a source line;
  // the names read so far are defined in it, so that a value may use them.
  std::unique_ptr<AssemblyState> scratch = CreateAssemblyState(options, backend);
  AssemblyState& state = *scratch;
  state.countEditorLines = false;
  state.inPassOne = true;
  SeedSymbols(state);
  BindReservedWords(state);
  ResetCodeStream(state);
  ResetExprList(state);
  for (const std::string& given : options.defineTexts) {
    const std::string_view text = given;
    const size_t equals = text.find('=');
    const std::string_view nameText = text.substr(0, equals);
    const std::string_view valueText =
        equals == std::string_view::npos ? std::string_view("1") : text.substr(equals + 1);
    SymbolRecord* record = nullptr;
    if (!ReadName(state, nameText, record)) {
      return Refusal(text, "NAME must be a name a source could define (not a register, "
                           "mnemonic or operator)");
    }
    uint16_t value = 0;
    if (!ReadValue(state, valueText, value)) {
      return Refusal(text, "VALUE must be a constant written as in a source (10, 0C000H, "
                           "'A', -1)");
    }
    record->kind = TokenKind::UserSymbol;
    record->defined = true;
    record->valueKnown = true;
    record->value = value;
    Options::DefinedName defined{};
    std::memcpy(defined.name, record->name, kNameLength);
    defined.value = value;
    bool replaced = false;
    for (Options::DefinedName& earlier : options.definedNames) {
      if (std::memcmp(earlier.name, defined.name, kNameLength) == 0) {
        earlier.value = value;
        replaced = true;
      }
    }
    if (!replaced) options.definedNames.push_back(defined);
  }
  return "";
}

void DefineCommandLineNames(AssemblyState& state) {
  for (const Options::DefinedName& defined : state.options->definedNames) {
    SymbolRecord* record = LookupSymbol(state, defined.name);
    record->kind = TokenKind::UserSymbol;
    record->defined = true;
    record->valueKnown = true;
    record->value = defined.value;
    record->redefinable = false;
    record->inSymbolFile = true;
  }
}
