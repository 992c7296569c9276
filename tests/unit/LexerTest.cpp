// The lexer over in-memory sources: constants, strings, identifiers, operators, comments,
// line ends, the end of the source and the columns of tokens and diagnostics.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/channels/SourceReader.h"
#include "core/lex/Lexer.h"
#include "core/lex/SymbolTable.h"
#include "core/state/AssemblyState.h"

namespace {

// Lays the name over eight blanks without a terminating zero, so shorter names stay blank-padded;
// a name may have at most 8 characters. The value is split low byte first: 7 gives the bytes 7 and
// 0.
SeedEntry Row(const char* name, uint8_t kind, uint16_t value, bool redefinable = false) {
  SeedEntry row{8, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, kind, redefinable, 2,
                static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8), 1};
  std::memcpy(row.name, name, std::strlen(name));
  return row;
}

// AND carries the same kind as the character &. A name that is missing here scans as kind 66, a
// new symbol.
const SeedEntry kSeeds[] = {
    Row("LD", 67, 0), Row("A", 68, 7), Row(".ORG", 2, 0), Row("AND", 32, 0, true),
    Row("SHL", 38, 0, true),
};

const CpuBackend kTestBackend = {
    "test", "TST", kSeeds, static_cast<int>(std::size(kSeeds)),
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
    {9, 10, 11, 12, 13, 14}, nullptr, nullptr,
};

// A pass-one state reading `text` from the source buffer, positioned on its first character.
struct Lex {
  // Declared before the state that is created from it, so it is destroyed after the state.
  Options options;
  std::unique_ptr<AssemblyState> state;

  explicit Lex(const std::string& text) {
    state = CreateAssemblyState(options, kTestBackend);
    SeedSymbols(*state);
    std::memcpy(state->sourceBuffer, text.data(), text.size());
    state->sourcePos = 0;
    // Index of the last character, not one past it: "AB" gives 1 and an empty source gives -1.
    state->sourceEnd = static_cast<int32_t>(text.size()) - 1;
    state->sourceAtEof = true;
    state->inPassOne = true;
    // Scanning starts from a character already read. The column is zeroed only afterwards, so that
    // this first read does not count.
    NextChar(*state);
    state->column = 0;
  }
};

// The name has no terminating zero, so its length is passed. For a name of blanks only, npos + 1
// wraps to 0 and gives an empty string.
std::string Trimmed(const char name[8]) {
  std::string text(name, 8);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

const char* KindName(uint8_t kind) {
  switch (kind) {
    case TokenKind::At: return "At";
    case TokenKind::Hash: return "Hash";
    case TokenKind::Mod: return "Mod";
    case TokenKind::Plus: return "Plus";
    case TokenKind::Minus: return "Minus";
    case TokenKind::And: return "And";
    case TokenKind::Or: return "Or";
    case TokenKind::Xor: return "Xor";
    case TokenKind::Star: return "Star";
    case TokenKind::Slash: return "Slash";
    case TokenKind::Shl: return "Shl";
    case TokenKind::Shr: return "Shr";
    case TokenKind::Not: return "Not";
    case TokenKind::RParen: return "RParen";
    case TokenKind::LParen: return "LParen";
    case TokenKind::EndOfLine: return "EOL";
    case TokenKind::EndOfFile: return "EOF";
    case TokenKind::LBracket: return "LBracket";
    case TokenKind::RBracket: return "RBracket";
    case TokenKind::Greater: return "Greater";
    case TokenKind::Less: return "Less";
    case TokenKind::Equals: return "Equals";
    case TokenKind::NotEqual: return "NotEqual";
    case TokenKind::LessEqual: return "LessEqual";
    case TokenKind::GreaterEqual: return "GreaterEqual";
    case TokenKind::Comma: return "Comma";
    case TokenKind::Blank: return "_";
    default: return "?";
  }
}

// Numbers as #value, strings quoted with control bytes as \xNN, labels as NAME:, looked-up
// identifiers as NAME/kind, everything else by kind name.
std::string Describe(const Token& token) {
  // Tested before the kind because a seeded word can carry an operator's kind: AND must appear as
  // AND/32, while & has no symbol and appears as And.
  if (token.symbol != nullptr) {
    return Trimmed(token.name) + std::string("/") + std::to_string(token.kind);
  }
  switch (token.kind) {
    case TokenKind::Number: return std::string("#").append(std::to_string(token.value));
    case TokenKind::LabelColon: return Trimmed(token.name) + ":";
    case TokenKind::String: {
      std::string text = "\"";
      for (char ch : TokenText(token)) {
        // Where char is signed, byte 0x80 would otherwise be passed as -128 and format as
        // FFFFFF80.
        auto byte = static_cast<unsigned char>(ch);
        if (byte < 32 || byte >= 127) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
          text += escaped;
        } else {
          text += ch;
        }
      }
      // A string token's value repeats its length, so a difference is written into the text and
      // makes the comparison fail.
      if (token.value != token.textLength) text += std::string("(length ") + std::to_string(token.value) + ")";
      return text + "\"";
    }
    default: return KindName(token.kind);
  }
}

