// The symbol directives end to end: .EQU, .SET, .CEQU, .CSET, .OPDEF and .NULL, evaluated
// in pass one and deferred to pass two, with their redefinition rules and listing values.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "core/channels/Diagnostics.h"

namespace fs = std::filesystem;

namespace {

// Puts a symbol's value where a test can see it, either in the object bytes through .DB or .DW, or
// in the address field of the listing line. Two tables drive this, one for bytes and console
// messages and one for listing values, and each row runs against every program in kEachProgram, so
// its source must mean the same to all of them. Aliases of mnemonics that differ between the
// processors are therefore tested apart, with one source per processor.
struct DefinitionCase {
  const char* name;
  std::string source;
  std::string data;             // the object bytes, which show the values defined
  std::vector<int> diagnostics; // every code the console must name; also the total count
};

class SymbolDirectiveTest : public ::testing::TestWithParam<DefinitionCase> {};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DefinitionCase; without it a failure would print the parameter as raw bytes.
void PrintTo(const DefinitionCase& c, std::ostream* os) { *os << c.name; }

TEST_P(SymbolDirectiveTest, DefinesValuesInBothPrograms) {
  const DefinitionCase& c = GetParam();
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    ScratchAssembly result = AssembleInScratch(program, c.source);
    EXPECT_EQ(IntelDataHex(result.object), c.data);
    // Comparing the total catches an extra error that the search below would miss, since that
    // search only proves that the listed messages are present.
    EXPECT_EQ(ErrorsDetected(result.run.output), static_cast<int>(c.diagnostics.size()))
        << result.run.output;
    // Order is not checked, and a code listed twice would raise the expected total by two while a
    // single message satisfied both searches.
    for (int code : c.diagnostics) {
      EXPECT_NE(result.run.output.find(std::string(MessageText(code))), std::string::npos)
          << "diagnostic " << code << " missing from:\n" << result.run.output;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Definitions, SymbolDirectiveTest,
    ::testing::Values(
        DefinitionCase{"EquKeepsItsFirstValue", " .EQU A1, 5\r\n .EQU A1, 6\r\n .DB A1\r\n",
                       "05", {12}},
        DefinitionCase{"SetMayBeRepeated", " .SET B1, 5\r\n .SET B1, 6\r\n .DB B1\r\n", "06",
                       {}},
        DefinitionCase{"EquFixesASetSymbol",
                       " .SET C1, 1\r\n .EQU C1, 2\r\n .DB C1\r\n .SET C1, 3\r\n .DB C1\r\n",
                       "0202", {12}},
        DefinitionCase{"EquOfANumber", " .EQU 5, 6\r\n", "", {27}},
        DefinitionCase{"EquOfARegister", " .EQU A, 5\r\n", "", {27}},
        DefinitionCase{"EquWithoutComma", " .EQU K 5\r\n .DB K\r\n", "05", {19}},
        DefinitionCase{"LabelBeforeEqu", " NOP\r\nX: .EQU Y, 7\r\n .DB X, Y\r\n", "000107",
                       {}},
        DefinitionCase{"CequGivesEveryLabelTheValue", "Y: W: .CEQU 7\r\n .DB Y, W\r\n",
                       "0707", {}},
        DefinitionCase{"CequWithoutLabels", " .CEQU 7\r\n", "", {}},
        DefinitionCase{"CequIsFixed", "Y: .CEQU 7\r\nY: .CEQU 8\r\n .DB Y\r\n", "07", {12}},
        DefinitionCase{"CsetIsRedefinable", "Y: .CSET 7\r\nY: .CSET 8\r\n .DB Y\r\n", "08", {}},
        DefinitionCase{"DeferredEquBeforeAndAfterUse",
                       " .DB FV\r\n .EQU FV, LATER+1\r\n .DB FV\r\nLATER: NOP\r\n", "000300",
                       {40}},
        DefinitionCase{"DeferredCequ", "G1: G2: .CEQU LATER\r\n .DB G1, G2\r\nLATER: NOP\r\n",
                       "020200", {}},
        DefinitionCase{"DeferredEquOfAFixedName",
                       " .EQU G, 1\r\n .EQU G, LATER\r\nLATER: NOP\r\n .DB G\r\n", "0001", {27}},
        DefinitionCase{"DeferredEquIsFixed",
                       " .EQU X, LATER\r\n .SET X, 5\r\nLATER: NOP\r\n .DB X\r\n", "0000", {12}},
        DefinitionCase{"DeferredSetIsRedefinable",
                       " .SET X, LATER\r\n .SET X, 5\r\nLATER: NOP\r\n .DB X\r\n", "0005", {}},
        DefinitionCase{"DeferredUseSeesTheLastSet",
                       " .SET X, 1\r\n .DB X, X+LB-LB\r\n .SET X, 2\r\nLB: NOP\r\n", "010200", {}},
        DefinitionCase{"OpdefOfAnExistingName", " .OPDEF NOP, NOP\r\n", "", {27}},
        DefinitionCase{"OpdefOfANumber", " .OPDEF NEW, 5\r\n", "", {24, 7}},
        DefinitionCase{"OpdefWithoutComma", " .OPDEF NEW NOP\r\n NEW\r\n", "00", {19}},
        DefinitionCase{"OpdefOfAValue", " .EQU QV, 7\r\n .OPDEF QW, QV\r\n .DB QW, QW+1\r\n",
                       "0708", {}},
        DefinitionCase{"OpdefOfADirective", " .OPDEF BYTE, .DB\r\n BYTE 1, 2\r\n", "0102", {}},
        DefinitionCase{"NullIgnoresTheRestOfTheLine", " NOP\r\nN: .NULL 1,2 junk\r\n .DW N\r\n",
                       "000001", {}},
        DefinitionCase{"LowerCaseDirectives", " .equ lo, 3\r\n .db lo\r\n", "03", {}}),
    [](const ::testing::TestParamInfo<DefinitionCase>& info) {
      // GoogleTest builds the test name from this, so a row's name must be unique within its table
      // and hold only letters, digits and underscores.
      return std::string(info.param.name);
    });

// The alias line and the plain line must give the same byte, and 78 is the opcode of both LD A,B
// and MOV A,B. The last source turns the alias round: LD already exists, so the second .OPDEF is
// refused with code 27 as its one error.
TEST(SymbolDirectiveTest, OpdefMakesAnAliasOfAMnemonic) {
  ScratchAssembly z80 = AssembleInScratch(kCrossZ80, " .OPDEF MOVE, LD\r\n MOVE A,B\r\n LD A,B\r\n");
  EXPECT_EQ(IntelDataHex(z80.object), "7878");
  EXPECT_EQ(ErrorsDetected(z80.run.output), 0);
  ScratchAssembly i8085 = AssembleInScratch(kCross85, " .OPDEF MOVE, MOV\r\n MOVE A,B\r\n MOV A,B\r\n");
  EXPECT_EQ(IntelDataHex(i8085.object), "7878");
  EXPECT_EQ(ErrorsDetected(i8085.run.output), 0);
  ScratchAssembly reversed = AssembleInScratch(kCrossZ80, " .OPDEF MOVE, LD\r\n .OPDEF LD, MOVE\r\n");
  EXPECT_EQ(ErrorsDetected(reversed.run.output), 1);
  EXPECT_NE(reversed.run.output.find(std::string(MessageText(27))), std::string::npos);
}

struct ListedValueCase {
  const char* name;
  std::string source;
  // Counted from zero over the lines of the listing, so 1 means the second source line in these
  // cases.
  size_t line;                  // index of the listing line
  std::string addressField;     // columns 8 to 11
};

class ListedValueTest : public ::testing::TestWithParam<ListedValueCase> {};

void PrintTo(const ListedValueCase& c, std::ostream* os) { *os << c.name; }

TEST_P(ListedValueTest, ListingShowsTheDefinedValue) {
  const ListedValueCase& c = GetParam();
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    std::vector<std::string> lines = SplitLines(AssembleInScratch(program, c.source).listing);
    // Both length checks must come before the indexing and the substr, and being ASSERTs they
    // leave the test at once, so a listing that is too short also skips the programs still to
    // come.
    ASSERT_GT(lines.size(), c.line);
    ASSERT_GE(lines[c.line].size(), 11u) << lines[c.line];
    // Column 8 is index 7, because columns count from one.
    EXPECT_EQ(lines[c.line].substr(7, 4), c.addressField) << lines[c.line];
  }
}

// A defining line shows the value in place of the address, even when the definition is refused:
// the second .EQU of A1 lists 0006 though A1 stays 5. In the deferred row LATER is 1, after one
// NOP, so FV lists as 0002. The last row looks at the line after a .SET, which takes no bytes, so
// the second NOP shows 0001 and not 0077.
INSTANTIATE_TEST_SUITE_P(
    Values, ListedValueTest,
    ::testing::Values(
        ListedValueCase{"KnownEqu", " NOP\r\n .EQU A1, 1234H\r\n", 1, "1234"},
        ListedValueCase{"RejectedEquStillListsItsValue", " .EQU A1, 5\r\n .EQU A1, 6\r\n", 1,
                        "0006"},
        ListedValueCase{"CequWithoutLabels", " .CEQU 7\r\n", 0, "0007"},
        ListedValueCase{"DeferredEquShowsThePassTwoValue",
                        " .EQU FV, LATER+1\r\n NOP\r\nLATER: NOP\r\n", 0, "0002"},
        ListedValueCase{"NextLineShowsTheAddressAgain", " NOP\r\n .SET SV, 77H\r\n NOP\r\n", 2,
                        "0001"}),
    [](const ::testing::TestParamInfo<ListedValueCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
