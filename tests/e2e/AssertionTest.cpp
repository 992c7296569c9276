// .ASSERT and .ERROR end to end in both programs: an assertion that holds, one that fails in
// pass one and one that can only fail in pass two, the text given or the expression's own,
// .ERROR in a branch taken and one not taken, the faults of their operands, every diagnostic
// form, the listing, and the exit status of --fail-on-errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramRunner.h"

namespace {

// One row is a program and all it must report. An empty `errors` also means that the run must end
// with status 0, any other list that it must end with 1.
struct AssertionCase {
  const char* what;
  std::string source;
  std::vector<std::string> errors;  // standard error in the gnu form, line by line
};

// The columns are counted from 1 and point at the operand: in " .ASSERT  1 + 1 = 3" the word fills
// columns 2 to 8 and two blanks follow, so the failure is at 11. With no operand the column is the
// one just after the word, 8 for a bare .ERROR. In a macro use the error stands at the use, 5:2,
// and a note names the line of the body.
const AssertionCase kCases[] = {
    {"HoldsInPassOne", " .ASSERT 1\r\n .ASSERT 2 > 1, \"two\"\r\n", {}},
    {"HoldsInPassTwo", " .ASSERT LATER = 5\r\n .EQU LATER, 5\r\n", {}},
    {"FailsWithTheExpressionAsItsText",
     " .ASSERT  1 + 1 = 3  ; the sum\r\n",
     {"TEST.ASM:1:11: error: assertion failed: 1 + 1 = 3 [90]"}},
    {"FailsWithItsText",
     " .ASSERT 0, \"never\"\r\n",
     {"TEST.ASM:1:10: error: assertion failed: never [90]"}},
    {"FailsOnlyInPassTwo",
     " .ASSERT TABLEND - TABLE <= 256, \"table crosses a page\"\r\n .ASSERT LATER < 5\r\n"
     "TABLE: .DS 300\r\nTABLEND:\r\n .EQU LATER, 5\r\n",
     {"TEST.ASM:1:10: error: assertion failed: table crosses a page [90]",
      "TEST.ASM:2:10: error: assertion failed: LATER < 5 [90]"}},
    {"ErrorTakenAndNotTaken",
     " .EQU BOARD, 2\r\n .IF BOARD = 3\r\n .ERROR \"not this one\"\r\n .ASSERT 0\r\n .ELSE\r\n"
     " .ERROR \"board 2 is not supported\"\r\n .ENDIF\r\n",
     {"TEST.ASM:6:9: error: .ERROR: board 2 is not supported [91]"}},
    {"ErrorAndAssertInAMacroUse",
     " .MACRO NEED, N\r\n .ASSERT N\r\n .ENDM\r\n NEED 1\r\n NEED 2-2\r\n",
     {"TEST.ASM:5:2: error: assertion failed: 2-2 [90]",
      "TEST.ASM:2: note: in the body of macro NEED"}},
    {"FaultsOfTheOperands",
     " .ERROR\r\n .ERROR BOARD\r\n .ASSERT\r\n .ASSERT 1, 2\r\n",
     {"TEST.ASM:1:8: error: text in double quotes expected [92]",
      "TEST.ASM:2:9: error: text in double quotes expected [92]",
      "TEST.ASM:3:9: warning: improperly formed expression--operand expected [24]",
      "TEST.ASM:4:13: error: text in double quotes expected [92]"}},
};

TEST(Assertion, DiagnosticsWhereTheSourceChecksItself) {
  for (const std::string& program : kEachProgram) {
    for (const AssertionCase& c : kCases) {
      SCOPED_TRACE(program + " " + c.what);
      ScratchAssembly result =
          AssembleInScratch(program, c.source, {"--diagnostic-format=gnu", "--fail-on-errors"});
      // The whole list is compared, so an additional, missing or reordered diagnostic fails the
      // row, and a row without errors needs standard error to be empty.
      EXPECT_EQ(SplitLines(result.run.errors, "\n"), c.errors) << result.run.errors;
      EXPECT_EQ(result.run.exitStatus, c.errors.empty() ? 0 : 1);
    }
  }
}

TEST(Assertion, FailureInEveryFormAndTheListing) {
  const std::string source = " .ASSERT LATER = 4, \"wrong\"\r\n .ERROR \"stop\"\r\n .EQU LATER, 5\r\n";
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    ScratchAssembly console = AssembleInScratch(program, source);
    EXPECT_NE(console.run.output.find(" ***** .ERROR: stop in line      2,column=  9\n"),
              std::string::npos) << console.run.output;
    // A pass two diagnostic has another console form than the pass one line above: the line number
    // is filled with zeros to six digits and the column is not padded.
    EXPECT_NE(console.run.output.find("assertion failed: wrong on line:000001 column:10\n"),
              std::string::npos) << console.run.output;
    // Each fault counts once, though both passes read its line.
    EXPECT_EQ(ErrorsDetected(console.run.output), 2);
    const std::vector<std::string> listing = SplitLines(console.listing);
    std::string shown;
    // Only the diagnostic lines are kept, so the rest of the listing cannot affect the comparison.
    for (const std::string& line : listing) {
      if (line.find("*****") != std::string::npos) shown += line + "\n";
    }
    EXPECT_EQ(shown, "  ******  Error  ****** assertion failed: wrong\n"
                     "  ******  Error  ****** .ERROR: stop\n") << console.listing;
    ScratchAssembly vc = AssembleInScratch(program, source, {"--diagnostic-format=vc"});
    EXPECT_EQ(SplitLines(vc.run.errors, "\n"),
              (std::vector<std::string>{"TEST.ASM(2,9): error 91: .ERROR: stop",
                                        "TEST.ASM(1,10): error 90: assertion failed: wrong"}))
        << vc.run.errors;
  }
}

}  // namespace
