// Macros end to end in both programs: definitions and uses with their arguments, local names,
// .EXITM, the depth limit and the faults of definitions; the listing of an expansion; and a
// fault inside a body in every diagnostic form.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ProgramRunner.h"

namespace {

// One row of the tables below. The bytes are written as hex digits without separators, and an
// empty list of codes demands a run without diagnostics.
struct MacroCase {
  const char* name;
  std::string source;
  std::string data;              // the object bytes
  std::vector<int> diagnostics;  // every code the console must name; also the total count
};

class MacroUseTest : public ::testing::TestWithParam<MacroCase> {};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of a dump
// of its bytes.
void PrintTo(const MacroCase& c, std::ostream* os) { *os << c.name; }

TEST_P(MacroUseTest, AssemblesTheExpansionInBothPrograms) {
  const MacroCase& c = GetParam();
  for (const std::string& program : kEachProgram) {
    // The helper answers with a description of the mismatch, empty when bytes and codes agree, so
    // a failure shows its own reason.
    EXPECT_EQ(DataAndDiagnosticsMismatch(program, c.source, c.data, c.diagnostics), "")
        << program;
  }
}

std::string Repeated(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

const std::string kPair = " .MACRO PAIR, X, Y\r\n .DB X\r\n .DB Y\r\n .ENDM\r\n";

// Arguments are pasted as text, so TABLE 4 recurses with 4-1, 4-1-1 and so on until .IF sees 0,
// and its bytes come out innermost first. PUTN replaces N but neither NN nor the N in quotes: 1+16
// is 11 in hex, then 4E. Each use of LOC takes three bytes, a word with its high byte first and a
// byte, so the second use has HERE at 3 and THERE at 5. In the depth cases 64 nested uses are
// expanded and the 65th is refused with a single 74, after which assembly goes on at the line
// behind the outermost use.
INSTANTIATE_TEST_SUITE_P(
    Uses, MacroUseTest,
    ::testing::Values(
        MacroCase{"NoParameters",
                  " .MACRO TWO\r\n .DB 1\r\n\r\n .DB 2\r\n .ENDM\r\n TWO\r\n TWO\r\n", "01020102",
                  {}},
        MacroCase{"OneParameter", " .MACRO ONE, V\r\n .DB V*2\r\n .ENDM\r\n ONE 3\r\n ONE 4\r\n",
                  "0608", {}},
        MacroCase{"SeveralParameters", kPair + " PAIR 1, 2\r\n PAIR 3,4\r\n", "01020304", {}},
        MacroCase{"NothingAssembledAtTheDefinition", kPair + " .DB 9\r\n", "09", {}},
        MacroCase{"CommasInParenthesesAndStrings",
                  kPair + " PAIR (1+2)*3, \"a,b\"\r\n PAIR ',', (4)\r\n", "09612C622C04", {}},
        MacroCase{"ParameterThatIsAPrefixOfOtherNames",
                  " .EQU NN, 16\r\n .MACRO PUTN, N\r\n .DB N+NN, \"N\" ; N\r\n .ENDM\r\n PUTN 1\r\n",
                  "114E", {}},
        MacroCase{"MissingArgumentIsEmpty",
                  " .MACRO ADD1, X, Y\r\n .DB X Y\r\n .ENDM\r\n ADD1 1\r\n ADD1 1, +1\r\n",
                  "0102", {}},
        MacroCase{"ExtraArgumentIsAFault", kPair + " PAIR 1, 2, 3\r\n", "0102", {73}},
        MacroCase{"LabelsBeforeAUseTakeItsAddress",
                  kPair + " .DB 0\r\nHERE: PAIR 1, 2\r\n .DB HERE\r\n", "00010201", {}},
        MacroCase{"NestedUse",
                  kPair + " .MACRO QUAD, A1, B1\r\n PAIR A1, A1+1\r\n PAIR B1, B1+1\r\n"
                          " .ENDM\r\n QUAD 1, 5\r\n",
                  "01020506", {}},
        MacroCase{"ExitmEndsTheExpansion",
                  " .MACRO EARLY\r\n .DB 1\r\n .EXITM\r\n .DB 2\r\n .ENDM\r\n EARLY\r\n .DB 3\r\n",
                  "0103", {}},
        MacroCase{"ExitmEndsOnlyTheInnermost",
                  " .MACRO INNR\r\n .DB 1\r\n .EXITM\r\n .DB 2\r\n .ENDM\r\n"
                  " .MACRO OUTR\r\n INNR\r\n .DB 3\r\n .ENDM\r\n OUTR\r\n",
                  "0103", {}},
        MacroCase{"Depth65StopsTheRecursion",
                  " .MACRO REC\r\n .DB 1\r\n REC\r\n .ENDM\r\n REC\r\n .DB 9\r\n",
                  Repeated("01", 64) + "09", {74}},
        MacroCase{"RecursionThatUsesItselfTwiceStopsAsSoon",
                  " .MACRO FAN\r\n FAN\r\n FAN\r\n .ENDM\r\n FAN\r\n .DB 9\r\n", "09", {74}},
        MacroCase{"LocalNamesInTwoUses",
                  " .MACRO LOC\r\n .LOCAL HERE, THERE\r\nHERE: .DW HERE\r\nTHERE: .DB THERE\r\n"
                  " .ENDM\r\n LOC\r\n LOC\r\n",
                  "000002000305", {}},
        MacroCase{"LabelWithoutLocalCollides",
                  " .MACRO LOC\r\nHERE: .DB 1\r\n .ENDM\r\n LOC\r\n LOC\r\n", "0101", {12}},
        MacroCase{"LabelOnEndmEndsEveryExpansion",
                  " .MACRO LOC\r\n .LOCAL DONE\r\n .DB DONE\r\nDONE: .ENDM\r\n LOC\r\n LOC\r\n", "0102",
                  {}},
        MacroCase{"UseOnTheLastLineWithoutLineEnd", kPair + " PAIR 1, 2", "0102", {}},
        MacroCase{"RecursionEndedByIf",
                  " .MACRO TABLE, N\r\n .IF N\r\n TABLE N-1\r\n .DB N\r\n .ENDIF\r\n"
                  " .ENDM\r\n TABLE 4\r\n",
                  "01020304", {}},
        MacroCase{"ExitmInsideIfClosesTheBlock",
                  " .MACRO UPTO, N, LAST\r\n .DB N\r\n .IF (N) XOR (LAST)\r\n .ELSE\r\n"
                  " .EXITM\r\n .ENDIF\r\n UPTO N+1, LAST\r\n .ENDM\r\n UPTO 1, 3\r\n .DB 9\r\n",
                  "01020309", {}},
        MacroCase{"Depth65InsideIfClosesEveryBlock",
                  " .MACRO DEEP, N\r\n .IF (N) XOR 100\r\n DEEP N+1\r\n .ENDIF\r\n .ENDM\r\n"
                  " DEEP 0\r\n .DB 9\r\n",
                  "09", {74}},
        MacroCase{"OpdefNamesAMacro", kPair + " .OPDEF TWICE, PAIR\r\n TWICE 7, 8\r\n", "0708",
                  {}}));

// Besides its code, each row fixes how assembly recovers. A refused name still has its body
// skipped: after .MACRO .DB the first byte is 02, not 01. A missing comma is reported, yet XV
// still works as a parameter and gives 04. A .MACRO inside a body is refused without opening a
// level, so the first .ENDM closes MAC; .DB 2 is then assembled before the use of MAC adds 01,
// which gives 0201 and no stray 72.
INSTANTIATE_TEST_SUITE_P(
    Faults, MacroUseTest,
    ::testing::Values(
        MacroCase{"NameOfADirective", " .MACRO .DB\r\n .DB 1\r\n .ENDM\r\n .DB 2\r\n", "02", {27}},
        MacroCase{"NameDefinedBefore", "XV: .DB 1\r\n .MACRO XV\r\n .DB 1\r\n .ENDM\r\n", "01",
                  {27}},
        MacroCase{"NameDefinedTwice", kPair + kPair + " PAIR 1, 2\r\n", "0102", {27}},
        MacroCase{"MacroNameAsALabel", kPair + "PAIR: .DB 1\r\n", "01", {12}},
        MacroCase{"ParameterNamedTwice", " .MACRO MAC, XV, XV\r\n .ENDM\r\n", "", {76}},
        MacroCase{"ParameterThatIsNoName", " .MACRO MAC, 1X\r\n .ENDM\r\n", "", {78}},
        MacroCase{"CommaMissingAfterTheName", " .MACRO MAC XV\r\n .DB XV\r\n .ENDM\r\n MAC 4\r\n",
                  "04", {19}},
        MacroCase{"DefinitionInsideABody",
                  " .MACRO MAC\r\n .MACRO NEST\r\n .DB 1\r\n .ENDM\r\n .DB 2\r\n MAC\r\n", "0201", {70}},
        MacroCase{"BodyOpenAtTheEnd", " .MACRO MAC\r\n .DB 1\r\n", "", {71}},
        MacroCase{"EndmWithoutMacro", " .ENDM\r\n .DB 1\r\n", "01", {72}},
        MacroCase{"LocalOutsideAMacro", " .LOCAL XV\r\n", "", {75}},
        MacroCase{"ExitmOutsideAMacro", " .EXITM\r\n .DB 1\r\n", "01", {75}},
        MacroCase{"TextAfterEndm", " .MACRO MAC\r\n .DB 1\r\n .ENDM 5\r\n MAC\r\n", "01", {7}}));

// A body with a fault on its line 3, used by another macro at line 6, which line 9 uses.
const std::string kFaultSource =
    "        .MACRO  INNER, V\r\n"
    "        .DB     V\r\n"
    "        BOGUS\r\n"
    "        .ENDM\r\n"
    "        .MACRO  OUTER\r\n"
    "        INNER   1\r\n"
    "        .ENDM\r\n"
    "\t.DB 0\r\n"
    "\tOUTER\r\n";

TEST(MacroListing, ShowsEachExpandedLineMarkedWithItsCode) {
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    const std::string source = kPair + "START:  PAIR    1, 2\r\n        .DB     3\r\n";
    ScratchAssembly result = AssembleInScratch(program, source);
    const std::vector<std::string> lines = SplitLines(result.listing);
    const std::vector<std::string> expected = {
        "000005 0000                  START:  PAIR    1, 2",
        "000006+0000 01                .DB 1",
        "000007+0001 02                .DB 2",
        "000008 0002 03                       .DB     3",
    };
    // Looks for each line anywhere in the listing, so headings and other lines around them do not
    // matter.
    for (const std::string& line : expected) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end())
          << line << "\nin:\n" << result.listing;
    }
    // The total counts expanded lines too; the source itself has just six.
    EXPECT_NE(result.run.output.find("000009 lines assembled"), std::string::npos)
        << result.run.output;
  }
}

