// The Z80 back-end: its predefined rows and their agreement with the family table, the
// records pass one writes for deferred operands, record types pass one never writes, and the
// instruction times read from an instruction's bytes (with the 8085's beside them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/i8085/I8085Backend.h"
#include "backends/z80/Z80Backend.h"
#include "backends/z80/Z80Tables.h"
#include "core/engine/PassOne.h"
#include "core/lex/Lexer.h"
#include "core/lex/SymbolTable.h"
#include "core/output/InstructionTimes.h"
#include "core/state/AssemblyState.h"
#include "platform/Console.h"
#include "tests/unit/TestSources.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string RowName(const SeedEntry& row) { return SeedRowName(row); }
const SeedEntry* FindRow(const std::string& name) { return FindSeedRow(kZ80Backend, name); }

// Words listed here must have a redefinable flag of 1 in the layout test, and every other row must
// have 0.
bool IsOperatorWord(const std::string& name) {
  for (const char* word : {"AND", "OR", "NOT", "XOR", "MOD", "SHL", "SHR"}) {
    if (name == word) return true;
  }
  return false;
}

// These names must carry kUndocumentedLevel in their row while all others stay at level 1, so a
// new undocumented row has to be added here too.
bool IsUndocumentedName(const std::string& name) {
  for (const char* word : {"SLL", "IXH", "IXL", "IYH", "IYL", "F"}) {
    if (name == word) return true;
  }
  return false;
}

TEST(Z80Seeds, RowsHaveTheFixedLayout) {
  // An added or dropped row stops the test here, before the per-row checks run.
  ASSERT_EQ(kZ80Backend.seedCount, 139);
  for (int i = 0; i < kZ80Backend.seedCount; ++i) {
    const SeedEntry& row = kZ80Backend.seedTable[i];
    std::string name = RowName(row);
    EXPECT_EQ(row.nameLength, 8) << name;
    EXPECT_EQ(row.unused, 2) << name;
    EXPECT_EQ(row.machineLevel, IsUndocumentedName(name) ? kUndocumentedLevel : 1) << name;
    EXPECT_EQ(row.redefinable, IsOperatorWord(name) ? 1 : 0) << name;
    // Comparing with every earlier row covers each pair once, so a duplicate name fails at its
    // second occurrence.
    for (int j = 0; j < i; ++j) EXPECT_NE(RowName(kZ80Backend.seedTable[j]), name);
  }
  EXPECT_EQ(RowName(kZ80Backend.seedTable[kZ80Backend.seedCount - 1]), ".END");
}

TEST(Z80Seeds, MnemonicsAreAlphabeticalWithTheirKinds) {
  // The mnemonics occupy the first 67 rows, so inserting any other row among them shifts the kinds
  // expected below.
  for (int i = 0; i < 67; ++i) {
    const SeedEntry& row = kZ80Backend.seedTable[i];
    // Rows 0 to 65 run from kind 91 to 156 without a gap; row 66 leaves the run and has kind 167.
    EXPECT_EQ(row.kind, i < 66 ? 91 + i : 167) << RowName(row);
    EXPECT_EQ(row.valueLow | row.valueHigh, 0) << RowName(row);
    // The comparison is strict, so equal neighbours fail as well as misplaced ones.
    if (i > 0) {
      EXPECT_LT(RowName(kZ80Backend.seedTable[i - 1]), RowName(row));
    }
    // Every mnemonic row selects a family, so no mnemonic falls to the undefined opcode.
    EXPECT_NE(FamilyOfKind(row.kind).family, Z80Family::None) << RowName(row);
  }
  // The bare words are also operator names and row names must be unique, so these mnemonics are
  // looked up under a spelling filled with dots to eight characters.
  for (const char* dotted : {"AND.....", "OR .....", "XOR....."}) {
    EXPECT_NE(FindRow(dotted), nullptr) << dotted;
  }
  EXPECT_EQ(FamilyOfKind(Z80Kind::Sll).family, Z80Family::Rotate);
  // The register code is added to this base after the CB prefix: SLL B, with B as 0, is CB 30.
  EXPECT_EQ(FamilyOfKind(Z80Kind::Sll).registerOp, 0x30);
  for (int kind = 158; kind <= 166; ++kind) {
    EXPECT_EQ(FamilyOfKind(static_cast<uint8_t>(kind)).family, Z80Family::None) << kind;
  }
}

