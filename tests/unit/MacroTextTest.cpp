// The text work of macros: arguments split at the commas that separate them, parameters
// replaced only where they stand as whole names, the operation word found after labels, and
// the names made for local names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/directives/MacroText.h"

namespace {

// Copies the views into strings, so the result no longer depends on the temporary string each
// caller builds from a case's operands.
std::vector<std::string> Split(const std::string& operands) {
  std::vector<std::string> out;
  for (std::string_view part : SplitArguments(operands)) out.emplace_back(part);
  return out;
}

TEST(MacroText, ArgumentsSplitOnlyAtCommasThatSeparate) {
  struct Case {
    const char* operands;
    std::vector<std::string> arguments;
  };
  // Blank or comment-only operands give no argument at all, but a comma always leaves one after
  // it, so "1, ; two" ends in an empty argument. In H'1F the quote opens no string, and the comma
  // behind it still separates.
  const Case cases[] = {
      {"", {}},
      {"   ; only a comment", {}},
      {"5", {"5"}},
      {" 1 , 2,3 ", {"1", "2", "3"}},
      {"(1,2), 3", {"(1,2)", "3"}},
      {"((A,B),C),D", {"((A,B),C)", "D"}},
      {"\"a,b\", 'x'", {"\"a,b\"", "'x'"}},
      {"',', 2", {"','", "2"}},
      {"\"q\\\",\", 1", {"\"q\\\",\"", "1"}},
      {"H'1F, 2", {"H'1F", "2"}},
      {"1,,3", {"1", "", "3"}},
      {"1, ; two", {"1", ""}},
      {"\";\", 4 ; comment, with comma", {"\";\"", "4"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Split(c.operands), c.arguments) << c.operands;
  }
}

TEST(MacroText, ParametersReplacedAsWholeNamesOnly) {
  // Names and values pair up by index: N becomes 7, COUNT becomes B and PARAMETER1 becomes X.
  const std::vector<MacroName> names = {NameOf("N"), NameOf("count"), NameOf("PARAMETER1")};
  const std::vector<std::string_view> values = {"7", "B", "X"};
  struct Case {
    const char* line;
    const char* expanded;
  };
  // Names count for eight characters only. PARAMETER1 is held as PARAMETE, so PARAMETER2 and
  // PARAMETE both match it, while the seven characters of PARAMET do not.
  const Case cases[] = {
      {" LD A,N", " LD A,7"},
      {" LD A,NN+N1+N", " LD A,NN+N1+7"},
      {"N: .DB n", "7: .DB 7"},
      {" .DB \"N\", 'N', N ; N", " .DB \"N\", 'N', 7 ; N"},
      {" LD COUNT,0FFH", " LD B,0FFH"},
      {" .DB 12N, $NN, H'1F, N", " .DB 12N, $NN, H'1F, 7"},
      {" .DW PARAMETER2", " .DW X"},
      {" .DW PARAMETE", " .DW X"},
      {" .DW PARAMET", " .DW PARAMET"},
      {" .DB \"a\\\"N\", N", " .DB \"a\\\"N\", 7"},
  };
  for (const Case& c : cases) {
    std::string out;
    SubstituteLine(c.line, names, values, out);
    EXPECT_EQ(out, c.expanded) << c.line;
  }
}

TEST(MacroText, OperationWordStandsAfterTheLabels) {
  struct Case {
    const char* line;
    const char* operation;
  };
  const Case cases[] = {
      {"        .ENDM", ".ENDM"},
      {"A: B:.endm ; x", ".endm"},
      {"LOOP:", ""},
      {"; comment", ""},
      {"", ""},
      {"\tDJNZ LOOP", "DJNZ"},
  };
  for (const Case& c : cases) {
    const std::string line = c.line;
    const LineWords words = FindOperationWord(line);
    // A line without an operation must give equal start and end, with the start no further than
    // the line's length, or substr throws.
    EXPECT_EQ(line.substr(words.operationStart, words.operationEnd - words.operationStart),
              c.operation)
        << c.line;
  }
}

TEST(MacroText, LocalNamesAreEightCharactersAfterTwoDots) {
  // The number is written in base 36, digits before letters: 35 is Z and 36 carries to 10.
  EXPECT_EQ(std::string(LocalName(0).text, 8), "..000000");
  EXPECT_EQ(std::string(LocalName(35).text, 8), "..00000Z");
  EXPECT_EQ(std::string(LocalName(36).text, 8), "..000010");
  EXPECT_FALSE(SameName(LocalName(1), LocalName(2)));
}

TEST(MacroText, NamesFollowTheSymbolTableRules) {
  EXPECT_TRUE(IsWholeName("loop_1"));
  EXPECT_TRUE(IsWholeName(".X"));
  EXPECT_FALSE(IsWholeName("1X"));
  EXPECT_FALSE(IsWholeName("A B"));
  EXPECT_FALSE(IsWholeName(""));
  // Nine characters are cut to eight and case is ignored, so Counter99 becomes COUNTER9.
  EXPECT_TRUE(SameName(NameOf("Counter99"), NameOf("COUNTER9")));
  EXPECT_EQ(NameText(NameOf("ab")), "AB");
}

}  // namespace