TEST(MacroDiagnostics, FaultInsideABodyInEveryForm) {
  const std::string& source = kFaultSource;
  const std::vector<DiagnosticForm> forms = {
      {{}, " ***** undefined opcode in line     12,column= 13", {}},
      {{"--diagnostic-format=gnu"},
       "",
       {"TEST.ASM:9:9: warning: undefined opcode [20]",
        "TEST.ASM:3: note: in the body of macro INNER",
        "TEST.ASM:6: note: in the body of macro OUTER"}},
      {{"--diagnostic-format=vc"},
       "",
       {"TEST.ASM(9,2): warning 20: undefined opcode",
        "TEST.ASM(3): note: in the body of macro INNER",
        "TEST.ASM(6): note: in the body of macro OUTER"}},
  };
  ExpectEveryDiagnosticForm(source, forms);
}

TEST(MacroDiagnostics, PassTwoFaultInsideABodyIsShownAtTheUse) {
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    ScratchAssembly result =
        AssembleInScratch(program, " .MACRO FAR, T\r\n .DB T\r\n .ENDM\r\n FAR LATER\r\n"
                                   " .ORG 300\r\nLATER: .DB 0\r\n",
                          {"--diagnostic-format=gnu"});
    EXPECT_EQ(SplitLines(result.run.errors, "\n"),
              (std::vector<std::string>{
                  "TEST.ASM:4:2: warning: expression must be in range -128 to 255 [36]",
                  "TEST.ASM:2: note: in the body of macro FAR"}))
        << result.run.errors;
  }
}