TEST(Z80Seeds, RegistersPairsAndConditions) {
  // Most values are the codes that go into an opcode field: NZ is 0 and M is 7, B is 0 and A is 7.
  // AF and SP share 3 because PUSH and POP use that slot for AF where other pair instructions mean
  // SP. IX and IY hold their prefix byte instead.
  struct Case {
    const char* name;
    uint8_t kind;
    uint16_t value;
  };
  const Case cases[] = {
      {"M", 88, 7},  {"NC", 84, 2}, {"NZ", 82, 0}, {"P", 87, 6},     {"PE", 86, 5},
      {"PO", 85, 4}, {"Z", 83, 1},  {"A", 67, 7},  {"B", 69, 0},     {"C", 70, 1},
      {"D", 71, 2},  {"E", 72, 3},  {"H", 73, 4},  {"L", 74, 5},     {"BC", 76, 0},
      {"DE", 77, 1}, {"HL", 75, 2}, {"SP", 80, 3}, {"IX", 78, 0xDD}, {"IY", 79, 0xFD},
      {"AF", 68, 3}, {"R", 89, 0},  {"I", 90, 0},
      // The undocumented ones: an index half is H or L (low byte) under its prefix (high).
      {"IXH", 168, 0xDD04}, {"IXL", 169, 0xDD05}, {"IYH", 170, 0xFD04}, {"IYL", 171, 0xFD05},
      {"F", 172, 6},
  };
  for (const Case& c : cases) {
    const SeedEntry* row = FindRow(c.name);
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_EQ(row->kind, c.kind) << c.name;
    // The value is rebuilt from two bytes, low first: IXH has 0x04 and 0xDD, giving 0xDD04.
    EXPECT_EQ(row->valueLow | (row->valueHigh << 8), c.value) << c.name;
    EXPECT_EQ(FamilyOfKind(row->kind).family, Z80Family::None) << c.name;
  }
}

TEST(Z80Seeds, DirectiveKindsAgreeWithTheirRows) {
  // The position of a name is its expected kind, so .NULL is 0 and .TITLE is 18. The order
  // matters, and a larger kDirectiveCount would leave null pointers at the end that cannot become
  // a string.
  const char* names[kDirectiveCount] = {
      ".NULL", ".OPDEF", ".ORG", ".EJECT",   ".PAGE", ".SET",     ".DB",  ".DW",  ".DRW",  ".DS",
      ".CSET", ".CEQU",  ".RS",  ".SEGMENT", ".CODE", ".COMMAND", ".EQU", ".END", ".TITLE"};
  for (int d = 0; d < kDirectiveCount; ++d) {
    const SeedEntry* row = FindRow(names[d]);
    ASSERT_NE(row, nullptr) << names[d];
    EXPECT_EQ(row->kind, d) << names[d];
    EXPECT_EQ(kZ80Backend.directiveKind[d], d) << names[d];
  }
  EXPECT_EQ(FindRow(""), nullptr);
}

// The stream is not the machine code: a small count precedes literal bytes, and a higher number is
// a record type followed by its opcode bytes. The advance is the instruction's final length, so JP
// PE,LATER writes two stream bytes but advances by three.
struct DeferredCase {
  const char* line;
  Bytes stream;
  uint16_t advance;
};