// Every token up to the first end of file (Blank tokens included), then the queued
// diagnostics as !code@column.
std::string ScanAll(const std::string& source) {
  Lex lex(source);
  AssemblyState& state = *lex.state;
  std::string seen;
  // The bound makes a lexer that keeps returning tokens without an end of file fail the comparison
  // instead of looping on.
  for (int guard = 0; guard < 1000; ++guard) {
    ScanToken(state);
    if (!seen.empty()) seen += ' ';
    seen += Describe(state.token);
    if (state.token.kind == TokenKind::EndOfFile) break;
  }
  for (int i = 1; i <= state.errorCount; ++i) {
    seen += std::string(" !") + std::to_string(state.errorQueue[i].code) + "@" +
            std::to_string(state.errorQueue[i].column);
  }
  return seen;
}

struct LexCase {
  std::string source;
  std::string expected;
};

void RunCases(const std::vector<LexCase>& cases) {
  for (const LexCase& c : cases) EXPECT_EQ(ScanAll(c.source), c.expected) << "source: " << c.source;
}

// The whole run of hex digits is taken before the radix is settled, so a final H wins over the B
// or D before it: 1BH is 27. Without a suffix a leading 0 means octal. Counting stops at the first
// digit the radix lacks, but the run is still consumed: 019 gives 1, and 12AB, binary by its B,
// gives 1. Values wrap at 65536, so 70000 gives 4464.
TEST(Lexer, DigitLedNumbers) {
  RunCases({
      {"0FFH", "#255 EOF"},
      {"0ffh", "#255 EOF"},
      {"FFH", "FFH/66 EOF"},
      {"0AH 0BH 0DH", "#10 _ #11 _ #13 EOF"},
      {"1BH 1bh 12DH", "#27 _ #27 _ #301 EOF"},
      {"101B 101b 12D 12d", "#5 _ #5 _ #12 _ #12 EOF"},
      {"17O 17o 17Q 17q", "#15 _ #15 _ #15 _ #15 EOF"},
      {"017 17 0", "#15 _ #17 _ #0 EOF"},
      {"019 08 12E4 12AB 1B2", "#1 _ #0 _ #12 _ #1 _ #1 EOF"},
      {"0b101 0bh", "#0 _ #11 EOF"},
      {"65536 70000 65535", "#0 _ #4464 _ #65535 EOF"},
      {"12345678901234567890D 1010101010101010101B 0FFFFFH", "#2770 _ #21845 _ #65535 EOF"},
      {"12+3", "#12 Plus #3 EOF"},
      {"10H,5", "#16 Comma #5 EOF"},
      {"9ZZ", "#9 ZZ/66 EOF"},
  });
}

