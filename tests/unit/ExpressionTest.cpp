// Expressions: the operators, the parser over source text, deferral to pass two, and the
// expression list's spill file across blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>


#include "ScratchStateFixture.h"
#include "backends/z80/Z80Backend.h"
#include "core/channels/ExpressionList.h"
#include "core/channels/SourceReader.h"
#include "core/expr/ExpressionParser.h"
#include "core/lex/Lexer.h"
#include "core/lex/SymbolTable.h"
#include "core/state/AssemblyState.h"
#include "platform/Console.h"

namespace fs = std::filesystem;
namespace tk = TokenKind;

namespace {

using Diagnostics = std::vector<std::pair<int, int>>;   // (code, column)

// Tests reach the expression list in two ways: Parse runs the real parser over source text, and
// AppendExpression writes entries by hand in the form the parser leaves. StartPassTwo then ends
// pass one, after which EvaluateNext takes the deferred expressions in the order they were stored.
struct ExprFixture : ScratchStateFixture {
  void SetUp() override {
    ScratchStateFixture::SetUp();
    SeedSymbols(*state);
    ResetExprList(*state);
  }

  // Copies entries 1 to errorCount and empties the queue by clearing the count, so the next call
  // sees only what was raised since. A test that skips this call carries old diagnostics into its
  // next check.
  Diagnostics TakeDiagnostics() {
    Diagnostics seen;
    for (int i = 1; i <= state->errorCount; ++i) {
      seen.emplace_back(state->errorQueue[i].code, state->errorQueue[i].column);
    }
    state->errorCount = 0;
    return seen;
  }

  // Names are looked up in a fixed field of eight characters padded with blanks, so "X" becomes X
  // and seven blanks. The name must not be longer than eight, because the copy is not limited to
  // the field.
  SymbolRecord* Symbol(const std::string& name) {
    char padded[8];
    std::memset(padded, ' ', 8);
    std::memcpy(padded, name.data(), name.size());
    return LookupSymbol(*state, padded);
  }
  // Works on a symbol that an expression already refers to as well as on a new one. Tests call it
  // after parsing to play the part of a definition that comes later in the source.
  SymbolRecord* KnownSymbol(const std::string& name, uint16_t value) {
    SymbolRecord* record = Symbol(name);
    record->kind = tk::UserSymbol;
    record->defined = record->valueKnown = true;
    record->value = value;
    return record;
  }

  // Sets up the lexer on one line of source text, first token current.
  void StartSource(const std::string& text) {
    // Parse may run many times in one test, so the file of the previous call is closed before it
    // is written again.
    if (IsOpen(state->sourceFile)) CloseFile(state->sourceFile);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next line opens it. Binary mode keeps the line end as exactly CR LF on each host, and the
    // columns of faults at the line end depend on that.
    std::ofstream(scratch / "source.asm", std::ios::binary) << text << "\r\n";
    ASSERT_TRUE(OpenForReading(state->sourceFile, (scratch / "source.asm").string()));
    ResetSourceReader(*state);
    state->column = 0;
    state->sourceEnded = false;
    // ParseExpression starts from the current token, so the first one is read here, after the
    // reader and the column are reset.
    NextToken(*state);
  }
  ParsedExpression Parse(const std::string& text) {
    StartSource(text);
    return ParseExpression(*state);
  }

