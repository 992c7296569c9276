// The two passes end to end: forward references, line-end records and the listing, the
// summary, labels, the machine level and sources that end without .END.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRunner.h"

namespace fs = std::filesystem;

namespace {

// SplitLines drops the line ends, so the record comes back without its CR LF. An object with no
// text gives no lines; the check returns an empty string then, because back() needs at least one
// element.
std::string EndRecord(const std::string& object) {
  std::vector<std::string> lines = SplitLines(object);
  return lines.empty() ? "" : lines.back();
}

// Both counts are six characters wide, the lines padded with zeros and the errors with blanks:
// Summary(3, 0) starts with "000003 lines assembled" and puts five blanks before the 0 of the
// second line.
std::string Summary(int lines, int errors) {
  char text[80];
  std::snprintf(text, sizeof text, "%06d lines assembled\n%6d Errors detected\n", lines, errors);
  return text;
}

// The listing line of a statement: number, address, code bytes padded to eight, source.
std::string FullLine(int number, const std::string& address, const std::string& bytes,
                     const std::string& source) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%06d ", number);
  std::string line = prefix + address + " " + bytes;
  // The source starts after 29 characters: number and blank take 7, address and blank 5, the code
  // field 16 hex digits and the last blank 1. A caret under column c, counted from 1, therefore
  // stands after 28 + c blanks. The subtraction is unsigned, so bytes may hold at most 16 digits.
  line.append(16 - bytes.size(), ' ');
  return line + " " + source;
}

struct ObjectCase {
  const char* name;
  // May hold the marks {JUMP} and {LOADA}, which ForProgram replaces before each run.
  std::string source;
  // Hex digits of the data bytes of all records joined together, so the way the bytes are split
  // into records is not pinned.
  std::string data;
  std::string endRecord;
  // The summary's count is one more than the last line the program reads: two statements give 3,
  // an empty source gives 1, and lines after .END add nothing.
  int lines;
  int errors;
};

class PassObjectTest : public ::testing::TestWithParam<ObjectCase> {};

// A source assembles alike in both programs once {JUMP} names each program's unconditional
// jump (both encode it as C3) and {LOADA} its load of A with a byte (3E); NOP is 00 in both.
std::string ForProgram(std::string source, const std::string& program) {
  const bool z80 = program == kCrossZ80;
  // The word for {LOADA} brings its own leading blank, while a source writes the blank before
  // {JUMP} itself: "{LOADA}L0" becomes " LD A,L0" for the Z80.
  const std::pair<std::string, std::string> words[] = {{"{JUMP}", z80 ? "JP" : "JMP"},
                                                       {"{LOADA}", z80 ? " LD A," : " MVI A,"}};
  for (const auto& [mark, word] : words) {
    // Each search starts again at the front; the loop ends because no replacement word contains a
    // mark.
    for (size_t at; (at = source.find(mark)) != std::string::npos;) {
      source.replace(at, mark.size(), word);
    }
  }
  return source;
}

std::string Repeat(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

// GoogleTest finds this overload through the namespace of ObjectCase and shows the case name in
// its messages; without it the struct would be printed as raw bytes.
void PrintTo(const ObjectCase& c, std::ostream* os) { *os << c.name; }

TEST_P(PassObjectTest, BothProgramsProduceTheObjectAndSummary) {
  const ObjectCase& c = GetParam();
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    ScratchAssembly result = AssembleInScratch(program, ForProgram(c.source, program));
    EXPECT_EQ(result.run.exitStatus, 0);
    EXPECT_EQ(IntelDataHex(result.object), c.data);
    EXPECT_EQ(EndRecord(result.object), c.endRecord);
    EXPECT_NE(result.run.output.find("start assembly\n"), std::string::npos);
    EXPECT_NE(result.run.output.find("second pass\n"), std::string::npos);
    std::string summary = Summary(c.lines, c.errors);
    // The next line subtracts unsigned sizes, so output shorter than the summary has to stop the
    // test here. Comparing the tail instead of searching also checks that nothing is printed after
    // the summary.
    ASSERT_GE(result.run.output.size(), summary.size());
    EXPECT_EQ(result.run.output.substr(result.run.output.size() - summary.size()), summary);
  }
}

