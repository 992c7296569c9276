// Local labels end to end in both programs: @NAME in two scopes, backward and forward, the
// full name SCOPE@NAME from anywhere, a long scope name, a duplicate and an undefined local,
// scopes that equates, .SET names and macro uses leave alone, locals across an include, and
// the full names in the symbol table listing, the symbol files and the debug map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramRunner.h"

namespace {

// Runs short sources that use local labels through each program and compares what comes out with
// literal expectations. Most sources sit in a table, where a row pairs the source with its object
// bytes and diagnostic codes, and a single loop checks the rows. The other two tests need more
// than one source file or more output files, so they run the program themselves. Many sources emit
// label addresses as data, so a name resolved in the wrong scope shows up as a wrong byte.
struct LocalCase {
  const char* what;
  std::string source;
  std::string data;        // the object bytes
  std::vector<int> codes;  // the diagnostics, each named on the console
};

// Bytes count from address 0. In the first row FIRST is at 0, its @LOOP at 1 and its @NEXT at 3,
// giving 01, 01 03, 02; SECOND is at 4, its @LOOP at 5 and its @NEXT at 7, giving 03, 05 07, 04.
// Rows that expect a diagnostic still list bytes: an undefined local yields 00, and a redefined
// one still emits its line's data.
const LocalCase kCases[] = {
    {"TwoScopesBackwardAndForward",
     "FIRST: .DB 1\r\n@LOOP: .DB @LOOP, @NEXT\r\n@NEXT: .DB 2\r\n"
     "SECOND: .DB 3\r\n@LOOP: .DB @LOOP, @NEXT\r\n@NEXT: .DB 4\r\n",
     "0101030203050704", {}},
    {"FullNamesFromAnywhereAndForward",
     " .DB FIRST@X, SECOND@X\r\nFIRST: .DB FIRST@X\r\n@X: .DB 9\r\nSECOND:\r\n@X: .DB SECOND@X\r\n"
     " .DB FIRST@X\r\n",
     "030403090403", {}},
    {"BeforeAnyLabelTheScopeIsTheStart",
     "@A: .DB @A\r\nMAIN: .DB @A\r\n@A: .DB 7\r\n",
     "000207", {}},
    {"EquatesSetNamesAndCequDoNotOpenScopes",
     "MAIN: .DB 1\r\n .EQU SIZE, 3\r\n .SET COUNT, 1\r\nFOUR: .CEQU 4\r\n@L: .DB @L, MAIN@L\r\n",
     "010101", {}},
    {"ScopeAndLocalEachCountEightCharacters",
     "VERYLONGSCOPE: .DB 0\r\n@ABCDEFGHIJ: .DB VERYLONG@ABCDEFGH\r\n"
     "VERYLONGSCOPE2: .DB VERYLONGSCOPE@ABCDEFGHXY\r\n",
     "000101", {12}},
    {"DuplicateInOneScopeIsARedefinition",
     "MAIN: .DB 0\r\n@L: .DB 1\r\n@L: .DB 2\r\n", "000102", {12}},
    {"UndefinedInItsScope",
     "FIRST: .DB 0\r\n@ONLY: .DB 1\r\nSECOND: .DB @ONLY\r\n", "000100", {40}},
    {"MacroUseBelongsToTheScopeOfTheUse",
     " .MACRO SPIN\r\n@W: .DB @W\r\n .ENDM\r\nONE: SPIN\r\nTWO: SPIN\r\n .DB ONE@W, TWO@W, @W\r\n",
     "0001000101", {}},
    {"LocalInAMacroUsedTwiceInOneScope",
     " .MACRO SPIN\r\n@W: .DB @W\r\n .ENDM\r\nONE: SPIN\r\n SPIN\r\n", "0000", {12}},
    {"AtWithoutANameStaysAFault", " .DB @ 1\r\n", "00", {24, 22}},
    {"ScopeWithoutALocalPart", "MAIN: .DB MAIN@\r\n", "00", {30}},
};

TEST(LocalLabels, ScopesAndFullNames) {
  for (const std::string& program : kEachProgram) {
    for (const LocalCase& c : kCases) {
      // An empty string means bytes and diagnostics both matched; otherwise the returned text
      // shows up in the failure.
      EXPECT_EQ(DataAndDiagnosticsMismatch(program, c.source, c.data, c.codes), "")
          << program << ": " << c.what;
    }
  }
}

TEST(LocalLabels, AcrossAnInclude) {
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    ScratchFolder scratch;
    // PIECE opens a scope inside the include, so this @L is PIECE@L at 2, while MAIN@L stays
    // reachable by its full name.
    scratch.Write("PART.ASM", "PIECE: .DB @L\r\n@L: .DB MAIN@L\r\n");
    // MAIN@L is 1, the address where the included code starts. After the include the scope is
    // still PIECE, so the last line's @L gives 02 and MAIN@L gives 01.
    scratch.Write("TEST.ASM", "MAIN: .DB @L\r\n@L: .INCLUDE \"PART.ASM\"\r\n .DB @L, MAIN@L\r\n");
    RunResult run = RunProgram(program, {"TEST", "--quiet"}, scratch.dir);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(IntelDataHex(scratch.Read("TEST.OBJ")), "0102010201") << run.output;
  }
}

TEST(LocalLabels, FullNamesInTheListingTheFilesAndTheDebugMap) {
  // One byte a line puts the four labels at 0 to 3, and each @LOOP refers to itself.
  const std::string source =
      "PRINT: .DB 0\r\n@LOOP: .DB @LOOP\r\nSHOW: .DB 0\r\n@LOOP: .DB @LOOP\r\n";
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    ScratchAssembly result =
        AssembleInScratch(program, source, {"+D", "--symbols=equ", "--sld"},
                          {"TEST.sym", "TEST.EQU", "TEST.SLD"});
    // Names are padded to eight columns; a longer full name runs on uncut.
    EXPECT_NE(result.listing.find("PRINT   =0000  \r\nPRINT@LOOP=0001  \r\nSHOW    =0002  \r\n"
                                  "SHOW@LOOP=0003  \r\n"),
              std::string::npos)
        << result.listing;
    // The files come back in the order they were requested above.
    EXPECT_EQ(result.files[0], "0000 PRINT   \r\n0001 PRINT@LOOP\r\n0002 SHOW    \r\n"
                               "0003 SHOW@LOOP\r\n");
    EXPECT_EQ(result.files[1], "PRINT: equ 0x0000\r\nPRINT@LOOP: equ 0x0001\r\n"
                               "SHOW: equ 0x0002\r\nSHOW@LOOP: equ 0x0003\r\n");
    // The map keeps scope and local name in separate fields, without the @.
    EXPECT_NE(result.files[2].find("|L|,PRINT,LOOP,+used"), std::string::npos) << result.files[2];
    EXPECT_NE(result.files[2].find("|L|,SHOW,LOOP,+used"), std::string::npos) << result.files[2];
    EXPECT_NE(result.files[2].find("|L|,SHOW,"), std::string::npos) << result.files[2];
  }
}

}  // namespace