  // Pass one's side of an expression written entry by entry, as the parser leaves it.
  void AppendExpression(const std::vector<Token>& entries) {
    Token start;
    start.kind = tk::ExprStart;
    // A placeholder: the start entry must hold the index of the expression's last entry, which is
    // known only when all of them are in.
    start.value = 0;
    AppendEntry(*state, start);
    // Taken after the append, because appending can spill the block and move the start entry to
    // another index.
    state->exprIndex = static_cast<uint16_t>(state->exprCount - 1);
    for (const Token& entry : entries) AppendEntry(*state, entry);
    // Both indexes are read after the loop for the same reason: an entry may have carried the
    // expression into a new block. With the start at index 0 and two entries after it, last is 2
    // and the start holds 02 00, low byte first.
    uint16_t last = static_cast<uint16_t>(state->exprCount - 1);
    state->exprBuffer[state->exprIndex].value[0] = static_cast<uint8_t>(last & 0xFF);
    state->exprBuffer[state->exprIndex].value[1] = static_cast<uint8_t>(last >> 8);
  }
  void StartPassTwo() {
    // The list is finished while the state is still in pass one; only then does the flag change
    // and reading begin.
    FinishExprList(*state);
    state->inPassOne = false;
  }
};

Token Num(uint16_t value) {
  Token token;
  token.kind = tk::Number;
  token.value = value;
  return token;
}
// The column matters only where a test expects a diagnostic from this entry, so it may be left at
// 0.
Token Op(uint8_t kind, uint8_t column = 0) {
  Token token;
  token.kind = kind;
  token.column = column;
  return token;
}
Token Sym(SymbolRecord* record, uint8_t column = 0) {
  Token token;
  token.kind = tk::UserSymbol;
  token.symbol = record;
  token.column = column;
  return token;
}

// One operation with its expected word. When divisionByZero is set, exactly one diagnostic is
// expected, code 13 at column 17; otherwise none.
struct BinaryCase {
  uint8_t kind;
  uint16_t left, right, result;
  bool divisionByZero;
};

// Division and MOD treat the words as signed and cut toward zero, and MOD takes the sign of the
// left operand. Products keep the low 16 bits: 1234H squared is 14B5A90H, which leaves 5A90H.
// Dividing by zero returns the left operand, while MOD by zero returns 0. OrNot is left OR NOT
// right, so 5 with 1 gives FFFFH.
TEST_F(ExprFixture, BinaryOperatorsWorkOnSixteenBitWords) {
  const BinaryCase cases[] = {
      {tk::Add, 0xFFFF, 2, 0x0001, false},
      {tk::Subtract, 1, 2, 0xFFFF, false},
      {tk::Star, 0x1234, 0x1234, 0x5A90, false},
      {tk::Star, 0xFFFF, 0xFFFF, 0x0001, false},
      {tk::Slash, 7, 0xFFFE, 0xFFFD, false},         // 7 / -2 = -3
      {tk::Slash, 0xFFF9, 2, 0xFFFD, false},         // -7 / 2 = -3
      {tk::Slash, 0x8000, 0xFFFF, 0x8000, false},    // the quotient wraps
      {tk::Slash, 0xFFFF, 0x8000, 0x0000, false},
      {tk::Slash, 5, 0, 5, true},
      {tk::Mod, 7, 0xFFFE, 1, false},
      {tk::Mod, 0xFFF9, 2, 0xFFFF, false},           // -7 MOD 2 = -1
      {tk::Mod, 0x8000, 0xFFFF, 0, false},
      {tk::Mod, 5, 0, 0, true},
      {tk::Shl, 1, 15, 0x8000, false},
      {tk::Shl, 1, 16, 0, false},
      {tk::Shl, 1, 31, 0, false},
      {tk::Shl, 1, 32, 0, false},
      {tk::Shl, 1, 0x0101, 2, false},                // only the low 8 bits count
      {tk::Shl, 1, 0xFFFF, 0, false},                // -1 counts as 255
      {tk::Shr, 0xFFFF, 4, 0x0FFF, false},           // logical, no sign copies
      {tk::Shr, 0x8000, 15, 1, false},
      {tk::Shr, 0x8000, 40, 0, false},
      {tk::Shr, 0x1234, 0, 0x1234, false},
      {tk::OrNot, 5, 1, 0xFFFF, false},
      {tk::OrNot, 0, 0xFFFF, 0, false},
      {tk::And, 0x0FF0, 0x3C3C, 0x0C30, false},
      {tk::Or, 0x0F00, 0x00F0, 0x0FF0, false},
      {tk::Xor, 0xFFFF, 0x0F0F, 0xF0F0, false},
  };
  for (const BinaryCase& c : cases) {
    EXPECT_EQ(ApplyBinary(*state, c.kind, c.left, c.right, 17, 17), c.result)
        << int(c.kind) << " " << c.left << " " << c.right;
    // Taken for each case, so that a fault raised by one row cannot be counted against the next.
    Diagnostics expected;
    if (c.divisionByZero) expected = {{13, 17}};
    EXPECT_EQ(TakeDiagnostics(), expected) << int(c.kind) << " " << c.left << " " << c.right;
  }
}

TEST_F(ExprFixture, UnaryOperators) {
  // Negation wraps like the binary operators: 8000H has no positive counterpart in 16 bits and
  // stays 8000H.
  const std::tuple<uint8_t, uint16_t, uint16_t> cases[] = {
      {tk::Plus, 0x8001, 0x8001}, {tk::Minus, 2, 0xFFFE}, {tk::Minus, 0x8000, 0x8000},
      {tk::Minus, 0, 0},          {tk::Not, 0, 0xFFFF},   {tk::Not, 0x0F0F, 0xF0F0},
  };
  for (auto [kind, operand, result] : cases) {
    EXPECT_EQ(ApplyUnary(kind, operand), result) << int(kind) << " " << operand;
  }
}

// The diagnostics are pairs of code and column in the order raised. endKind is the token that must
// be current after the parse, which shows where the parser stopped: at the line end unless the row
// says otherwise.
struct SourceCase {
  const char* text;
  int16_t value;
  Diagnostics diagnostics;
  uint8_t endKind = tk::EndOfLine;
};

TEST_F(ExprFixture, ParsesPrecedenceAssociativityAndFaults) {
  // AND binds like the multiplying operators and OR like the adding ones, from left to right: "2
  // OR 1+1" is (2 OR 1)+1 = 4, and "4+2&3" is 4+(2&3) = 6. An operator without its right operand
  // raises nothing. "3+1*" is worked as 3 1 * +, so the star takes 3 and 1, the plus finds a
  // single value and leaves it, and the result is 3. A stray token is reported once, and the rest
  // is skipped up to a comma or the line end.
  const SourceCase cases[] = {
      {"2*3+4", 10, {}},
      {"2+3*4", 14, {}},
      {"8/2*2", 8, {}},
      {"6-2-1", 3, {}},
      {"1+2 AND 3", 3, {}},
      {"1 AND 2+3", 3, {}},
      {"2 OR 1+1", 4, {}},
      {"4+2&3", 6, {}},
      {"1&3|4^1", 4, {}},
      {"1 << 4 >> 2", 4, {}},
      {"100/10 MOD 3", 1, {}},
      {"-2*3", -6, {}},
      {"- 1 SHL 2", -4, {}},
      {"--5", 5, {}},
      {"-(2+3)", -5, {}},
      {"NOT 0", -1, {}},
      {"~0 AND 0FH", 15, {}},
      {"5 NOT 1", -1, {}},
      {"7/-2", -3, {}},
      {"7 MOD -2", 1, {}},
      {"-7/2", -3, {}},
      {"-7 MOD 2", -1, {}},
      {"-32768/-1", -32768, {}},
      {"1 SHL 15", -32768, {}},
      {"1 SHL 16", 0, {}},
      {"0FFFFH SHR 4", 0x0FFF, {}},
      {"0FFFFH+2", 1, {}},
      {"5/0", 5, {{13, 2}}},
      {"5 MOD 0", 0, {{13, 3}}},
      {"(1+2)*3", 9, {}},
      {"((7))", 7, {}},
      {"(1+2", 3, {{11, 6}}},        // the reader stands past the line end
      {"1+2)", 3, {}, tk::RParen},
      {"1,2", 1, {}, tk::Comma},
      {"", 0, {}},
      {",", 0, {}, tk::Comma},
      {"1 2", 1, {{22, 3}}},
      {"1 2 3,4", 1, {{22, 3}}, tk::Comma},
      {"1+\"AB\"", 1, {{10, 6}}},
      {"1+)", 1, {{24, 3}}},
      {"1+=2", 1, {{24, 3}, {22, 4}}},
      {"(1+)", 1, {{24, 4}, {11, 6}}},
      {"1+", 1, {}},
      {"3+1*", 3, {}},
      {"-", 0, {}},
  };
  for (const SourceCase& c : cases) {
    ParsedExpression parsed = Parse(c.text);
    // The rows hold constants only, so each has its value at once, even after a fault, and must
    // leave no entry in the list.
    EXPECT_TRUE(parsed.evaluated) << c.text;
    EXPECT_EQ(parsed.value, c.value) << c.text;
    EXPECT_EQ(TakeDiagnostics(), c.diagnostics) << c.text;
    EXPECT_EQ(state->token.kind, c.endKind) << c.text;
    EXPECT_EQ(state->exprCount, 0) << c.text;
  }
}

TEST_F(ExprFixture, StarIsTheAddressOfTheStatement) {
  // A star is the statement address where an operand is expected and a multiplication after one.
  // In "* * *" the outer two are addresses, so the result is 1234H squared cut to 5A90H; in "* *"
  // the multiplication lacks its right side and the address stays as it is.
  state->passOne.lineAddress = 0x1234;
  const std::pair<const char*, uint16_t> cases[] = {
      {"*", 0x1234}, {"* + 2", 0x1236}, {"* *", 0x1234}, {"* * *", 0x5A90}, {"*-*", 0},
  };
  for (auto [text, value] : cases) {
    ParsedExpression parsed = Parse(text);
    EXPECT_TRUE(parsed.evaluated) << text;
    EXPECT_EQ(static_cast<uint16_t>(parsed.value), value) << text;
    EXPECT_EQ(TakeDiagnostics(), Diagnostics{}) << text;
  }
}

TEST_F(ExprFixture, KnownSymbolsAreEvaluatedAndLeaveTheListAsItWas) {
  KnownSymbol("SIX", 6);
  SymbolRecord* later = Symbol("LATER");
  // The list must hold a deferred expression first; otherwise the check below could not tell
  // removing the entries of SIX*7 from clearing the whole list.
  ASSERT_FALSE(Parse("LATER").evaluated);
  uint16_t count = state->exprCount;
  ParsedExpression parsed = Parse("SIX*7");
  EXPECT_TRUE(parsed.evaluated);
  EXPECT_EQ(parsed.value, 42);
  EXPECT_EQ(state->exprCount, count);
  EXPECT_EQ(later->kind, tk::UserSymbol);
  // Stands for a definition that comes after the reference. Pass two must still find the
  // expression of LATER whole and in first place.
  later->valueKnown = true;
  later->value = 5;
  StartPassTwo();
  EXPECT_EQ(EvaluateNext(*state), 5);
}

TEST_F(ExprFixture, ManyKnownExpressionsNeverSpill) {
  KnownSymbol("K", 2);
  std::string line;
  // If each of these expressions left its entries behind, the list would pass 1023 entries long
  // before the end. The spill flag therefore shows that the entries are taken back every time.
  for (int i = 0; i < 2000; ++i) line += "K*(1+2),";
  StartSource(line);
  for (int i = 0; i < 2000; ++i) {
    ParsedExpression parsed = ParseExpression(*state);
    ASSERT_TRUE(parsed.evaluated) << i;
    ASSERT_EQ(parsed.value, 6) << i;
    ASSERT_EQ(state->token.kind, tk::Comma) << i;
    // The parser stops on the comma, so the test steps over it to reach the next expression.
    NextToken(*state);
  }
  EXPECT_EQ(state->exprCount, 0);
  EXPECT_FALSE(state->exprSpilled);
  // Finishing and deleting must also work for a list that never needed a file.
  FinishExprList(*state);
  DeleteExprFile(*state);
  EXPECT_FALSE(IsOpen(state->exprFile));
}

TEST_F(ExprFixture, ForwardReferencesAreEvaluatedInPassTwoInOrder) {
  KnownSymbol("BASE", 0x100);
  ParsedExpression first = Parse("FWD+1");
  EXPECT_FALSE(first.evaluated);
  SymbolRecord* fwd = Symbol("FWD");
  EXPECT_EQ(fwd->kind, tk::UserSymbol);
  // After a deferred parse, exprIndex points at the start entry of that expression.
  EXPECT_EQ(state->exprBuffer[state->exprIndex].kind, tk::ExprStart);
  EXPECT_EQ(state->token.kind, tk::EndOfLine);

  // Evaluated at once, so it leaves nothing for pass two: four parses give three values below.
  EXPECT_TRUE(Parse("BASE+1").evaluated);
  EXPECT_FALSE(Parse("BASE*FWD / 0").evaluated);   // the division fault waits for pass two
  EXPECT_FALSE(Parse("NEVER - 1").evaluated);
  EXPECT_EQ(TakeDiagnostics(), Diagnostics{});

  // The definition arrives between the passes, through the same record the parser entered for FWD.
  fwd->valueKnown = true;
  fwd->value = 3;
  StartPassTwo();
  EXPECT_EQ(EvaluateNext(*state), 4);
  // 100H times 3 is 300H, and the division by zero then returns its left operand unchanged, with
  // code 13 at the column of the slash.
  EXPECT_EQ(EvaluateNext(*state), 0x300);
  EXPECT_EQ(TakeDiagnostics(), (Diagnostics{{13, 10}}));
  // NEVER gets no value, so it counts as 0 and the result is -1, with code 40 at the column of the
  // name.
  EXPECT_EQ(EvaluateNext(*state), -1);
  EXPECT_EQ(TakeDiagnostics(), (Diagnostics{{40, 1}}));
  EXPECT_FALSE(state->exprSpilled);
}

TEST_F(ExprFixture, AssignmentsGiveEquatesTheirValueInPassTwo) {
  SymbolRecord* x = Symbol("X");
  SymbolRecord* y = Symbol("Y");
  EXPECT_FALSE(Parse("X*2").evaluated);            // stands before the equate
  EXPECT_FALSE(Parse("Y+1").evaluated);
  // The assignment joins the newest expression, Y+1. Evaluating that expression in pass two
  // therefore also stores its value in X.
  AppendAssignment(*state, Sym(x, 1));
  EXPECT_FALSE(Parse("X").evaluated);              // stands after it
  y->valueKnown = true;
  y->value = 0x41;
  StartPassTwo();
  // X has no value until the assignment is reached, so this earlier use gives 0 and code 40. Order
  // in the list decides, not the fact that X is set somewhere.
  EXPECT_EQ(EvaluateNext(*state), 0);
  EXPECT_EQ(TakeDiagnostics(), (Diagnostics{{40, 1}}));
  // This single call returns 41H + 1 and sets X to 42H, which the next expression reads without a
  // diagnostic.
  EXPECT_EQ(EvaluateNext(*state), 0x42);
  EXPECT_TRUE(x->valueKnown);
  EXPECT_EQ(x->value, 0x42);
  EXPECT_EQ(EvaluateNext(*state), 0x42);
  EXPECT_EQ(TakeDiagnostics(), Diagnostics{});
}

TEST_F(ExprFixture, DropLastExpressionRemovesOnlyTheNewest) {
  EXPECT_FALSE(Parse("A1").evaluated);
  // The count before the second expression is the exact state that dropping must restore,
  // including the first expression's entries.
  uint16_t count = state->exprCount;
  EXPECT_FALSE(Parse("A2+A1").evaluated);
  DropLastExpression(*state);
  EXPECT_EQ(state->exprCount, count);
  KnownSymbol("A1", 9);
  StartPassTwo();
  EXPECT_EQ(EvaluateNext(*state), 9);
}

// The 64th value pushed replaces the top one and raises 3 at its column, once per expression.
TEST_F(ExprFixture, StackHoldsSixtyThreeValuesAndMissingOperandsChangeNothing) {
  std::vector<Token> entries;
  // Fills the stack to its limit of 63 values.
  for (int i = 1; i <= 63; ++i) entries.push_back(Num(static_cast<uint16_t>(i)));
  for (uint8_t column : {7, 8, 9}) {
    Token operand = Num(64);
    operand.column = column;
    entries.push_back(operand);
  }
  // The 63 values need 62 additions. The eight left over find a single value and must leave it
  // alone.
  for (int i = 1; i <= 70; ++i) entries.push_back(Op(tk::Add));
  AppendExpression(entries);                       // 1..62 and 64: the 64s replaced 63
  AppendExpression(std::vector<Token>(63, Num(1)));  // a full stack, no more
  // An operator on an empty stack has nothing to work on, and the expression gives 0.
  AppendExpression({Op(tk::Minus)});
  // The star finds one value and changes nothing; NOT then turns 5 into its complement, -6.
  AppendExpression({Num(5), Op(tk::Star), Op(tk::Not)});
  // A parenthesis is no operator in a stored expression. It raises 25 at its own column and the
  // value stays 5.
  AppendExpression({Num(5), Op(tk::LParen, 9)});
  StartPassTwo();
  // 1 to 62 add up to 1953, and 64 stands where 63 was. Only the first of the three surplus
  // values, at column 7, is reported.
  EXPECT_EQ(EvaluateNext(*state), 1953 + 64);
  EXPECT_EQ(TakeDiagnostics(), (Diagnostics{{3, 7}}));
  EXPECT_EQ(EvaluateNext(*state), 1);
  EXPECT_EQ(TakeDiagnostics(), Diagnostics{});
  EXPECT_EQ(EvaluateNext(*state), 0);
  EXPECT_EQ(EvaluateNext(*state), ~5);
  EXPECT_EQ(TakeDiagnostics(), Diagnostics{});
  EXPECT_EQ(EvaluateNext(*state), 5);
  EXPECT_EQ(TakeDiagnostics(), (Diagnostics{{25, 9}}));
}

TEST_F(ExprFixture, RequestBeyondAnUnspilledListLosesSyncOnce) {
  AppendExpression({Sym(Symbol("LATE"))});
  KnownSymbol("LATE", 77);
  StartPassTwo();
  std::string console;
  ConsoleCapture(&console);
  EXPECT_EQ(EvaluateNext(*state), 77);
  // The list held one expression, so this request goes past its end: it gives 0, the console
  // message and code 21. The request after it gives 0 again but must stay silent.
  EXPECT_EQ(EvaluateNext(*state), 0);
  EXPECT_EQ(EvaluateNext(*state), 0);
  // Output still held back has to reach the string before the capture ends.
  ConsoleFlush();
  ConsoleCapture(nullptr);
  EXPECT_EQ(console, "expression intermediate file loss of sync--asm failure\n");
  EXPECT_EQ(TakeDiagnostics(), (Diagnostics{{21, 0}}));
}

TEST_F(ExprFixture, ABlockHoldsExactly1023Entries) {
  std::vector<Token> body(1021, Num(1));
  AppendExpression(body);                          // start + 1021 entries
  // An expression without entries is just its start, which brings the block to exactly 1023.
  AppendExpression({});                            // entry 1023
  EXPECT_EQ(state->exprCount, 1023);
  EXPECT_FALSE(state->exprSpilled);
  // The full block goes to the file, and the expression still open moves to the front of the new
  // block. It was only a start entry, so the start is now at index 0 and the count is 2 with this
  // number.
  AppendEntry(*state, Num(2));                     // the 1024th spills
  EXPECT_TRUE(state->exprSpilled);
  EXPECT_EQ(FileSizeOf(state->exprFile), 8192);
  // Checked only on hosts whose spill files have no name. This test writes no source text, so a
  // visible spill file would be the only thing in the folder.
  if (Host().namelessSpillFiles) {
    EXPECT_TRUE(fs::is_empty(scratch));  // a spill file without a name
  }
  EXPECT_EQ(state->exprIndex, 0);
  EXPECT_EQ(state->exprCount, 2);
}

// Thousands of deferred expressions of varying length, so that many of them are carried
// from a nearly full block into the next.
TEST_F(ExprFixture, SpilledListIsReadBackInOrderAcrossBlocks) {
  SymbolRecord* late = Symbol("LATE");
  std::vector<int16_t> expected;
  for (int i = 0; i < 3000; ++i) {
    // Expressions take from 4 to 16 entries with their start, so the block boundaries fall at
    // different places inside them. All 3000 together need about 30,000 entries, many blocks'
    // worth.
    int operands = 1 + i % 7;
    std::vector<Token> entries = {Sym(late)};
    for (int k = 0; k < operands; ++k) {
      entries.push_back(Num(static_cast<uint16_t>(i + k)));
      entries.push_back(Op(tk::Add));
    }
    AppendExpression(entries);
    // Works out the same sum apart from the list: for i = 1 there are two operands, giving 1000 +
    // 1 + 2 = 1003. The largest sums stay below 32,767, so the cast loses nothing.
    int sum = 1000;
    for (int k = 0; k < operands; ++k) sum += i + k;
    expected.push_back(static_cast<int16_t>(sum));
  }
  late->valueKnown = true;
  late->value = 1000;
  EXPECT_TRUE(state->exprSpilled);
  StartPassTwo();
  // Finishing also writes the last, partly filled block at full size, so the file is a whole
  // number of blocks.
  EXPECT_EQ(FileSizeOf(state->exprFile) % 8192, 0);
  EXPECT_GE(FileSizeOf(state->exprFile), 5 * 8192);
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(EvaluateNext(*state), expected[i]) << i;
  }
  EXPECT_EQ(TakeDiagnostics(), Diagnostics{});
  // The end of a spilled list is noticed just as that of an unspilled one: zeros, and code 21 only
  // once.
  EXPECT_EQ(EvaluateNext(*state), 0);
  EXPECT_EQ(EvaluateNext(*state), 0);
  EXPECT_EQ(TakeDiagnostics(), (Diagnostics{{21, 0}}));
  DeleteExprFile(*state);
  EXPECT_FALSE(IsOpen(state->exprFile));
}