// In ForwardJump the jump fills 0000 to 0002 and the NOP 0003, so LATER is 0004 and the operand is
// 04 00, low byte first. A .DW puts the high byte first: HERE at 0002 gives 00 02. EndAddress
// carries 100H into the address field of the end record, which makes the checksum FE.
// DeferredByteOutOfRange keeps the low byte of 300, which is 012CH, and counts one error.
INSTANTIATE_TEST_SUITE_P(
    Sources, PassObjectTest,
    ::testing::Values(
        ObjectCase{"EmptySource", "", "", ":00000001FF", 1, 0},
        ObjectCase{"OnlyEndOfFileMark", "\x1a", "", ":00000001FF", 1, 0},
        ObjectCase{"NoEndDirective", " NOP\r\n NOP\r\n", "0000", ":00000001FF", 3, 0},
        ObjectCase{"LastLineWithoutLineEnd", " NOP\r\n NOP", "0000", ":00000001FF", 3, 0},
        ObjectCase{"ForwardJump", " {JUMP} LATER\r\n NOP\r\nLATER: NOP\r\n .END\r\n", "C304000000",
                   ":00000001FF", 5, 0},
        ObjectCase{"ForwardEquate", " {JUMP} VALUE\r\n .EQU VALUE, 1234H\r\n", "C33412",
                   ":00000001FF", 3, 0},
        ObjectCase{"EndAddress", "START: NOP\r\n .END 100H\r\n", "00", ":00010001FE", 3, 0},
        ObjectCase{"EndWithUnknownOperand", " NOP\r\n .END NOWHERE\r\n", "00",
                   ":00000001FF", 3, 0},
        ObjectCase{"EndStopsTheSource", " NOP\r\n .END 1\r\n NOP\r\n NOP\r\n", "00",
                   ":00000101FE", 3, 0},
        ObjectCase{"EndOnLineTenOfTwenty", Repeat(" NOP\r\n", 9) + " .END\r\n" +
                   Repeat(" NOP\r\n", 10), "000000000000000000", ":00000001FF", 11, 0},
        ObjectCase{"EndOfFileMarkInTheMiddle", " NOP\r\n\x1a NOP\r\n", "00", ":00000001FF", 2,
                   0},
        ObjectCase{"BlankThenEndOfFileMark", " NOP\r\n \x1a", "00", ":00000001FF", 3, 0},
        ObjectCase{"LabelOnlyLineAtTheEnd", " NOP\r\nHERE:", "00", ":00000001FF", 3, 0},
        ObjectCase{"ForwardLabelOnlyLine", " .DW HERE\r\nHERE:\r\n", "0002", ":00000001FF", 3,
                   0},
        ObjectCase{"UndefinedOpcodeTakesThreeBytes", "FOO A,B\r\nLB: NOP\r\n .DW LB\r\n",
                   "000000000003", ":00000001FF", 4, 1},
        ObjectCase{"DeferredByteOutOfRange", " .DB LB\r\n .EQU LB, 300\r\n", "2C",
                   ":00000001FF", 3, 1}),
    [](const ::testing::TestParamInfo<ObjectCase>& info) { return std::string(info.param.name); });

struct DiagnosticCase {
  const char* name;
  std::string source;
  std::vector<std::string> switches;
  std::string consoleLine;   // a line the console must show, this many times
  int times;
  // The total in the summary, which can exceed times: DroppedLabelIsUndefined matches its line
  // once but counts 2, one for the label too many and one for the undefined symbol.
  int errors;
};

class PassDiagnosticTest : public ::testing::TestWithParam<DiagnosticCase> {};

void PrintTo(const DiagnosticCase& c, std::ostream* os) { *os << c.name; }

TEST_P(PassDiagnosticTest, ConsoleShowsTheDiagnostic) {
  const DiagnosticCase& c = GetParam();
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    ScratchAssembly result = AssembleInScratch(program, c.source, c.switches);
    // The count must match exactly, so a diagnostic repeated for the same line fails the case. The
    // text may be just the front part of a console line, as in the row that stops after "column=".
    EXPECT_EQ(CountMatches(result.run.output, c.consoleLine), c.times) << result.run.output;
    char errors[32];
    // The width of six keeps a count of 1 from matching inside 11, since the blanks before the
    // digit are part of the searched text.
    std::snprintf(errors, sizeof errors, "%6d Errors detected\n", c.errors);
    EXPECT_NE(result.run.output.find(errors), std::string::npos) << result.run.output;
    EXPECT_EQ(result.run.exitStatus, 0);
  }
}

