// Conditional assembly end to end in both programs: branches taken and not taken, nesting,
// .IFDEF and .IFNDEF, the faults of unbalanced blocks and of conditions not known in pass
// one, the listing of lines left out, and the names given values by --define.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "core/channels/Diagnostics.h"

namespace {

// One source and what either program must make of it. The same case runs through both programs, so
// its bytes and codes must hold for both. The name serves only to label the printed parameter: the
// suite below passes no name generator, so GoogleTest numbers the tests by position, and a case
// inserted in the middle shifts the numbers after it.
struct ConditionalCase {
  const char* name;
  std::string source;
  std::vector<std::string> options;
  // Hex digits in upper case without separators, two to a byte. An empty string demands that no
  // data byte is emitted, as for a source whose only .DB stands in a branch not taken.
  std::string data;              // the object bytes
  std::vector<int> diagnostics;  // every code the console must name; also the total count
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// ConditionalCase. Without it a failing parameter would be printed as the raw bytes of the struct.
void PrintTo(const ConditionalCase& c, std::ostream* os) { *os << c.name; }

class ConditionalTest : public ::testing::TestWithParam<ConditionalCase> {};

// Faults in the source do not change the exit status: 0 is expected also of the cases that list
// diagnostics, while a refused option gives 2 in the --define test further down. The bytes are
// checked even when there are faults, which pins down how assembly goes on after them.
TEST_P(ConditionalTest, AssemblesOnlyTheBranchTaken) {
  const ConditionalCase& c = GetParam();
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    ScratchAssembly result = AssembleInScratch(program, c.source, c.options);
    EXPECT_EQ(result.run.exitStatus, 0);
    EXPECT_EQ(IntelDataHex(result.object), c.data) << result.run.output;
    // The total makes repeats count. For {66, 66} the search below is satisfied by one occurrence
    // of the message, and only this comparison demands the second. It also catches a diagnostic
    // that the case does not list, so a code must be written once for each time it is reported.
    EXPECT_EQ(ErrorsDetected(result.run.output), static_cast<int>(c.diagnostics.size()))
        << result.run.output;
    for (int code : c.diagnostics) {
      EXPECT_NE(result.run.output.find(std::string(MessageText(code))), std::string::npos)
          << "diagnostic " << code << " missing from:\n" << result.run.output;
    }
  }
}

// Wraps depth taken blocks around a .DB 1 and one block that is not taken. For 70 this gives 70
// .IF 1 lines, the byte 01, an inner .IF 0 that must drop its .DB 2, 70 .ENDIF lines and the byte
// 03, so 0103. A block lost or counted twice on the way would show as diagnostic 65 or 63.
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += " .IF 1\r\n";
  text += " .DB 1\r\n .IF 0\r\n .DB 2\r\n .ENDIF\r\n";
  for (int i = 0; i < depth; ++i) text += " .ENDIF\r\n";
  return text + " .DB 3\r\n";
}

// Every line here is a fault where it is assembled.
const char* const kFaultyLines =
    " LD A,(\r\n"
    " .DB \"never closed\r\n"
    " .DB 'AB\r\n"
    " .DB ?\r\n"
    " FOO BAR\r\n"
    "L: L: .DB 1\r\n"
    " .ORG FORWARD\r\n"
    " .ENDIF\r\n"
    ;

