// The 8085 back-end: its predefined rows, pass-one forms that write nothing or defer their
// operand, the pass-two completion of its three record types, and the deferred data
// records cross85 numbers apart from crossz80.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "backends/i8085/I8085Backend.h"
#include "backends/z80/Z80Backend.h"
#include "core/channels/CodeStream.h"
#include "core/channels/ExpressionList.h"
#include "core/engine/PassOne.h"
#include "core/lex/Lexer.h"
#include "core/lex/SymbolTable.h"
#include "core/state/AssemblyState.h"
#include "platform/Console.h"
#include "tests/unit/TestSources.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The row indexes in this test are positions in the table, so a row inserted anywhere but at the
// end shifts these ranges and the offsets in the tests below. The value bytes are joined low byte
// first: row 132, .INCLUDE, must hold 1 and row 148, .ENDR, must hold 17.
TEST(I8085Seeds, RowsHaveTheFixedLayout) {
  ASSERT_EQ(kI8085Backend.seedCount, 149);
  for (int i = 0; i < kI8085Backend.seedCount; ++i) {
    const SeedEntry& row = kI8085Backend.seedTable[i];
    EXPECT_EQ(row.nameLength, 8) << i;
    EXPECT_EQ(row.unused, 2) << i;
    // Rows from 132 are the directives of one kind, told apart by their value.
    EXPECT_EQ(row.valueLow | row.valueHigh << 8, i >= 132 ? i - 131 : 0) << i;
    // Rows 93 to 104 name the undocumented instructions.
    EXPECT_EQ(row.machineLevel, i >= 93 && i < 105 ? kUndocumentedLevel : 1) << SeedRowName(row);
    // Rows 125 to 131 are the operator words AND, OR, NOT, XOR, MOD, SHL and SHR; no other row may
    // carry the flag.
    EXPECT_EQ(row.redefinable, i >= 125 && i < 132 ? 1 : 0) << SeedRowName(row);
  }
}

// The 80 mnemonics take kinds 67 to 146, so the registers can go on from 147. The strict
// comparison of neighbours rejects a duplicate name as well as a wrong order.
TEST(I8085Seeds, MnemonicsAreAlphabeticalWithConsecutiveKinds) {
  for (int i = 0; i < 80; ++i) {
    const SeedEntry& row = kI8085Backend.seedTable[i];
    EXPECT_EQ(row.kind, 67 + i) << SeedRowName(row);
    if (i > 0) {
      EXPECT_LT(SeedRowName(kI8085Backend.seedTable[i - 1]), SeedRowName(row));
    }
  }
  EXPECT_EQ(SeedRowName(kI8085Backend.seedTable[79]), "XTHL");
}

TEST(I8085Seeds, RegisterAndGenericRowsFollowTheTableOrder) {
  const char* names[] = {
      "A", "B", "C", "D", "E", "H", "L", "M", "BC", "DE", "HL", "SP", "PSW",
      "ARHL", "DSUB", "JK", "JNK", "JNX5", "JX5", "LDHI", "LDSI", "LHLX", "RDEL", "RSTV", "SHLX",
      "", ".NULL",
      ".OPDEF", ".ORG", ".EJECT", ".PAGE", ".SET", ".DB", ".DW", ".DRW", ".DS", ".RS",
      ".SEGMENT", ".CODE", ".COMMAND", ".EQU", ".CEQU", ".CSET", ".TITLE", ".END", "AND", "OR",
      "NOT", "XOR", "MOD", "SHL", "SHR", ".INCLUDE", ".INCBIN", ".IF", ".ELSEIF", ".ELSE",
      ".ENDIF", ".IFDEF", ".IFNDEF", ".MACRO", ".ENDM", ".LOCAL", ".EXITM", ".ASSERT",
      ".ERROR", ".REPT", ".IRP", ".ENDR"};
  // Stops the test on a length mismatch, so the loop cannot index beyond the table: 80 mnemonics
  // and 69 names make the 149 rows.
  ASSERT_EQ(80 + std::size(names), static_cast<size_t>(kI8085Backend.seedCount));
  for (size_t i = 0; i < std::size(names); ++i)
    EXPECT_EQ(SeedRowName(kI8085Backend.seedTable[80 + i]), names[i]) << i;
}