// The prefix fixes the radix, so a digit outside it starts the next token: B'1012 is 5, then 2. A
// prefix without digits is 0 and queues no diagnostic. $12345 keeps its low 16 bits, hex 2345 or
// 9029.
TEST(Lexer, PrefixedNumbers) {
  RunCases({
      {"0x1f 0X1F $1F H'1F X'1f h'1F x'1F", "#31 _ #31 _ #31 _ #31 _ #31 _ #31 _ #31 EOF"},
      {"B'101 b'101 D'99 Q'17 O'17 q'17 o'17", "#5 _ #5 _ #99 _ #15 _ #15 _ #15 _ #15 EOF"},
      {"$ 0x B' H'", "#0 _ #0 _ #0 _ #0 EOF"},
      {"B'1012", "#5 #2 EOF"},
      {"$fFg", "#255 G/66 EOF"},
      {"$12345", "#9029 EOF"},
      {"H'1F'A'", "#31 #65 EOF"},
      {"BC DE HL XY O1 Q", "BC/66 _ DE/66 _ HL/66 _ XY/66 _ O1/66 _ Q/66 EOF"},
  });
}

// The value is the first character or escape, cut to 8 bits: \777 is 511 and gives 255. An octal
// escape takes up to three digits, so \1234 is octal 123, or 83; the surplus 4 is skipped up to
// the closing quote and reported as 28.
TEST(Lexer, CharacterConstants) {
  RunCases({
      {"'A'", "#65 EOF"},
      {"'\\x41' '\\101' '\\o' '\\O'", "#65 _ #65 _ #0 _ #0 EOF"},
      {"''' '\\''", "#39 _ #39 EOF"},
      {"'\\t' '\\b' '\\r' '\\f' '\\n' '\\\\' '\\\"'", "#9 _ #8 _ #13 _ #12 _ #10 _ #92 _ #34 EOF"},
      {"'\\777' '\\7' '\\x4' '\\x'", "#255 _ #7 _ #4 _ #0 EOF"},
      {"'\\q'", "#0 EOF !15@2 !28@4"},
      {"'AB'", "#65 EOF !28@4"},
      {"'\\1234'", "#83 EOF !28@7"},
      {"'AB\r\nX", "#65 EOL X/66 EOF !28@3"},
      // A constant left open at the end of a line keeps the line end and the next line.
      {"'\nX", "#0 EOL X/66 EOF !28@1"},
      {"'", "#0 EOF !28@1"},
  });
}

// An unknown escape leaves a zero byte and keeps the character after the backslash, so a\qb
// becomes four bytes. Line ends inside a string do not restart the column: the open string is
// reported at 7, its quote plus six characters.
TEST(Lexer, Strings) {
  const std::string max(254, 'x');
  RunCases({
      {"\"abc\"", "\"abc\" EOF"},
      {"\"\"", "\"\" EOF"},
      {"\"a\\qb\"", "\"a\\x00qb\" EOF !15@3"},
      {"\"\\x41\\101\\n\\\"\\'\"", "\"AA\\x0A\"'\" EOF"},
      {"\"ab\r\ncd\" X", "\"ab\\x0D\\x0Acd\" _ X/66 EOF"},
      {"\"" + max + "\"", "\"" + max + "\" EOF"},
      // The 255th character and the closing quote are scanned as tokens of their own; the
      // quote opens a new string that the following quote closes.
      {"\"" + max + "y\"\"", "\"" + max + "\" Y/66 \"\" EOF !9@255"},
      // An open string stops at the end of the source instead of filling up with it.
      {"\"ab\r\ncd", "\"ab\\x0D\\x0Acd\" EOF !9@7"},
  });
}

// Names are folded to upper case and cut to 8 characters. A colon makes a label only directly
// behind the name; after a blank or a number it is an unrecognised character and queues 30.
TEST(Lexer, Identifiers) {
  RunCases({
      {"ABCDEFGHIJ abcdefgh", "ABCDEFGH/66 _ ABCDEFGH/66 EOF"},
      {"_a.b1 .org .ORG ld A", "_A.B1/66 _ .ORG/2 _ .ORG/2 _ LD/67 _ A/68 EOF"},
      {"LOOP: LOOP :", "LOOP: _ LOOP/66 _ _ EOF !30@11"},
      {"B: h'1:", "B: _ #1 _ EOF !30@6"},
      {"and AND shl", "AND/32 _ AND/32 _ SHL/38 EOF"},
  });
}