// The record layouts pass two reads back; the location counter moves by the full length
// whether or not the operand was known.
TEST(Z80PassOne, DeferredOperandsWriteTheirRecords) {
  // The record depends on which operand is unknown. BIT LATER,(IX+2) writes three literal bytes
  // and then defers only the bit number, whereas BIT LATER,(IX+LATER) needs one record for both.
  // In BIT 1,(IX+LATER) the bit is already merged: 0x46 + 1 * 8 = 0x4E.
  const DeferredCase cases[] = {
      {" LD A,LATER", {30, 0x3E}, 2},
      {" LD B,LATER", {30, 0x06}, 2},
      {" LD (HL),LATER", {30, 0x36}, 2},
      {" SUB LATER", {30, 0xD6}, 2},
      {" LD A,(IX-LATER)", {1, 0xDD, 37, 0x7E}, 3},
      {" LD (LATER),A", {32, 0x32}, 3},
      {" LD (LATER),IX", {1, 0xDD, 32, 0x22}, 4},
      {" LD SP,(LATER)", {1, 0xED, 32, 0x7B}, 4},
      {" JP PE,LATER", {32, 0xEA}, 3},
      {" CALL LATER", {32, 0xCD}, 3},
      {" OUT (LATER),A", {31, 0xD3}, 2},
      {" JR LATER", {40, 0x18}, 2},
      {" DJNZ LATER", {40, 0x10}, 2},
      {" INC (IY+LATER)", {39, 0xFD, 0x34}, 3},
      {" RES LATER,(IY+LATER)", {42, 0xFD, 0xCB, 0x86}, 4},
      {" LD (IX+LATER),LATER", {1, 0xDD, 37, 0x36, 12}, 4},
      {" LD (IY+LATER),5", {1, 0xFD, 37, 0x36, 1, 0x05}, 4},
      {" LD BC,(LATER)", {1, 0xED, 32, 0x4B}, 4},
      {" IN A,(LATER)", {31, 0xDB}, 2},
      {" ADD A,(IX+LATER)", {39, 0xDD, 0x86}, 3},
      {" RLC (IY+LATER)", {39, 0xFD, 0xCB, 1, 0x06}, 4},
      {" BIT LATER,(IX+LATER)", {42, 0xDD, 0xCB, 0x46}, 4},
      {" BIT LATER,(IX+2)", {3, 0xDD, 0xCB, 0x02, 41, 0x46}, 4},
      {" BIT 1,(IX+LATER)", {39, 0xDD, 0xCB, 1, 0x4E}, 4},
      {" SET LATER,(HL)", {1, 0xCB, 41, 0xC6}, 2},
      {" RES LATER,E", {1, 0xCB, 41, 0x83}, 2},
      {" JR NC,LATER", {40, 0x30}, 2},
      {" RST LATER", {36, 0xC7}, 1},
      {" IM LATER", {38}, 2},
      {" EX AF,AF'", {1, 0x08}, 1},
  };
  for (const DeferredCase& c : cases) {
    // Each case gets a new state, so LATER is still unknown and the advance is counted from zero.
    PassOneLine line(c.line, kZ80Backend);
    EXPECT_EQ(line.Stream(), c.stream) << c.line;
    EXPECT_EQ(line.state->passOne.locationCounter, c.advance) << c.line;
    EXPECT_EQ(line.state->errorCount, 0) << c.line;
    // Stopping at the line end shows that the whole operand was consumed, including the apostrophe
    // of AF'.
    EXPECT_EQ(line.state->token.kind, TokenKind::EndOfLine) << c.line;
  }
}

TEST(Z80PassOne, LabelsAreDefinedEvenWhenTheInstructionIsWrong) {
  for (const char* text : {"HERE: PUSH SP", "HERE: LD (1234H),B", "HERE: NZ 5", "HERE: NOP"}) {
    PassOneLine line(text, kZ80Backend);
    // The name is passed blank-filled to eight characters, the same width as the seed rows.
    SymbolRecord* here = LookupSymbol(*line.state, "HERE    ");
    EXPECT_TRUE(here->defined && here->valueKnown) << text;
    // Zero shows that the label took the address before the statement moved the counter; after NOP
    // it would be 1.
    EXPECT_EQ(here->value, 0) << text;
  }
}