// A pair name shares the kind of its high register: BC is 148 like B, DE 150 like D, HL 152 like
// H. That is why MOV A,HL assembles to 7C, the code of MOV A,H, in the pass-one cases below. SP
// and PSW have kinds of their own.
TEST(I8085Seeds, RegisterNamesAndPairAliases) {
  const std::pair<const char*, int> registers[] = {
      {"A", 147}, {"B", 148}, {"C", 149}, {"D", 150}, {"E", 151}, {"H", 152}, {"L", 153},
      {"M", 154}, {"BC", 148}, {"DE", 150}, {"HL", 152}, {"SP", 155}, {"PSW", 156}};
  for (const auto& [name, kind] : registers) {
    const SeedEntry* row = FindSeedRow(kI8085Backend, name);
    ASSERT_NE(row, nullptr) << name;
    EXPECT_EQ(row->kind, kind) << name;
  }
}

TEST(I8085Seeds, DirectiveKindsAgreeWithTheirRows) {
  // In the order of the Directive enumeration.
  const char* names[kDirectiveCount] = {
      ".NULL", ".OPDEF", ".ORG", ".EJECT", ".PAGE", ".SET", ".DB", ".DW", ".DRW", ".DS",
      ".CSET", ".CEQU", ".RS", ".SEGMENT", ".CODE", ".COMMAND", ".EQU", ".END", ".TITLE"};
  // Marks the kinds already met. Each directive must have a kind below kDirectiveCount that no
  // other directive has, and the ASSERT_LT below keeps the index inside this array.
  bool seen[kDirectiveCount] = {};
  for (int d = 0; d < kDirectiveCount; ++d) {
    const SeedEntry* row = FindSeedRow(kI8085Backend, names[d]);
    ASSERT_NE(row, nullptr) << names[d];
    EXPECT_EQ(row->kind, kI8085Backend.directiveKind[d]) << names[d];
    ASSERT_LT(row->kind, kDirectiveCount);
    EXPECT_FALSE(seen[row->kind]) << names[d];
    seen[row->kind] = true;
  }
  // The row with the empty name must act as .NULL does, so both share one kind.
  const SeedEntry* blank = FindSeedRow(kI8085Backend, "");
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->kind, kI8085Backend.directiveKind[static_cast<int>(Directive::Null)]);
}

struct PassOneCase {
  const char* line;
  // The record bytes expected from the line: a literal is its count followed by the bytes, a
  // deferred operand is a type of 30 or above followed by the opcode.
  Bytes stream;
  // Bytes the location counter moves, which is not the length of the stream: JMP LATER writes two
  // stream bytes, 32 and C3, but reserves three bytes of object code.
  uint16_t advance;
  std::vector<int> codes;
};