// A string left open in an argument ends with the expansion, as one ends with an included
// file: the lines after the use are assembled and listed beside their own bytes, and a run with
// the listing and one with -L report the same diagnostics at the same lines.
TEST(MacroText, AStringEndsWithItsExpansion) {
  // The open string takes in the rest of the expansion, including its line ends, so the NOP of the
  // body becomes text and not an instruction. The NOP after the use is the one that must assemble.
  const std::string source =
      " .MACRO PUT, T\r\n .DB T\r\n NOP\r\n .ENDM\r\n PUT \"ab\r\n NOP\r\n .DW LATER\r\n"
      " .DB 9\r\n";
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    ScratchAssembly listed = AssembleInScratch(program, source, {"--quiet", "-S"});
    EXPECT_EQ(listed.run.output,
              " ***** string > 255 characters in line      6,column= 16\n"
              "undefined symbol on second pass on line:000008 column:6\n");
    // Ten bytes of string (ab, line end, space, NOP, line end), then 00 for the real NOP, 0000 for
    // the undefined word and 09.
    EXPECT_EQ(IntelDataHex(listed.object), "61620D0A204E4F500D0A00000009");
    // The whole listing is compared, in order. A row holds eight bytes, so the last two of the
    // string go on a continuation row at address 0008.
    EXPECT_EQ(SplitLines(listed.listing),
              (std::vector<std::string>{
                  "000001 0000                   .MACRO PUT, T",
                  "000002 0000                   .DB T",
                  "000003 0000                   NOP",
                  "000004 0000                   .ENDM",
                  "000005 0000                   PUT \"ab",
                  "000006+0000 61620D0A204E4F50  .DB \"ab",
                  "       0008 0D0A            ",
                  "                                            ^",
                  "  *****  Warning  ***** string > 255 characters",
                  "000007 000A 00                NOP",
                  "000008 000B 0000              .DW LATER",
                  "                                  ^",
                  "  *****  Warning  ***** undefined symbol on second pass",
                  "000009 000D 09                .DB 9",
                  ""}));
    ScratchAssembly unlisted = AssembleInScratch(program, source, {"--quiet", "-L"});
    // Line numbers and bytes must not depend on whether the expanded lines are listed.
    EXPECT_EQ(unlisted.run.output, listed.run.output);
    EXPECT_EQ(unlisted.object, listed.object);
  }
}