// The longer operator is taken first, from the left: >>> is Shr, then Greater. A lone ! yields a
// Blank that also swallows the blanks behind it, so "!! =" gives two Blanks, not three.
TEST(Lexer, Operators) {
  RunCases({
      {",][)(+-/*@=#", "Comma RBracket LBracket RParen LParen Plus Minus Slash Star At Equals Hash EOF"},
      {"~|&^%", "Not Or And Xor Mod EOF"},
      {"<< >> < < <= > >>>", "Shl _ Shr _ Less _ Less _ LessEqual _ Greater _ Shr Greater EOF"},
      // The comparisons: = and == alike, <> and != alike; <<= is a shift and an =.
      {"= == <> != >= <=> <<= =>", "Equals _ Equals _ NotEqual _ NotEqual _ GreaterEqual _ "
                                   "LessEqual Greater _ Shl Equals _ Equals Greater EOF"},
      {"===", "Equals Equals EOF"},
      {"!! =", "_ _ Equals EOF !30@0 !30@1"},
  });
}

// A comment runs over tabs and bytes from 0x80 up but stops at the control byte 1, which is then
// scanned by itself. The literal is split there because \x would take the b as another hex digit.
TEST(Lexer, CommentsBlanksAndUnrecognisedCharacters) {
  RunCases({
      {"; only a comment\r\n", "_ EOL EOF"},
      {"LD ; tail \x80\xFF\t!\r\nA", "LD/67 _ _ EOL A/68 EOF"},
      {"; a\x01" "b", "_ _ B/66 EOF !30@0"},
      {" \t \tA", "_ A/68 EOF"},
      {"!  \tA", "_ A/68 EOF !30@0"},
      {"? \\ ` { } \x7F \x80 \xFF \x01", "_ _ _ _ _ _ _ _ _ EOF !30@0 !30@2 !30@4 !30@6 !30@8 !30@10 !30@12 !30@14 !30@16"},
  });
}

// The rows follow one rule: CR, LF or form feed starts a line end, which then takes in one LF and
// after it one form feed. So LF LF is one line end, while CR, form feed, LF is two, the LF coming
// too late for the first.
TEST(Lexer, LineEnds) {
  RunCases({
      {"A\r\nB", "A/68 EOL B/66 EOF"},
      {"A\nB", "A/68 EOL B/66 EOF"},
      {"A\n\nB", "A/68 EOL B/66 EOF"},
      {"A\n\n\nB", "A/68 EOL EOL B/66 EOF"},
      {"A\r\rB", "A/68 EOL EOL B/66 EOF"},
      {"A\r\n\fB", "A/68 EOL B/66 EOF"},
      {"A\f\nB", "A/68 EOL B/66 EOF"},
      {"A\n\f\fB", "A/68 EOL EOL B/66 EOF"},
      {"A\r\f\nB", "A/68 EOL EOL B/66 EOF"},
      {"", "EOF"},
  });
}

TEST(Lexer, EndOfFileCharacterEndsTheSourceAndIsNotConsumed) {
  Lex lex("A\x1a" "B");
  AssemblyState& state = *lex.state;
  NextToken(state);
  for (int i = 0; i < 3; ++i) {
    // Planting a column shows two effects: the token is placed at 40 + 1, and the scan then sets
    // the running column to 1.
    state.column = 40;
    NextToken(state);
    EXPECT_EQ(state.token.kind, TokenKind::EndOfFile);
    EXPECT_EQ(state.token.column, 41);
    EXPECT_TRUE(state.sourceEnded);
    EXPECT_EQ(state.column, 1);
    EXPECT_EQ(state.currentChar, kEndOfFileChar);
  }
}

TEST(Lexer, NextTokenSkipsBlanksCommentsAndBadCharacters) {
  Lex lex("  ! ; note\r\n");
  NextToken(*lex.state);
  EXPECT_EQ(lex.state->token.kind, TokenKind::EndOfLine);
}