std::string ManyLabels(int count) {
  std::string line;
  for (int i = 1; i <= count; ++i) line += std::string("L") + std::to_string(i) + ": ";
  return line + "NOP\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PassDiagnosticTest,
    ::testing::Values(
        DiagnosticCase{"ThirtyThreeLabels", " NOP\r\n" + ManyLabels(33) + " .DW L32\r\n",
                       {}, " ***** too many labels on one line in line      2,column=155\n", 1, 1},
        DiagnosticCase{"ThirtyFiveLabels", ManyLabels(35), {},
                       " ***** too many labels on one line in line      1,column=", 3, 3},
        DiagnosticCase{"DroppedLabelIsUndefined", ManyLabels(33) + " .DW L33\r\n", {},
                       "undefined symbol on second pass on line:000002 column:6", 1, 2},
        DiagnosticCase{"ExtraOperandsOncePerLine", " NOP 1 2 3\r\n", {},
                       " ***** unnecessary expressions in line      1,column=  6", 1, 1},
        DiagnosticCase{"UndefinedOpcode", " NOP\r\nFOO A,B\r\n", {},
                       " ***** undefined opcode in line      2,column=  3", 1, 1},
        DiagnosticCase{"OperatorCharacterAsOpcode", " & 1\r\n", {},
                       " ***** undefined opcode in line      1,column=  2", 1, 1},
        DiagnosticCase{"ModAsOpcode", " MOD 1\r\n", {},
                       " ***** undefined opcode in line      1,column=  4", 1, 1},
        DiagnosticCase{"MachineLevelZero", " NOP\r\n .DB 1\r\n\r\nLB:\r\n", {"+M0"},
                       " ***** opcode not implemented for this machine level in line      "
                       "1,column=  0",
                       1, 2},
        DiagnosticCase{"DeferredEquateUsedBeforeItsLine",
                       " .DB FV\r\n .EQU FV, LATER+1\r\n .DB FV\r\nLATER: NOP\r\n", {},
                       "\nundefined symbol on second pass on line:000001 column:6\n", 1, 1},
        DiagnosticCase{"PassTwoDiagnosticOnConsole", " .DB LB\r\n .EQU LB, 300\r\n", {},
                       "expression must be in range -128 to 255 on line:000001 column:0", 1,
                       1}),
    [](const ::testing::TestParamInfo<DiagnosticCase>& info) {
      // GoogleTest builds the test's name from this text, so the case names must be unique and
      // hold no blanks or punctuation.
      return std::string(info.param.name);
    });

TEST(PassTest, AndAssemblesOnlyAsTheZ80Instruction) {
  ScratchAssembly z80 = AssembleInScratch(kCrossZ80, " AND B\r\n OR C\r\n XOR D\r\n");
  EXPECT_EQ(IntelDataHex(z80.object), "A0B1AA");
  EXPECT_NE(z80.run.output.find("     0 Errors detected"), std::string::npos);
  ScratchAssembly i8085 = AssembleInScratch(kCross85, " AND B\r\n");
  // The 8085 program does not know the word, and an undefined opcode still takes three zero bytes.
  EXPECT_EQ(IntelDataHex(i8085.object), "000000");
  EXPECT_EQ(CountMatches(i8085.run.output, " ***** undefined opcode in line      1"), 1);
}

TEST(PassTest, ListingShowsAddressesCodeAndDiagnosticCarets) {
  // VALUE is defined after its use, so 3E05 on the first line shows that the listing holds
  // pass-two values. The load takes two bytes, which puts NEXT at 0002.
  const std::string source = " LD A,VALUE\r\nNEXT: NOP 7\r\n .EQU VALUE, 5\r\n";
  ScratchAssembly result = AssembleInScratch(kCrossZ80, source);
  std::vector<std::string> lines = SplitLines(result.listing);
  ASSERT_GE(lines.size(), 6u) << result.listing;
  EXPECT_EQ(lines[0], FullLine(1, "0000", "3E05", " LD A,VALUE"));
  EXPECT_EQ(lines[1], FullLine(2, "0002", "00", "NEXT: NOP 7"));
  // The 7 is the eleventh character of its line, and the caret stands right under it.
  EXPECT_EQ(lines[2], std::string(28 + 11, ' ') + "^");
  EXPECT_EQ(lines[3], "  *****  Warning  ***** unnecessary expressions");
  // An equate produces no code, and the address column shows its value instead of an address.
  EXPECT_EQ(lines[4], FullLine(3, "0005", "", " .EQU VALUE, 5"));
}

TEST(PassTest, PassOneAndPassTwoDiagnosticsOnOneLine) {
  // Pass one finds the label redefined; pass two finds the byte out of range. The pass-two
  // diagnostic is listed first: it is queued before the carried-over ones are read.
  const std::string console =
      "start assembly\n"
      " ***** attempt to redefine symbol in line      2,column=  1\n"
      "second pass\n"
      "expression must be in range -128 to 255 on line:000002 column:0\n" +
      Summary(4, 2);
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    ScratchAssembly result = AssembleInScratch(program, "X: NOP\r\nX: .DB LB\r\n .EQU LB, 300\r\n");
    // Whatever the program prints before this text is left out of the comparison; from here to the
    // end every character must match.
    size_t start = result.run.output.find("start assembly\n");
    ASSERT_NE(start, std::string::npos) << result.run.output;
    EXPECT_EQ(result.run.output.substr(start), console);
    std::vector<std::string> lines = SplitLines(result.listing);
    ASSERT_GE(lines.size(), 5u) << result.listing;
    EXPECT_EQ(lines[1], FullLine(2, "0001", "2C", "X: .DB LB"));
    // This diagnostic has column 0 and gets no caret line; the redefinition, at column 1, has its
    // caret just above its text.
    EXPECT_EQ(lines[2], "  *****  Warning  ***** expression must be in range -128 to 255");
    EXPECT_EQ(lines[3], std::string(28 + 1, ' ') + "^");
    EXPECT_EQ(lines[4], "  *****  Warning  ***** attempt to redefine symbol");
  }
}