// A fan of empty macros: each level uses the one below sixteen times, so that one use at the
// top would make 16^6 expansions of no text. Each expansion costs its share of the cap besides
// its text, so the run ends its expansions with 77 and its memory stays small (the bound is
// generous: a few tens of MiB are expected).
TEST(MacroLimits, AFanOfEmptyUsesEndsAtTheCap) {
  std::string source = " .MACRO F0\r\n .ENDM\r\n";
  // Uses nest seven deep at most, F6 down to F0, far below the depth limit of 64. What has to stop
  // this source is therefore the cap on the amount of expansion: sixteen uses on each of six
  // levels would come to 16,777,216 expansions of F0.
  for (int level = 1; level <= 6; ++level) {
    source += " .MACRO F" + std::to_string(level) + "\r\n";
    for (int use = 0; use < 16; ++use) source += " F" + std::to_string(level - 1) + "\r\n";
    source += " .ENDM\r\n";
  }
  source += " F6\r\n .DB 1\r\n";
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    // The cap has to hold with the listing and without it.
    for (const char* listing : {"+L", "-L"}) {
      ScratchFolder scratch;
      scratch.Write("TEST.ASM", source);
      RunResult run = RunProgramLimited(program, {"TEST", listing, "--quiet"}, scratch.dir, -1, 120);
      // Reaching the cap is reported as a diagnostic but does not make the run fail.
      EXPECT_EQ(run.exitStatus, 0) << run.errors;
      EXPECT_EQ(CountMatches(run.output, "macro expansions too long"), 1) << run.output;
      // One line end in all: the message appears once, not again for each pending use, and nothing
      // else is printed.
      EXPECT_EQ(CountMatches(run.output, "\n"), 1) << run.output;
      // The line after the use is still assembled.
      EXPECT_EQ(IntelDataHex(scratch.Read("TEST.OBJ")), "01");
      // The bound is 200 MiB, given in KiB.
      EXPECT_LT(run.peakRssKiB, 200 * 1024) << listing;
    }
  }
}

// A block of .IF left open in a body is a fault where the expansion ends; the editor forms
// show it at the use, name the .IF by its line in the body's file, and note the body.
TEST(MacroDiagnostics, BlockLeftOpenInABodyInEveryForm) {
  const std::string source = " .MACRO OPEN\r\n .IF 1\r\n .DB 1\r\n .ENDM\r\n NOP\r\n OPEN\r\n"
                             " .DB 2\r\n";
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    ScratchAssembly result = AssembleInScratch(program, source, {"--quiet"});
    EXPECT_EQ(result.run.output,
              " ***** .IF without .ENDIF, opened in line 7 in line      8,column=  0\n");
    // The open block ends with the expansion: .DB 2 after the use still gives its byte, behind 00
    // for NOP and 01 from the body.
    EXPECT_EQ(IntelDataHex(result.object), "000102");
    result = AssembleInScratch(program, source, {"--quiet", "--diagnostic-format=gnu"});
    // The editor form goes to standard error, unlike the console form checked above, and ranks
    // this fault as an error.
    EXPECT_EQ(result.run.errors, "TEST.ASM:6:2: error: .IF without .ENDIF, opened in line TEST.ASM:2 [65]\n"
                                 "TEST.ASM:3: note: in the body of macro OPEN\n");
  }
}

}  // namespace
