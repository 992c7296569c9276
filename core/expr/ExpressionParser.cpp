#include "core/expr/ExpressionParser.h"

#include "core/channels/Diagnostics.h"
#include "core/channels/ExpressionList.h"
#include "core/lex/Lexer.h"
#include "core/state/AssemblyState.h"

namespace {

// The parse of one operand expression; allKnown is cleared by the first symbol that has no
// value yet, which defers the expression to pass two.
struct ExpressionParse {
  AssemblyState& state;
  bool allKnown = true;
  int depth = 0;           // open parentheses and unary operators around the current primary
  bool tooDeep = false;
  bool usesLocation = false;
};

// Deeper nesting than a source line can sensibly hold is refused rather than recursed into.
constexpr int kMaxNesting = 255;

void ParseSum(ExpressionParse& parse);

// The operator's own column, taken before its operand was parsed: an operand can be longer
// than the 8-bit column reaches back.
void AppendOperator(AssemblyState& state, uint8_t kind, uint8_t column, uint32_t wideColumn) {
  AppendFields(state, kind, 0, nullptr, column, wideColumn);
}

bool EndsExpression(uint8_t kind) {
  switch (kind) {
    case TokenKind::RParen: case TokenKind::LParen: case TokenKind::EndOfLine:
    case TokenKind::EndOfFile: case TokenKind::LBracket: case TokenKind::RBracket:
    case TokenKind::Comma: case TokenKind::Blank:
      return true;
    default:
      return false;
  }
}

void CheckTerminator(AssemblyState& state) {
  if (EndsExpression(state.token.kind)) return;
  QueueDiagnosticHere(state, 22);
  while (!EndsExpression(state.token.kind)) NextToken(state);
}

bool IsCompareOp(uint8_t kind);
void ParseComparisons(ExpressionParse& parse);

// The comparisons are the lowest level, below the sums: each side is a whole sum. Most
// expressions have none and end at their sum, as they did before comparisons were known.
// After the first sum, at a token that does not end the expression: the comparisons, then
// the terminator's check.
[[gnu::noinline]] void ContinueAfterSum(ExpressionParse& parse) {
  if (IsCompareOp(parse.state.token.kind)) ParseComparisons(parse);
  CheckTerminator(parse.state);
}

void ParseWholeExpression(ExpressionParse& parse) {
  ParseSum(parse);
  if (!EndsExpression(parse.state.token.kind)) [[unlikely]] ContinueAfterSum(parse);
}

// Reports the nesting limit once and gives up the rest of the line.
void RefuseNesting(ExpressionParse& parse) {
  AssemblyState& state = parse.state;
  if (!parse.tooDeep) QueueDiagnosticHere(state, 3);
  parse.tooDeep = true;
  while (state.token.kind != TokenKind::EndOfLine && state.token.kind != TokenKind::EndOfFile) {
    NextToken(state);
  }
}

void ParsePrimary(ExpressionParse& parse) {
  AssemblyState& state = parse.state;
  Token& token = state.token;
  bool nests = token.kind == TokenKind::Plus || token.kind == TokenKind::Minus ||
               token.kind == TokenKind::Not || token.kind == TokenKind::LParen;
  if (nests && (parse.tooDeep || parse.depth >= kMaxNesting)) {
    RefuseNesting(parse);
    return;
  }
  switch (token.kind) {
    case TokenKind::Plus:
    case TokenKind::Minus:
    case TokenKind::Not: {
      uint8_t kind = token.kind;
      uint8_t column = token.column;
      uint32_t wideColumn = token.wideColumn;
      NextToken(state);
      ++parse.depth;
      ParsePrimary(parse);
      --parse.depth;
      AppendOperator(state, kind, column, wideColumn);
      return;
    }
    case TokenKind::NewSymbol:
    case TokenKind::UserSymbol:
      token.kind = TokenKind::UserSymbol;
      if (token.symbol != nullptr) {
        token.symbol->kind = TokenKind::UserSymbol;
        token.symbol->referenced = true;
      }
      if (token.symbol == nullptr || !token.symbol->valueKnown) parse.allKnown = false;
      AppendEntry(state, token);
      NextToken(state);
      return;
    case TokenKind::Number:
      AppendEntry(state, token);
      NextToken(state);
      return;
    case TokenKind::Star:
      token.kind = TokenKind::Number;
      token.value = state.passOne.lineAddress;
      parse.usesLocation = true;
      AppendEntry(state, token);
      NextToken(state);
      return;
    case TokenKind::LParen:
      NextToken(state);
      ++parse.depth;
      ParseWholeExpression(parse);
      --parse.depth;
      if (token.kind == TokenKind::RParen) {
        NextToken(state);
      } else if (!parse.tooDeep) {
        QueueDiagnosticHere(state, 11);
      }
      return;
    case TokenKind::String:
      AppendFields(state, TokenKind::Number, 0, nullptr, token.column);
      QueueDiagnosticHere(state, 10);
      NextToken(state);
      return;
    case TokenKind::Comma:
    case TokenKind::EndOfLine:
    case TokenKind::EndOfFile:
      return;
    default:
      QueueDiagnosticHere(state, 24);
      NextToken(state);
      return;
  }
}

bool IsMulOp(uint8_t kind) {
  switch (kind) {
    case TokenKind::Star: case TokenKind::Slash: case TokenKind::Mod: case TokenKind::Shl:
    case TokenKind::Shr: case TokenKind::Not:
      return true;
    default:
      return false;
  }
}

bool IsLogOp(uint8_t kind) {
  return kind == TokenKind::And || kind == TokenKind::Or || kind == TokenKind::Xor;
}

bool IsAddOp(uint8_t kind) { return kind == TokenKind::Plus || kind == TokenKind::Minus; }

// The six comparisons have the kinds from Greater to Equals, one after another.
bool IsCompareOp(uint8_t kind) {
  static_assert(TokenKind::Greater == 54 && TokenKind::Less == 55 && TokenKind::NotEqual == 56 &&
                TokenKind::LessEqual == 57 && TokenKind::GreaterEqual == 58 &&
                TokenKind::Equals == 59);
  return static_cast<uint8_t>(kind - TokenKind::Greater) <= TokenKind::Equals - TokenKind::Greater;
}

// The list code of a binary operator: the characters shared with the unary operators name
// their binary forms.
uint8_t BinaryCode(uint8_t kind) {
  switch (kind) {
    case TokenKind::Plus: return TokenKind::Add;
    case TokenKind::Minus: return TokenKind::Subtract;
    case TokenKind::Not: return TokenKind::OrNot;
    default: return kind;
  }
}

void ParseBinaryLevel(ExpressionParse& parse, bool (*isOperator)(uint8_t),
                      void (*parseOperand)(ExpressionParse&)) {
  AssemblyState& state = parse.state;
  parseOperand(parse);
  while (isOperator(state.token.kind)) {
    uint8_t kind = BinaryCode(state.token.kind);
    uint8_t column = state.token.column;
    uint32_t wideColumn = state.token.wideColumn;
    NextToken(state);
    parseOperand(parse);
    AppendOperator(state, kind, column, wideColumn);
  }
}

void ParseTerm(ExpressionParse& parse) { ParseBinaryLevel(parse, IsMulOp, ParsePrimary); }
void ParseLogical(ExpressionParse& parse) { ParseBinaryLevel(parse, IsLogOp, ParseTerm); }
void ParseSum(ExpressionParse& parse) { ParseBinaryLevel(parse, IsAddOp, ParseLogical); }

// After the first sum, at a comparison operator: FLAGS AND 3 = 1 compares FLAGS AND 3 with 1.
[[gnu::noinline]] void ParseComparisons(ExpressionParse& parse) {
  AssemblyState& state = parse.state;
  while (IsCompareOp(state.token.kind)) {
    uint8_t kind = state.token.kind;
    uint8_t column = state.token.column;
    uint32_t wideColumn = state.token.wideColumn;
    NextToken(state);
    ParseSum(parse);
    AppendOperator(state, kind, column, wideColumn);
  }
}

}  // namespace

ParsedExpression ParseExpression(AssemblyState& state) {
  ParsedExpression result;
  ExpressionParse parse{state};
  AppendFields(state, TokenKind::ExprStart, 0, nullptr, 0);
  state.exprIndex = static_cast<uint16_t>(state.exprCount - 1);
  ParseWholeExpression(parse);
  // Spilling may have moved the expression to the start of a new block meanwhile.
  ExprEntry& head = state.exprBuffer[state.exprIndex];
  uint16_t last = static_cast<uint16_t>(state.exprCount - 1);
  head.value[0] = static_cast<uint8_t>(last & 0xFF);
  head.value[1] = static_cast<uint8_t>(last >> 8);
  result.usesLocation = parse.usesLocation;
  if (parse.allKnown) {
    result.value = EvaluateNext(state);
    result.evaluated = true;
    state.exprCount = state.exprIndex;
  }
  return result;
}