// The lines that turn the listing off and on are not listed; a line with a pass-one
// diagnostic is listed in full, one with a pass-two diagnostic in the form without code.
TEST(PassTest, ListingFollowsTheSwitchAtLineEnds) {
  const std::string source =
      " NOP\r\n .COMMAND -L\r\n NOP\r\n NOP 1\r\n .DB QQ\r\n .COMMAND +L\r\n NOP\r\n"
      " .EQU QQ, 300\r\n";
  const std::vector<std::string> expected = {
      FullLine(1, "0000", "00", " NOP"),
      FullLine(4, "0002", "00", " NOP 1"),
      std::string(28 + 6, ' ') + "^",
      "  *****  Warning  ***** unnecessary expressions",
      "000005" + std::string(17, ' ') + " .DB QQ",
      "  *****  Warning  ***** expression must be in range -128 to 255",
      FullLine(7, "0004", "00", " NOP"),
      FullLine(8, "012C", "", " .EQU QQ, 300"),
  };
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    ScratchAssembly result = AssembleInScratch(program, source);
    std::vector<std::string> lines = SplitLines(result.listing);
    ASSERT_GE(lines.size(), expected.size()) << result.listing;
    // Cuts off what follows the pinned lines. The size check above keeps resize from filling a
    // short listing with empty strings.
    lines.resize(expected.size());
    EXPECT_EQ(lines, expected);
    EXPECT_NE(result.run.output.find("000009 lines assembled\n     2 Errors detected\n"),
              std::string::npos);
  }
}

TEST(PassTest, WithoutSymbolTableTheListingEndsWithOneEmptyLine) {
  ScratchAssembly result = AssembleInScratch(kCrossZ80, "HERE: NOP\r\n", {"-S"});
  // Comparing the whole text instead of split lines pins the line ends too: one CR LF closes the
  // statement and the second forms the empty line.
  EXPECT_EQ(result.listing, FullLine(1, "0000", "00", "HERE: NOP") + "\r\n\r\n");
}

TEST(PassTest, LinesAfterEndAreNotListed) {
  ScratchAssembly result = AssembleInScratch(kCross85, " NOP\r\n .END\r\n NOP\r\n");
  EXPECT_EQ(CountMatches(result.listing, "000003"), 0);
  EXPECT_EQ(CountMatches(result.listing, "000002"), 1);
  EXPECT_NE(result.run.output.find("000003 lines assembled"), std::string::npos);
}

// 3000 deferred loads outgrow both the record buffer and the expression list's block, so both
// spill to their temporary files and are read back across block ends.
TEST(PassTest, SpilledStreamAssemblesAndLeavesNoTemporaryFile) {
  std::string source, expected;
  for (int i = 0; i < 3000; ++i) {
    source += "{LOADA}L" + std::to_string(i % 7) + "\r\n";
    // L0 to L6 equal 70H to 76H, so load 8 uses L1 and gives 3E71.
    expected += "3E7" + std::to_string(i % 7);
  }
  // The equates follow all the loads, so no load can know its value in pass one. With 3000 loads
  // and 7 equates the source has 3007 lines, and the summary says 3008.
  for (int i = 0; i < 7; ++i) {
    source += " .EQU L" + std::to_string(i) + ", 70H+" + std::to_string(i) + "\r\n";
  }
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    // AssembleInScratch would remove the directory before it could be searched for spill files, so
    // this test makes and removes it itself.
    fs::path dir = MakeScratchDir();
    WriteFileText(dir / "TEST.ASM", ForProgram(source, program));
    RunResult run = RunProgram(program, {"TEST", "-L"}, dir);
    std::string data = IntelDataHex(ReadFileText(dir / "TEST.OBJ"));
    // Must run before the directory is removed; EXPECT lets a failure go on to the removal.
    EXPECT_EQ(SpillFilesIn(dir), std::vector<std::string>{});
    RemoveScratchDir(dir);
    EXPECT_NE(run.output.find("003008 lines assembled\n     0 Errors detected\n"),
              std::string::npos);
    EXPECT_EQ(data, expected);
  }
}

}  // namespace