TEST_F(ExprFixture, ParsedExpressionCarriedIntoTheNextBlockKeepsItsAssignment) {
  SymbolRecord* x = Symbol("X");
  // The one and its unary plus are followed by pairs of a zero and an addition, so the value stays
  // 1. Adding after each operand keeps the stack at two values at most while the list grows to the
  // length needed.
  std::vector<Token> ones = {Num(1), Op(tk::Plus)};    // 1+1+...+1, within the stack
  while (ones.size() < 1018) {
    ones.push_back(Num(0));
    ones.push_back(Op(tk::Add));
  }
  AppendExpression(ones);                              // 1019 entries used
  // 1 + LATE * 2 + 3 needs 8 entries with its start: it crosses the block boundary.
  EXPECT_FALSE(Parse("1+LATE*2+3").evaluated);
  // With 1019 entries used, the eight of the parsed expression pass 1023, so it was carried over
  // whole. The assignment has to find it at its new place, index 0.
  AppendAssignment(*state, Sym(x, 1));
  EXPECT_TRUE(state->exprSpilled);
  EXPECT_EQ(state->exprIndex, 0);
  EXPECT_FALSE(Parse("X").evaluated);
  KnownSymbol("LATE", 10);
  StartPassTwo();
  EXPECT_EQ(EvaluateNext(*state), 1);
  // 1 + 10 * 2 + 3 is 24. The next expression reads the same 24 through X, which shows that the
  // assignment moved along.
  EXPECT_EQ(EvaluateNext(*state), 24);
  EXPECT_EQ(EvaluateNext(*state), 24);
  EXPECT_EQ(TakeDiagnostics(), Diagnostics{});
}