// Two cases worth tracing. In the .ELSEIF chain V is 3: 3 AND 8 and 3 AND 4 are 0, 3 AND 2 is 2,
// so 03 is emitted, and the last condition, also true, is not taken. In DefinesGiveValuesAndNames
// the words stand high byte first: 01 from .IFDEF DEBUG, then C000, 0041 for 'A', FFFF for -1,
// 0001 for DEBUG given no value, and 0002. TWICE is defined twice, the second time in lower case,
// and the later value replaces C000H SHR 8.
INSTANTIATE_TEST_SUITE_P(
    Branches, ConditionalTest,
    ::testing::Values(
        ConditionalCase{"IfTakenAndNotTaken",
                        " .IF 1\r\n .DB 1\r\n .ENDIF\r\n .IF 0\r\n .DB 2\r\n .ENDIF\r\n", {},
                        "01", {}},
        ConditionalCase{"ElseAfterEitherBranch",
                        " .IF 5\r\n .DB 1\r\n .ELSE\r\n .DB 2\r\n .ENDIF\r\n"
                        " .IF 0\r\n .DB 3\r\n .ELSE\r\n .DB 4\r\n .ENDIF\r\n", {},
                        "0104", {}},
        ConditionalCase{"ElseifChainTakesTheFirstTrue",
                        " .EQU V, 3\r\n .IF V AND 8\r\n .DB 1\r\n .ELSEIF V AND 4\r\n .DB 2\r\n"
                        " .ELSEIF V AND 2\r\n .DB 3\r\n .ELSEIF V AND 1\r\n .DB 4\r\n"
                        " .ELSE\r\n .DB 5\r\n .ENDIF\r\n", {},
                        "03", {}},
        ConditionalCase{"NestedSeventyDeep", Nested(70), {}, "0103", {}},
        ConditionalCase{"BlocksInsideABranchNotTakenBalance",
                        " .IF 0\r\n .IF 1\r\n .DB 1\r\n .ELSE\r\n .DB 2\r\n .ENDIF\r\n"
                        " .DB 3\r\n .ELSE\r\n .DB 4\r\n .ENDIF\r\n", {},
                        "04", {}},
        ConditionalCase{"IfdefAndIfndef",
                        " .EQU SEEN, 0\r\n .IFDEF SEEN\r\n .DB 1\r\n .ENDIF\r\n"
                        " .IFNDEF SEEN\r\n .DB 2\r\n .ENDIF\r\n .IFDEF LATER\r\n .DB 3\r\n"
                        " .ENDIF\r\n .IFNDEF LATER\r\n .DB 4\r\n .ENDIF\r\nLATER: .DB 5\r\n", {},
                        "010405", {}},
        ConditionalCase{"LabelBeforeIfBelongsToTheLine",
                        " .DB 0\r\nHERE: .IF 1\r\nTHERE: .ELSE\r\nGONE: .IF 1\r\n .ENDIF\r\n"
                        ".ENDIF\r\n .DB HERE, THERE\r\n", {},
                        "000101", {}},
        ConditionalCase{"LabelOfABranchNotTakenStaysUndefined",
                        " .IF 0\r\nSKIPPED: .DB 1\r\n .ENDIF\r\n .DB SKIPPED\r\n", {},
                        "00", {40}},
        ConditionalCase{"ForwardReferenceCountsAsFalse",
                        " .IF LATER\r\n .DB 1\r\n .ELSE\r\n .DB 2\r\n .ENDIF\r\n"
                        " .IF 0\r\n .ELSEIF LATER\r\n .DB 3\r\n .ENDIF\r\nLATER: .DB 4\r\n", {},
                        "0204", {66, 66}},
        ConditionalCase{"FaultyLinesOfABranchNotTakenAreSilent",
                        std::string(" .IF 0\r\n") + kFaultyLines + " .DB 1\r\n", {}, "01", {}},
        ConditionalCase{"EndInABranchNotTakenDoesNotEndTheSource",
                        " .IF 0\r\n .END\r\n .ENDIF\r\n .DB 1\r\n", {}, "01", {}},
        ConditionalCase{"WithoutIf",
                        " .ELSEIF 1\r\n .ELSE\r\n .ENDIF\r\n .DB 1\r\n", {}, "01", {63, 63, 63}},
        ConditionalCase{"SecondElseAndElseifAfterElse",
                        " .IF 0\r\n .ELSE\r\n .DB 1\r\n .ELSE\r\n .DB 2\r\n .ELSEIF 1\r\n"
                        " .DB 3\r\n .ENDIF\r\n .IF 1\r\n .ELSE\r\n .ELSE\r\n .ENDIF\r\n", {},
                        "010203", {64, 64, 64}},
        ConditionalCase{"SecondElseInsideABranchNotTaken",
                        " .IF 0\r\n .IF 1\r\n .ELSE\r\n .ELSE\r\n .ENDIF\r\n .ENDIF\r\n", {}, "",
                        {64}},
        ConditionalCase{"BlocksOpenAtTheEnd",
                        " .IF 1\r\n .DB 1\r\n .IF 0\r\n .DB 2\r\n", {}, "01", {65, 65}},
        ConditionalCase{"SourceEndsInsideALineNotTaken",
                        " .IF 0\r\n .DB 2", {}, "", {65}},
        // A block ends with the expansion that opened it, and the lines of a body cannot go on
        // or close a block opened around the use.
        ConditionalCase{"BlockNotTakenEndsWithTheExpansion",
                        " .MACRO OPEN\r\n .IF 0\r\n .DB 1\r\n .ENDM\r\n OPEN\r\n .DB 2\r\n",
                        {}, "02", {65}},
        ConditionalCase{"BlockTakenEndsWithTheExpansion",
                        " .MACRO OPEN\r\n .IF 1\r\n .DB 1\r\n .ENDM\r\n OPEN\r\n .DB 2\r\n"
                        " .ENDIF\r\n",
                        {}, "0102", {65, 63}},
        ConditionalCase{"ElseInABodyLeavesTheUsersBlock",
                        " .MACRO FLIP\r\n .ELSE\r\n .ENDM\r\n .IF 1\r\n .DB 1\r\n FLIP\r\n"
                        " .DB 2\r\n .ENDIF\r\n",
                        {}, "0102", {63}},
        ConditionalCase{"ElseifInABodyLeavesTheUsersBlock",
                        " .MACRO ALT\r\n .ELSEIF 1\r\n .DB 2\r\n .ENDM\r\n .IF 1\r\n .DB 1\r\n"
                        " ALT\r\n .ENDIF\r\n",
                        {}, "0102", {63}},
        ConditionalCase{"EndifInABodyLeavesTheUsersBlock",
                        " .MACRO CLOSE\r\n .ENDIF\r\n .ENDM\r\n .IF 1\r\n CLOSE\r\n .ELSE\r\n"
                        " .DB 1\r\n .ENDIF\r\n",
                        {}, "", {63}},
        ConditionalCase{"BlocksOfNestedExpansionsEndWithEach",
                        " .MACRO INNR\r\n .IF 0\r\n .ENDM\r\n .MACRO OUTR\r\n .IF 1\r\n INNR\r\n"
                        " .DB 1\r\n .ENDIF\r\n .ENDM\r\n OUTR\r\n .DB 2\r\n",
                        {}, "0102", {65}},
        // A condition that draws a diagnostic is false: its value is what is left of a faulty
        // expression.
        ConditionalCase{"ConditionWithAFaultIsFalse",
                        " .IF 2 ? 3\r\n .DB 1\r\n .ELSEIF 1/0\r\n .DB 2\r\n .ELSEIF (1\r\n"
                        " .DB 3\r\n .ELSE\r\n .DB 4\r\n .ENDIF\r\n",
                        {}, "04", {30, 22, 13, 11}},
        ConditionalCase{"IfdefWithoutAName",
                        " .IFDEF 5\r\n .DB 1\r\n .ENDIF\r\n .IFNDEF\r\n .DB 2\r\n .ENDIF\r\n",
                        {}, "", {67, 67}},
        ConditionalCase{"DefinesGiveValuesAndNames",
                        " .IFDEF DEBUG\r\n .DB 1\r\n .ENDIF\r\n .IFDEF RELEASE\r\n .DB 2\r\n"
                        " .ENDIF\r\n .DW BASE, CH, LOW1, DEBUG, TWICE\r\n",
                        {"--define=DEBUG", "--define", "BASE=0C000H", "--define=CH='A'",
                         "--define=low1=-1", "--define=TWICE=BASE SHR 8", "--define=twice=2"},
                        "01C0000041FFFF00010002", {}},
        ConditionalCase{"DefinedNameRedefinedBySource",
                        " .EQU CLOCK, 4\r\nCLOCK: .DB CLOCK\r\n", {"--define=CLOCK=8"}, "08",
                        {12, 12}}));