TEST(Lexer, TokenColumnsAndTheColumnAfterAComment) {
  Lex lex("LOOP: LD A,(X+5) ;c\r\n; c\r\n");
  AssemblyState& state = *lex.state;
  // The last value is the line end's. It stands 20th in the line, behind the two characters of ;c,
  // but the comment moves the count back and the token reports 16.
  const int expected[] = {1, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 16};
  for (int column : expected) {
    ScanToken(state);
    EXPECT_EQ(state.token.column, column) << Describe(state.token);
  }
  EXPECT_EQ(state.token.kind, TokenKind::EndOfLine);
  state.column = 0;   // pass one's end-of-line step
  // The first scan returns the comment's Blank, the second the line end.
  ScanToken(state);
  ScanToken(state);
  EXPECT_EQ(state.token.kind, TokenKind::EndOfLine);
  EXPECT_EQ(state.token.column, 1);
}

// The first NextToken leaves FOO in the name and the second shows what the operator does to it.
// Length does not decide: = and < keep the name, while &, ~ and % empty it as the two-character
// operators do. The word and is an identifier, so it writes its own name.
TEST(Lexer, NameIsKeptByPlainOperatorsAndEmptiedByOperatorCharacters) {
  struct Case {
    std::string source;
    uint8_t kind;
    std::string name;
  };
  const Case cases[] = {
      {"FOO +", TokenKind::Plus, "FOO     "}, {"FOO 5", TokenKind::Number, "FOO     "},
      {"FOO <", TokenKind::Less, "FOO     "}, {"FOO &", TokenKind::And, ""},
      {"FOO ~", TokenKind::Not, ""},          {"FOO <<", TokenKind::Shl, ""},
      {"FOO >>", TokenKind::Shr, ""},         {"FOO and", TokenKind::And, "AND     "},
      {"FOO %", TokenKind::Mod, ""},          {"FOO =", TokenKind::Equals, "FOO     "},
      {"FOO ==", TokenKind::Equals, ""},      {"FOO <>", TokenKind::NotEqual, ""},
      {"FOO !=", TokenKind::NotEqual, ""},    {"FOO <=", TokenKind::LessEqual, ""},
      {"FOO >=", TokenKind::GreaterEqual, ""},
  };
  for (const Case& c : cases) {
    Lex lex(c.source);
    NextToken(*lex.state);
    NextToken(*lex.state);
    EXPECT_EQ(lex.state->token.kind, c.kind) << c.source;
    EXPECT_EQ(TokenName(lex.state->token), c.name) << c.source;
  }
}

// The l shows that the text keeps the case as typed. The ! and the blank behind it form one token
// with empty text, so eight tokens result.
TEST(Lexer, TextIsTheStartingCharacterExceptForStringsAndBadCharacters) {
  Lex lex("ld 0FFH ! \"hi\" ,");
  AssemblyState& state = *lex.state;
  const char* expected[] = {"l", " ", "0", " ", "", "hi", " ", ","};
  for (const char* text : expected) {
    ScanToken(state);
    EXPECT_EQ(TokenText(state.token), text);
  }
}

TEST(Lexer, LabelIsNotLookedUpAndIdentifierIsCreatedOnce) {
  Lex lex("LOOP: NEWNAME newname");
  AssemblyState& state = *lex.state;
  // Base for the later counts: the label must not change it, and NEWNAME and newname, folded to
  // one name, together add one.
  uint32_t seeded = state.symbolPool.count;
  NextToken(state);
  EXPECT_EQ(state.token.kind, TokenKind::LabelColon);
  EXPECT_EQ(state.token.symbol, nullptr);
  EXPECT_EQ(state.symbolPool.count, seeded);
  NextToken(state);
  SymbolRecord* first = state.token.symbol;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(state.token.kind, TokenKind::NewSymbol);
  NextToken(state);
  EXPECT_EQ(state.token.symbol, first);
  EXPECT_EQ(state.symbolPool.count, seeded + 1);
  // The end of file must clear the symbol left by the identifier before it.
  NextToken(state);
  EXPECT_EQ(state.token.symbol, nullptr);
}

}  // namespace