TEST_F(ExprFixture, OverlongExpressionIsReportedOnceAndTheListStaysUsable) {
  // 750 ones with 749 additions and the start make 1500 entries, more than a whole block can hold.
  // Carrying this expression into an empty block cannot help.
  std::vector<Token> entries = {Num(1)};            // 1+1+...+1 with 750 ones
  for (int i = 1; i < 750; ++i) {
    entries.push_back(Num(1));
    entries.push_back(Op(tk::Add, 5));
  }
  AppendExpression(entries);
  EXPECT_EQ(TakeDiagnostics(), (Diagnostics{{3, 5}}));
  // What did not fit must be dropped and not written past the block.
  EXPECT_LE(state->exprCount, 1023);
  AppendExpression({Sym(Symbol("LATE")), Num(2), Op(tk::Star)});
  KnownSymbol("LATE", 21);
  StartPassTwo();
  // 511 ones with their 510 additions take 1021 entries, which fit in a block beside the start.
  EXPECT_EQ(EvaluateNext(*state), 511);             // the part that fits: 511 ones
  // The expression stored after the overlong one must start in the right place: 21 * 2 is 42.
  EXPECT_EQ(EvaluateNext(*state), 42);
  EXPECT_EQ(TakeDiagnostics(), Diagnostics{});
}

TEST_F(ExprFixture, DeepNestingIsRefusedWithoutCrashing) {
  // No parenthesis is closed, yet only the depth fault, code 3, may be reported. A
  // missing-parenthesis fault for each level would flood the queue.
  ParsedExpression parsed = Parse(std::string(100000, '(') + "1");
  EXPECT_TRUE(parsed.evaluated);
  Diagnostics seen = TakeDiagnostics();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, 3);
  EXPECT_EQ(state->token.kind, tk::EndOfLine);
  // Signs nest as parentheses do, so a long run of them must meet a limit too. The parse still
  // counts as evaluated and raises one diagnostic.
  EXPECT_TRUE(Parse(std::string(300, '-') + "1").evaluated);
  EXPECT_EQ(TakeDiagnostics().size(), 1u);
}

}  // namespace