// A diagnostic does not always suppress the code. A missing comma (19) still assembles the full
// instruction, and MOV M,M writes 76 along with its 17, while the other operands refused with 17
// write nothing and leave the location alone. A value out of range (36) is cut to fit: -257 is
// FEFF and keeps FF, RST 8 becomes RST 0 and RST -1 becomes RST 7. The byte operand -256 still
// passes without a diagnostic.
TEST(I8085PassOne, StreamRecordsLocationAndDiagnostics) {
  const PassOneCase cases[] = {
      {" MOV A,B", {1, 0x78}, 1, {}},
      {" MOV M,M", {1, 0x76}, 1, {17}},
      {" MOV A,HL", {1, 0x7C}, 1, {}},
      {" MOV A B", {1, 0x78}, 1, {19}},
      {" MOV SP,A", {}, 0, {17}},
      {" MOV A,PSW", {}, 0, {17}},
      {" MVI M,0FFH", {2, 0x36, 0xFF}, 2, {}},
      {" MVI A,-257", {2, 0x3E, 0xFF}, 2, {36}},
      {" MVI A,-256", {2, 0x3E, 0x00}, 2, {}},
      {" MVI A,LATER", {30, 0x3E}, 2, {}},
      {" MVI 5", {}, 0, {17}},
      {" ADI 256", {2, 0xC6, 0x00}, 2, {36}},
      {" OUT -1", {2, 0xD3, 0xFF}, 2, {}},
      {" CPI LATER", {30, 0xFE}, 2, {}},
      {" ADD", {}, 0, {17}},
      {" INR SP", {}, 0, {17}},
      {" DCR M", {1, 0x35}, 1, {}},
      {" JMP LATER", {32, 0xC3}, 3, {}},
      {" LDA 1234H", {3, 0x3A, 0x34, 0x12}, 3, {}},
      {" LXI HL,1234H", {3, 0x21, 0x34, 0x12}, 3, {}},
      {" LXI SP LATER", {32, 0x31}, 3, {19}},
      {" LXI PSW,0", {}, 0, {17}},
      {" LXI A,0", {}, 0, {17}},
      {" PUSH SP", {}, 0, {17}},
      {" POP PSW", {1, 0xF1}, 1, {}},
      {" STAX H", {}, 0, {17}},
      {" LDAX DE", {1, 0x1A}, 1, {}},
      {" DCX SP", {1, 0x3B}, 1, {}},
      {" RST 7", {1, 0xFF}, 1, {}},
      {" RST 8", {1, 0xC7}, 1, {36}},
      {" RST -1", {1, 0xFF}, 1, {36}},
      {" RST LATER", {36, 0xC7}, 1, {}},
      {" XTHL", {1, 0xE3}, 1, {}},
      // A register name in the operation field is an operation word that names nothing.
      {" B A,5", {3, 0, 0, 0}, 3, {20}},
  };
  for (const PassOneCase& c : cases) {
    // A fresh state for each case, so the location counter starts at 0 and can be compared with
    // the advance directly.
    PassOneLine line(c.line, kI8085Backend);
    EXPECT_EQ(line.Stream(), c.stream) << c.line;
    EXPECT_EQ(line.state->passOne.locationCounter, c.advance) << c.line;
    EXPECT_EQ(line.Codes(), c.codes) << c.line;
  }
}

// Each form must consume its operands up to the line end, including PSW, which is no operation and
// whose operands still have to be passed over.
TEST(I8085PassOne, CompleteFormsLeaveTheLineEndCurrent) {
  for (const char* text : {" NOP", " MOV A,B", " INR A", " PUSH B", " MVI A,1", " JMP 0",
                           " LXI H,LATER", " RST 1", " PSW 1,2"}) {
    PassOneLine line(text, kI8085Backend);
    EXPECT_EQ(line.state->token.kind, TokenKind::EndOfLine) << text;
  }
}

// The label is defined whatever follows it: a complete instruction, one with a deferred operand,
// or a word that is no operation. The value is 0 because the statement opens the program. Symbols
// are looked up by names padded to eight characters.
TEST(I8085PassOne, LabelsTakeTheStatementAddress) {
  for (const char* text : {"HERE: MOV A,B", "HERE: LXI SP,LATER", "HERE: HL"}) {
    PassOneLine line(text, kI8085Backend);
    SymbolRecord* here = LookupSymbol(*line.state, "HERE    ");
    EXPECT_TRUE(here->defined && here->valueKnown && !here->redefinable) << text;
    EXPECT_EQ(here->kind, TokenKind::UserSymbol) << text;
    EXPECT_EQ(here->value, 0) << text;
  }
}

// Pass two over hand-made records, each consuming one deferred value.
struct PassTwoCase {
  uint8_t type;
  uint8_t payload;
  int16_t value;
  Bytes emitted;
  bool outOfRange;
};