// Returns the listing, and hands out the console text only to a caller that passes a string for
// it. Both come from the same run, so a test can compare the two reports of one diagnostic.
std::string BuildListing(const std::string& program, const std::string& source,
                         std::string* console = nullptr) {
  ScratchAssembly result = AssembleInScratch(program, source, {"-S"});
  if (console != nullptr) *console = result.run.output;
  return result.listing;
}

TEST(ConditionalListing, LinesLeftOutShowNoAddressNorBytes) {
  const std::string source =
      " .DB 1\r\n"
      " .IF 0\r\n"
      " .DB 2\r\n"
      "X: .IF 1\r\n"
      " .ELSE\r\n"
      " .ELSE\r\n"
      " .ENDIF\r\n"
      " .ELSEIF 1\r\n"
      " .DB 3\r\n"
      " .ENDIF\r\n"
      " .IF 1\r\n";
  const std::string expected =
      "000001 0000 01                .DB 1\r\n"
      "000002 0001                   .IF 0\r\n"
      "000003                  .DB 2\r\n"
      "000004                 X: .IF 1\r\n"
      "000005                  .ELSE\r\n"
      "000006                  .ELSE\r\n"
      "                              ^\r\n"
      "  ******  Error  ****** .ELSEIF or .ELSE after .ELSE\r\n"
      "000007                  .ENDIF\r\n"
      "000008 0001                   .ELSEIF 1\r\n"
      "000009 0001 03                .DB 3\r\n"
      "000010 0002                   .ENDIF\r\n"
      "000011 0002                   .IF 1\r\n"
      "  ******  Error  ****** .IF without .ENDIF, opened in line 11\r\n"
      "\r\n";
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    std::string console;
    EXPECT_EQ(BuildListing(program, source, &console), expected);
    const std::string report =
        "start assembly\n"
        " ***** .ELSEIF or .ELSE after .ELSE in line      6,column=  2\n"
        " ***** .IF without .ENDIF, opened in line 11 in line     11,column=  0\n"
        "second pass\n"
        "000012 lines assembled\n"
        "     2 Errors detected\n";
    EXPECT_NE(console.find(report), std::string::npos) << console;
  }
}

