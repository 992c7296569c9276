// Comparisons end to end in both programs: each operator true and false, unsigned, their
// level below the sums and the logical operators, the shifts beside them, .IF with each, and
// the forms around them that stay faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramRunner.h"

namespace {

struct ComparisonCase {
  const char* expression;
  const char* word;   // the .DW bytes, low byte first
};

// True is 0FFFFH, false 0.
const ComparisonCase kComparisons[] = {
    {"1 = 1", "FFFF"},        {"1 = 2", "0000"},        {"3 == 3", "FFFF"},
    {"3 == 4", "0000"},       {"1 <> 2", "FFFF"},       {"2 <> 2", "0000"},
    {"1 != 2", "FFFF"},       {"2 != 2", "0000"},       {"1 < 2", "FFFF"},
    {"2 < 2", "0000"},        {"2 <= 2", "FFFF"},       {"3 <= 2", "0000"},
    {"3 > 2", "FFFF"},        {"2 > 2", "0000"},        {"2 >= 2", "FFFF"},
    {"1 >= 2", "0000"},
    // Unsigned: -1 is 0FFFFH, above every other word.
    {"-1 > 1", "FFFF"},       {"-1 < 0", "0000"},       {"8000H > 7FFFH", "FFFF"},
    // Each side is a whole sum, and AND, OR, XOR bind tighter still.
    {"1+1 = 2", "FFFF"},      {"2 = 1+1", "FFFF"},      {"6 AND 3 = 2", "FFFF"},
    {"6 AND (3 = 2)", "0000"}, {"1 OR 2 = 3", "FFFF"},   {"2*3 = 6", "FFFF"},
    // The results combine with NOT and AND; a chain compares from the left.
    {"NOT (1 = 2)", "FFFF"},  {"(1 < 2) AND (3 > 2)", "FFFF"}, {"1 < 2 < 3", "0000"},
    {"(1 = 1) + 1", "0000"},
    // The shifts stay shifts.
    {"1 << 4", "0010"},       {"100H >> 4", "0010"},    {"1 << 2 = 4", "FFFF"},
    // A forward reference is compared in pass two.
    {"LATER = 5", "FFFF"},    {"LATER > 5", "0000"},
};

TEST(Comparison, EachOperatorGivesAllOnesOrZero) {
  for (const std::string& program : kEachProgram) {
    for (const ComparisonCase& c : kComparisons) {
      const std::string source =
          std::string(" .DW ") + c.expression + "\r\n .EQU LATER, 5\r\n .END\r\n";
      EXPECT_EQ(DataAndDiagnosticsMismatch(program, source, c.word, {}), "")
          << program << ": " << c.expression;
    }
  }
}

TEST(Comparison, IfTakesTheBranchOfEachComparison) {
  const char* const conditions[] = {"BOARD = 2",  "BOARD == 2", "BOARD <> 3", "BOARD != 3",
                                    "BOARD < 3",  "BOARD <= 2", "BOARD > 1",  "BOARD >= 2",
                                    "FLAGS AND 3 = 1", "BOARD = 1+1"};
  const char* const falseConditions[] = {"BOARD = 3",  "BOARD == 3", "BOARD <> 2",
                                         "BOARD != 2", "BOARD < 2",  "BOARD <= 1",
                                         "BOARD > 2",  "BOARD >= 3", "FLAGS AND 3 = 0"};
  for (const std::string& program : kEachProgram) {
    for (const char* condition : conditions) {
      const std::string source = std::string(" .EQU BOARD, 2\r\n .EQU FLAGS, 5\r\n .IF ") +
                                 condition + "\r\n .DB 1\r\n .ELSE\r\n .DB 2\r\n .ENDIF\r\n";
      EXPECT_EQ(DataAndDiagnosticsMismatch(program, source, "01", {}), "")
          << program << ": " << condition;
    }
    for (const char* condition : falseConditions) {
      const std::string source = std::string(" .EQU BOARD, 2\r\n .EQU FLAGS, 5\r\n .IF ") +
                                 condition + "\r\n .DB 1\r\n .ELSE\r\n .DB 2\r\n .ENDIF\r\n";
      EXPECT_EQ(DataAndDiagnosticsMismatch(program, source, "02", {}), "")
          << program << ": " << condition;
    }
  }
}

// The neighbours of the new operators that were faults before them stay faults: a ! alone, an
// = as an operation word, a comparison without its left side.
TEST(Comparison, FormsAroundTheOperatorsStayFaults) {
  struct Case {
    const char* source;
    const char* data;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {" .DW 1 ! 2\r\n", "0001", {30, 22}},
      {" .DW !1\r\n", "0001", {30}},
      {"X = 5\r\n", "000000", {20}},
      {" .DW = 1\r\n", "0000", {24, 22}},
      {" .DW < 1\r\n", "0000", {24, 22}},
  };
  for (const std::string& program : kEachProgram) {
    for (const Case& c : cases) {
      EXPECT_EQ(DataAndDiagnosticsMismatch(program, c.source, c.data, c.codes), "")
          << program << ": " << c.source;
    }
  }
}

}  // namespace