// Type 30 emits the opcode and the low byte of the value, type 32 the opcode and the word low byte
// first, and type 36 a single byte, the opcode plus eight times the value: C7 + 8 * 3 = DF. An
// out-of-range value is still emitted, with diagnostic 36 beside it.
TEST(I8085PassTwo, CompletesDeferredOperands) {
  const PassTwoCase cases[] = {
      {30, 0x3E, 255, {0x3E, 0xFF}, false},
      {30, 0x3E, -256, {0x3E, 0x00}, false},
      {30, 0x3E, 256, {0x3E, 0x00}, true},
      {30, 0xC6, -257, {0xC6, 0xFF}, true},
      {32, 0xC3, 0x1234, {0xC3, 0x34, 0x12}, false},
      {32, 0x21, -1, {0x21, 0xFF, 0xFF}, false},
      {36, 0xC7, 3, {0xDF}, false},
      {36, 0xC7, 7, {0xFF}, false},
      // Pass two does not reduce the restart number: C7 + 8 * 9 keeps its low byte.
      {36, 0xC7, 8, {0x07}, true},
      {36, 0xC7, 9, {0x0F}, true},
      {36, 0xC7, -1, {0xBF}, true},
  };
  for (const PassTwoCase& c : cases) {
    Options options;
    auto state = CreateAssemblyState(options, kI8085Backend);
    ResetCodeStream(*state);
    ResetExprList(*state);
    // The deferred operand travels in the expression list, not in the stream, so the list gets one
    // expression made of a single number.
    Token start;
    start.kind = TokenKind::ExprStart;
    start.value = 1;
    AppendEntry(*state, start);
    Token number;
    number.kind = TokenKind::Number;
    // A negative value is stored as its 16-bit pattern, -256 as FF00.
    number.value = static_cast<uint16_t>(c.value);
    AppendEntry(*state, number);
    StreamPut(*state, c.type);
    StreamPut(*state, c.payload);
    StreamFinish(*state);
    FinishExprList(*state);
    state->inPassOne = false;

    // The caller reads the type byte and the back-end fetches the payload itself. The last check
    // of the loop proves that it takes just that one byte.
    state->passTwo.recordByte = StreamGet(*state);
    state->backend->CompleteCpuRecord(*state);
    const PassTwoState& two = state->passTwo;
    EXPECT_EQ(Bytes(two.listBytes, two.listBytes + two.listByteCount), c.emitted) << c.value;
    EXPECT_EQ(two.location, c.emitted.size());
    // An assertion, since the entry read next exists only when the count is right; the queue is
    // indexed from 1.
    ASSERT_EQ(state->errorCount, c.outOfRange ? 1 : 0) << c.value;
    if (c.outOfRange) {
      EXPECT_EQ(state->errorQueue[1].code, 36);
      EXPECT_EQ(state->errorQueue[1].column, 0);
    }
    EXPECT_EQ(StreamGet(*state), RecordType::EndOfStream) << "payload not consumed exactly";
  }
}

// An unknown type has no known payload length, so only the type byte is consumed. The report goes
// straight to the console, not into the diagnostic queue, and the 55 stays in the stream to be
// read next.
TEST(I8085PassTwo, UnknownCpuRecordIsReportedAndTheNextByteReadAsARecord) {
  // 31 and 37 are deferred-operand types of the other back-end.
  for (uint8_t type : {28, 29, 31, 33, 34, 35, 37, 127}) {
    Options options;
    auto state = CreateAssemblyState(options, kI8085Backend);
    ResetCodeStream(*state);
    StreamPut(*state, type);
    StreamPut(*state, 0x55);
    StreamFinish(*state);
    state->inPassOne = false;
    std::string console;
    ConsoleCapture(&console);
    state->passTwo.recordByte = StreamGet(*state);
    state->backend->CompleteCpuRecord(*state);
    // The string lives for one turn of the loop, so the capture has to be taken off before it goes
    // out of scope.
    ConsoleCapture(nullptr);
    EXPECT_EQ(console, "assembler failure\n") << int{type};
    EXPECT_EQ(state->passTwo.listByteCount, 0) << int{type};
    EXPECT_EQ(state->errorCount, 0) << int{type};
    EXPECT_EQ(StreamGet(*state), 0x55) << int{type};
  }
}

// The deferred data records are numbered differently by the two programs; each program's
// pass two reads its own numbers, so the object bytes agree (the common golden sources).
TEST(I8085PassOne, DeferredDataRecordsTakeThisProgramsNumbers) {
  struct Case {
    const char* line;
    uint8_t cross85;
    uint8_t crossz80;
  };
  const Case cases[] = {
      {" .DB LATER", 9, 12},
      {" .DW LATER", 10, 13},
      {" .DRW LATER", 11, 14},
  };
  for (const Case& c : cases) {
    PassOneLine i8085(c.line, kI8085Backend);
    PassOneLine z80(c.line, kZ80Backend);
    // The record is the type byte alone, because a data directive has no opcode to carry. Type 9
    // is .DB here but a listing value in the Z80 program, so the numbers cannot be exchanged.
    EXPECT_EQ(i8085.Stream(), Bytes{c.cross85}) << c.line;
    EXPECT_EQ(z80.Stream(), Bytes{c.crossz80}) << c.line;
    EXPECT_EQ(i8085.state->passOne.locationCounter, z80.state->passOne.locationCounter) << c.line;
  }
}

}  // namespace