TEST(ConditionalListing, ListingOffLeavesTheLinesOutAsBefore) {
  const std::string source =
      " .COMMAND -L\r\n .IF 0\r\n .DB 1\r\n .ENDIF\r\n .COMMAND +L\r\n .IF 0\r\n .DB 2\r\n"
      " .ENDIF\r\n";
  const std::string expected =
      "000006 0000                   .IF 0\r\n"
      "000007                  .DB 2\r\n"
      "000008 0000                   .ENDIF\r\n"
      "\r\n";
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    EXPECT_EQ(BuildListing(program, source), expected);
  }
}

// A bad --define is refused before any assembly: status 2, one line of error, nothing on the
// standard output and no output file. This differs from a fault in the source, which leaves status
// 0 and is reported on the console.
TEST(DefineOption, RefusesABadNameOrValueAndWritesNothing) {
  struct Refused {
    const char* argument;
    const char* problem;
  };
  // The first three arguments fail on the name: a leading digit, a register and an operator word.
  // The next six have the acceptable name X and fail on the value, which may be empty, undefined,
  // a list, a string of two characters or tied to the location counter. The last has no name at
  // all.
  const Refused cases[] = {
      {"--define=9LIVES", "--define=9LIVES: NAME must be a name a source could define"},
      {"--define=B=1", "--define=B=1: NAME must be a name a source could define"},
      {"--define=AND", "--define=AND: NAME must be a name a source could define"},
      {"--define=X=", "--define=X=: VALUE must be a constant written as in a source"},
      {"--define=X=LATER", "--define=X=LATER: VALUE must be a constant"},
      {"--define=X=1,2", "--define=X=1,2: VALUE must be a constant"},
      {"--define=X='AB'", "--define=X='AB': VALUE must be a constant"},
      // The location counter has no value before the first line.
      {"--define=X=*", "--define=X=*: VALUE must be a constant"},
      {"--define=X=*+1", "--define=X=*+1: VALUE must be a constant"},
      {"--define=", "option --define needs a name"},
  };
  for (const std::string& program : kEachProgram) {
    for (const Refused& c : cases) {
      SCOPED_TRACE(c.argument);
      // A new folder for each argument, so that a file left by one run can't decide the checks for
      // another.
      ScratchFolder scratch;
      // The source is valid, so a missing TEST.LST or TEST.OBJ can only come from the refusal of
      // the option and not from a fault in the text.
      scratch.Write("TEST.ASM", " .DB 1\r\n");
      RunResult run = RunProgram(program, {c.argument, "TEST"}, scratch.dir);
      EXPECT_EQ(run.exitStatus, 2);
      EXPECT_EQ(run.output, "");
      EXPECT_EQ(CountMatches(run.errors, "\n"), 1) << run.errors;
      // A search for part of the line, since the program may put its own name before the problem
      // or a hint after it. The shorter texts ending in "must be a constant" therefore match the
      // longer wording as well.
      EXPECT_NE(run.errors.find(c.problem), std::string::npos) << run.errors;
      EXPECT_FALSE(scratch.Has("TEST.LST"));
      EXPECT_FALSE(scratch.Has("TEST.OBJ"));
    }
  }
}

}  // namespace