// A type the back-end never writes is reported and consumes no payload.
TEST(Z80PassTwo, UnwrittenRecordTypesReportAnAssemblerFailure) {
  Options options;
  auto state = CreateAssemblyState(options, kZ80Backend);
  for (uint8_t type : {28, 29, 33, 34, 35, 44, 127}) {
    std::string console;
    // One state serves all the types, so the position is reset to give the later check a known
    // start.
    state->streamPos = 0;
    state->passTwo.recordByte = type;
    ConsoleCapture(&console);
    kZ80Backend.CompleteCpuRecord(*state);
    // The capture points at a string local to this iteration, so it must end before that string is
    // destroyed.
    ConsoleCapture(nullptr);
    EXPECT_EQ(console, "assembler failure\n") << int{type};
    EXPECT_EQ(state->streamPos, 0) << int{type};
    // This count is not reset between types, so a byte listed for an earlier type would show up
    // here too.
    EXPECT_EQ(state->passTwo.listByteCount, 0) << int{type};
  }
}

}  // namespace

namespace {

// The result reads taken/not taken, and both numbers are equal when an instruction has only one
// time. The byte count goes along with the pointer, so an empty or cut-off instruction, such as a
// lone DD prefix, gives 0/0.
std::string TimeText(const CpuBackend& backend, CycleTable table, const Bytes& bytes) {
  InstructionTime t = InstructionTimeOfBytes(backend, table, bytes.data(), static_cast<int>(bytes.size()));
  return std::to_string(t.taken) + "/" + std::to_string(t.notTaken);
}

// The time of an instruction from its final bytes, as an editor reads it for a line: every
// opcode page, the two values of a condition or repeat, the fetches of --cycles=m1.
TEST(InstructionTimeOfBytes, ReadsThePrefixesAndTheOpcode) {
  // The waited column adds one state per opcode fetch: NOP goes from 4 to 5, and LDIR with its ED
  // prefix from 21/16 to 23/18. FD CB 02 46 gains only two, because the displacement and the last
  // byte are not opcode fetches.
  struct Case {
    const CpuBackend* backend;
    Bytes bytes;
    const char* plain;
    const char* waited;
  } cases[] = {
      {&kZ80Backend, {0x00}, "4/4", "5/5"},
      {&kZ80Backend, {0x10, 0xFE}, "13/8", "14/9"},
      {&kZ80Backend, {0xED, 0xB0}, "21/16", "23/18"},
      {&kZ80Backend, {0xC4, 0x00, 0x10}, "17/10", "18/11"},
      {&kZ80Backend, {0xCB, 0x46}, "12/12", "14/14"},
      {&kZ80Backend, {0xDD, 0x36, 0x05, 0x07}, "19/19", "21/21"},
      {&kZ80Backend, {0xFD, 0xCB, 0x02, 0x46}, "20/20", "22/22"},
      {&kZ80Backend, {0xDD, 0xCB, 0x02, 0xC6}, "23/23", "25/25"},
      {&kZ80Backend, {0xDD, 0xE9}, "8/8", "10/10"},
      {&kZ80Backend, {0xDD}, "0/0", "0/0"},
      {&kZ80Backend, {}, "0/0", "0/0"},
      {&kI8085Backend, {0xC2, 0x00, 0x01}, "10/7", "10/7"},
      {&kI8085Backend, {0xCB}, "12/6", "12/6"},
      {&kI8085Backend, {0x76}, "5/5", "5/5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeText(*c.backend, CycleTable::Plain, c.bytes), c.plain) << c.backend->programName;
    // The waited times are compared for the Z80 only; the 8085 rows merely repeat their plain
    // value in that column.
    if (c.backend == &kZ80Backend) {
      EXPECT_EQ(TimeText(*c.backend, CycleTable::WaitedFetch, c.bytes), c.waited);
    }
  }
}

}  // namespace
