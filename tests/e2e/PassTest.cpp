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

struct Assembly {
  RunResult run;
  std::string object;
  std::string listing;
};

Assembly Assemble(const std::string& program, const std::string& source,
                  const std::vector<std::string>& switches = {}) {
  fs::path dir = MakeScratchDir();
  WriteFileText(dir / "TEST.ASM", source);
  std::vector<std::string> args = {"TEST"};
  args.insert(args.end(), switches.begin(), switches.end());
  Assembly result;
  result.run = RunProgram(program, args, dir);
  if (fs::exists(dir / "TEST.OBJ")) result.object = ReadFileText(dir / "TEST.OBJ");
  if (fs::exists(dir / "TEST.LST")) result.listing = ReadFileText(dir / "TEST.LST");
  RemoveScratchDir(dir);
  return result;
}

std::vector<std::string> Lines(const std::string& text, const char* end) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t width = std::char_traits<char>::length(end);
  for (size_t at; (at = text.find(end, start)) != std::string::npos; start = at + width) {
    lines.push_back(text.substr(start, at - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The data bytes of every Intel hex data record, in file order, as one hex string.
std::string ObjectData(const std::string& object) {
  std::string data;
  for (const std::string& line : Lines(object, "\r\n")) {
    if (line.size() >= 11 && line[0] == ':' && line.substr(7, 2) == "00") {
      data += line.substr(9, line.size() - 11);
    }
  }
  return data;
}

std::string EndRecord(const std::string& object) {
  std::vector<std::string> lines = Lines(object, "\r\n");
  return lines.empty() ? "" : lines.back();
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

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
  line.append(16 - bytes.size(), ' ');
  return line + " " + source;
}

const std::vector<std::string> kPrograms = {kCrossZ80, kCross85};

struct ObjectCase {
  const char* name;
  std::string source;
  std::string data;
  std::string endRecord;
  int lines;
  int errors;
};

class PassObjectTest : public ::testing::TestWithParam<ObjectCase> {};

// A source assembles alike in both programs once {JUMP} names each program's unconditional
// jump (both encode it as C3); NOP is 00 in both.
std::string ForProgram(std::string source, const std::string& program) {
  const std::string jump = program == kCrossZ80 ? "JP" : "JMP";
  for (size_t at; (at = source.find("{JUMP}")) != std::string::npos;) {
    source.replace(at, 6, jump);
  }
  return source;
}

void PrintTo(const ObjectCase& c, std::ostream* os) { *os << c.name; }

TEST_P(PassObjectTest, BothProgramsProduceTheObjectAndSummary) {
  const ObjectCase& c = GetParam();
  for (const std::string& program : kPrograms) {
    SCOPED_TRACE(program);
    Assembly result = Assemble(program, ForProgram(c.source, program));
    EXPECT_EQ(result.run.exitStatus, 0);
    EXPECT_EQ(ObjectData(result.object), c.data);
    EXPECT_EQ(EndRecord(result.object), c.endRecord);
    EXPECT_NE(result.run.output.find("start assembly\n"), std::string::npos);
    EXPECT_NE(result.run.output.find("second pass\n"), std::string::npos);
    std::string summary = Summary(c.lines, c.errors);
    ASSERT_GE(result.run.output.size(), summary.size());
    EXPECT_EQ(result.run.output.substr(result.run.output.size() - summary.size()), summary);
  }
}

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
  int errors;
};

class PassDiagnosticTest : public ::testing::TestWithParam<DiagnosticCase> {};

void PrintTo(const DiagnosticCase& c, std::ostream* os) { *os << c.name; }

TEST_P(PassDiagnosticTest, ConsoleShowsTheDiagnostic) {
  const DiagnosticCase& c = GetParam();
  for (const std::string& program : kPrograms) {
    SCOPED_TRACE(program);
    Assembly result = Assemble(program, c.source, c.switches);
    EXPECT_EQ(Count(result.run.output, c.consoleLine), c.times) << result.run.output;
    char errors[32];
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
        DiagnosticCase{"PassTwoDiagnosticOnConsole", " .DB LB\r\n .EQU LB, 300\r\n", {},
                       "expression must be in range -128 to 255 on line:000001 column:0", 1,
                       1}),
    [](const ::testing::TestParamInfo<DiagnosticCase>& info) {
      return std::string(info.param.name);
    });

TEST(PassTest, AndAssemblesOnlyAsTheZ80Instruction) {
  Assembly z80 = Assemble(kCrossZ80, " AND B\r\n OR C\r\n XOR D\r\n");
  EXPECT_EQ(ObjectData(z80.object), "A0B1AA");
  EXPECT_NE(z80.run.output.find("     0 Errors detected"), std::string::npos);
  Assembly i8085 = Assemble(kCross85, " AND B\r\n");
  EXPECT_EQ(ObjectData(i8085.object), "000000");
  EXPECT_EQ(Count(i8085.run.output, " ***** undefined opcode in line      1"), 1);
}

TEST(PassTest, ListingShowsAddressesCodeAndDiagnosticCarets) {
  const std::string source = " LD A,VALUE\r\nNEXT: NOP 7\r\n .EQU VALUE, 5\r\n";
  Assembly result = Assemble(kCrossZ80, source);
  std::vector<std::string> lines = Lines(result.listing, "\r\n");
  ASSERT_GE(lines.size(), 6u) << result.listing;
  EXPECT_EQ(lines[0], FullLine(1, "0000", "3E05", " LD A,VALUE"));
  EXPECT_EQ(lines[1], FullLine(2, "0002", "00", "NEXT: NOP 7"));
  EXPECT_EQ(lines[2], std::string(28 + 11, ' ') + "^");
  EXPECT_EQ(lines[3], "  *****  Warning  ***** unnecessary expressions");
  EXPECT_EQ(lines[4], FullLine(3, "0005", "", " .EQU VALUE, 5"));
}

TEST(PassTest, PassOneAndPassTwoDiagnosticsOnOneLine) {
  // Pass one finds the label redefined; pass two finds the byte out of range. The pass-two
  // diagnostic is listed first: it is queued before the carried-over ones are read.
  Assembly result = Assemble(kCrossZ80, "X: NOP\r\nX: .DB LB\r\n .EQU LB, 300\r\n");
  EXPECT_EQ(Count(result.run.output, " ***** attempt to redefine symbol in line      2,column=  1\n"), 1);
  EXPECT_EQ(Count(result.run.output, "expression must be in range -128 to 255 on line:000002 column:0\n"), 1);
  EXPECT_NE(result.run.output.find("     2 Errors detected\n"), std::string::npos);
  std::vector<std::string> lines = Lines(result.listing, "\r\n");
  ASSERT_GE(lines.size(), 5u) << result.listing;
  EXPECT_EQ(lines[1], FullLine(2, "0001", "2C", "X: .DB LB"));
  EXPECT_EQ(lines[2], "  *****  Warning  ***** expression must be in range -128 to 255");
  EXPECT_EQ(lines[3], std::string(28 + 1, ' ') + "^");
  EXPECT_EQ(lines[4], "  *****  Warning  ***** attempt to redefine symbol");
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
  for (const std::string& program : kPrograms) {
    SCOPED_TRACE(program);
    Assembly result = Assemble(program, source);
    std::vector<std::string> lines = Lines(result.listing, "\r\n");
    ASSERT_GE(lines.size(), expected.size()) << result.listing;
    lines.resize(expected.size());
    EXPECT_EQ(lines, expected);
    EXPECT_NE(result.run.output.find("000009 lines assembled\n     2 Errors detected\n"),
              std::string::npos);
  }
}

TEST(PassTest, WithoutSymbolTableTheListingEndsWithOneEmptyLine) {
  Assembly result = Assemble(kCrossZ80, "HERE: NOP\r\n", {"-S"});
  EXPECT_EQ(result.listing, FullLine(1, "0000", "00", "HERE: NOP") + "\r\n\r\n");
}

TEST(PassTest, LinesAfterEndAreNotListed) {
  Assembly result = Assemble(kCross85, " NOP\r\n .END\r\n NOP\r\n");
  EXPECT_EQ(Count(result.listing, "000003"), 0);
  EXPECT_EQ(Count(result.listing, "000002"), 1);
  EXPECT_NE(result.run.output.find("000003 lines assembled"), std::string::npos);
}

TEST(PassTest, SpilledStreamAssemblesAndLeavesNoTemporaryFile) {
  std::string source;
  for (int i = 0; i < 3000; ++i) source += std::string(" LD A,L") + std::to_string(i % 7) + "\r\n";
  for (int i = 0; i < 7; ++i) source += std::string(" .EQU L") + std::to_string(i) + std::string(", 70H+") + std::to_string(i) + "\r\n";
  fs::path dir = MakeScratchDir();
  WriteFileText(dir / "TEST.ASM", source);
  RunResult run = RunProgram(kCrossZ80, {"TEST", "-L"}, dir);
  std::string data = ObjectData(ReadFileText(dir / "TEST.OBJ"));
  EXPECT_FALSE(fs::exists(dir / "z0z0z0z0.tmp"));
  EXPECT_FALSE(fs::exists(dir / "z1z1z1z1.tmp"));
  RemoveScratchDir(dir);
  EXPECT_NE(run.output.find("003008 lines assembled\n     0 Errors detected\n"),
            std::string::npos);
  ASSERT_EQ(data.size(), 3000u * 2 * 2);
  // The operand of the last LD is L(2999 % 7) = L3.
  EXPECT_EQ(data.substr(2999 * 4, 4), "3E73");
  EXPECT_EQ(data.substr(0, 4), "3E70");
}

}  // namespace
