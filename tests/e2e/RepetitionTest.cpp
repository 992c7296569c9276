// Repetition end to end in both programs: .REPT with and without a name, nested, zero times,
// with a count not known in pass one or negative, .LOCAL inside, with .IF and macros inside
// and around; .IRP over registers and over expressions; the faults of an unbalanced body and
// of text without bound; a fault in a repetition in every diagnostic form; the listing and the
// debug map of a repetition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProgramRunner.h"

namespace {

// One source that both programs must assemble to the same bytes with the same diagnostics.
struct RepetitionCase {
  const char* what;
  std::string source;
  // As IntelDataHex gives it: two digits a byte, without addresses, "" when no byte is written.
  std::string data;        // the object bytes
  // One entry for each time a diagnostic appears, as the size of the list is the expected count;
  // the order does not matter.
  std::vector<int> codes;  // the diagnostics, each named on the console
};

// A named count runs from 0: .REPT 4, N with .DW N*N gives the words 0, 1, 4 and 9, high byte
// first. .EXITM leaves only the current repetition, so N = 1 writes 01 without its 09 while N = 2
// goes on to write 02 09. The .IF left open is reported in each of the two repetitions, hence 65
// twice, and does not reach the .DB 2 after them.
const RepetitionCase kCases[] = {
    {"CountWithoutAName", " .REPT 3\r\n .DB 7\r\n .ENDR\r\n", "070707", {}},
    {"CountWithAName", " .REPT 4, N\r\n .DW N*N\r\n .ENDR\r\n", "0000000100040009", {}},
    {"Nested", " .REPT 2, J\r\n .REPT 3, K\r\n .DB J*10+K\r\n .ENDR\r\n .ENDR\r\n",
     "0001020A0B0C", {}},
    {"ZeroTimes", " .REPT 0\r\n .DB 1\r\n .ENDR\r\n .DB 2\r\n", "02", {}},
    {"CountFromAnEquate", " .EQU SIZE, 2\r\n .REPT SIZE + 1\r\n .DB SIZE\r\n .ENDR\r\n",
     "020202", {}},
    {"ForwardCountRepeatsNothing", " .REPT LATER\r\n .DB 1\r\n .ENDR\r\nLATER: .DB 2\r\n", "02",
     {66}},
    {"NegativeCountRepeatsNothing", " .REPT -1\r\n .DB 1\r\n .ENDR\r\n .DB 2\r\n", "02", {93}},
    {"LocalNamesOfEachRepetition",
     " .REPT 2\r\n .LOCAL HERE\r\nHERE: .DB HERE\r\n .ENDR\r\n", "0001", {}},
    {"ConditionInTheBody",
     " .REPT 4, N\r\n .IF N AND 1\r\n .DB N\r\n .ENDIF\r\n .ENDR\r\n", "0103", {}},
    {"BlockOpenedInARepetitionEndsWithIt",
     " .REPT 2\r\n .IF 1\r\n .DB 1\r\n .ENDR\r\n .DB 2\r\n", "010102", {65, 65}},
    {"ExitmEndsItsRepetition",
     " .REPT 3, N\r\n .DB N\r\n .IF N = 1\r\n .EXITM\r\n .ENDIF\r\n .DB 9\r\n .ENDR\r\n",
     "0009010209", {}},
    {"MacroUsedInTheBody",
     " .MACRO PAIR, V\r\n .DB V, V\r\n .ENDM\r\n .REPT 2, N\r\n PAIR N+1\r\n .ENDR\r\n",
     "01010202", {}},
    {"RepetitionInAMacroBody",
     " .MACRO FILL, COUNT, BYTE\r\n .REPT COUNT\r\n .DB BYTE\r\n .ENDR\r\n .ENDM\r\n"
     " FILL 3, 5\r\n FILL 1, 6\r\n",
     "05050506", {}},
    {"IrpOverExpressions", " .IRP V, 1, 2+3, (4*5)\r\n .DB V\r\n .ENDR\r\n", "010514", {}},
    {"IrpWithoutArgumentsRepeatsNothing", " .IRP V\r\n .DB V\r\n .ENDR\r\n .DB 1\r\n", "01", {}},
    {"LabelsOnTheEndrLineEndEachRepetition",
     " .REPT 2\r\n .DB 0\r\nAFTER: .ENDR\r\n", "0000", {12}},
    {"EndrWithoutRepetition", " .ENDR\r\n .DB 1\r\n", "01", {94}},
    {"BodyNotEnded", " .REPT 2\r\n .DB 1\r\n", "", {95}},
    {"NameMustBeAName", " .REPT 2, 5\r\n .DB 1\r\n .ENDR\r\n", "", {78}},
    {"TextWithoutBoundEndsWithAFault",
     " .REPT 30000\r\n .REPT 30000\r\n .DS 0\r\n .ENDR\r\n .ENDR\r\n", "", {77}},
};

TEST(Repetition, BodiesRepeated) {
  for (const std::string& program : kEachProgram) {
    // EXPECT_EQ lets the remaining rows run after a failure, so the message has to name both the
    // program and the row.
    for (const RepetitionCase& c : kCases) {
      EXPECT_EQ(DataAndDiagnosticsMismatch(program, c.source, c.data, c.codes), "")
          << program << ": " << c.what;
    }
  }
}

TEST(Repetition, BodyEndsInTheFileItBeganIn) {
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    ScratchFolder scratch;
    scratch.Write("OPEN.ASM", " .REPT 2\r\n .DB 1\r\n");
    scratch.Write("TEST.ASM", " .INCLUDE \"OPEN.ASM\"\r\n .DB 2\r\n .ENDR\r\n");
    RunResult run = RunProgram(program, {"TEST", "--quiet", "--diagnostic-format=gnu"}, scratch.dir);
    EXPECT_EQ(IntelDataHex(scratch.Read("TEST.OBJ")), "02");
    EXPECT_EQ(SplitLines(run.errors, "\n"),
              (std::vector<std::string>{"In file included from TEST.ASM:1:",
                                        "OPEN.ASM:3: error: repetition not ended by .ENDR [95]",
                                        "TEST.ASM:3:6: warning: .ENDR without .REPT or .IRP [94]"}))
        << run.errors;
  }
}

// The arguments take the place of R as text, since a register name has no value to compute. Each
// program gets its own mnemonics, but the opcodes 06, 0E and 16 for loading B, C and D are the
// same on both processors, so one expected text serves both.
TEST(Repetition, IrpOverRegisters) {
  const std::string z80 = " .IRP R, B, C, D\r\n LD R,0\r\n .ENDR\r\n";
  const std::string i8085 = " .IRP R, B, C, D\r\n MVI R,0\r\n .ENDR\r\n";
  EXPECT_EQ(DataAndDiagnosticsMismatch(kCrossZ80, z80, "06000E001600", {}), "");
  EXPECT_EQ(DataAndDiagnosticsMismatch(kCross85, i8085, "06000E001600", {}), "");
}

TEST(Repetition, FaultInARepetitionInEveryForm) {
  const std::string source = " .DB 0\r\n .REPT 2, N\r\n .DB 0\r\n\tFOO N\r\n .ENDR\r\n";
  const std::vector<DiagnosticForm> forms = {
      {{}, " ***** undefined opcode in line      7,column=  4", {}},
      {{"--diagnostic-format=gnu"},
       "",
       {"TEST.ASM:4:11: warning: undefined opcode [20]",
        "TEST.ASM:2: note: in the repetition where N is 0",
        "TEST.ASM:4:11: warning: undefined opcode [20]",
        "TEST.ASM:2: note: in the repetition where N is 1"}},
      {{"--diagnostic-format=vc"},
       "",
       {"TEST.ASM(4,4): warning 20: undefined opcode",
        "TEST.ASM(2): note: in the repetition where N is 0",
        "TEST.ASM(4,4): warning 20: undefined opcode",
        "TEST.ASM(2): note: in the repetition where N is 1"}},
  };
  ExpectEveryDiagnosticForm(source, forms);
}

// The notes go from the inner repetition outwards. A repetition without a name is counted from 1,
// as in "1 of 2", while a named count shows its value, which starts at 0. X is defined nowhere,
// yet only the opcode is reported.
TEST(Repetition, NestedAndUnnamedRepetitionsAreNamedInTheNotes) {
  const std::string source = " .REPT 2\r\n .IRP R, X\r\n FOO R\r\n .ENDR\r\n .ENDR\r\n";
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    ScratchAssembly result = AssembleInScratch(program, source, {"--diagnostic-format=gnu"});
    EXPECT_EQ(SplitLines(result.run.errors, "\n"),
              (std::vector<std::string>{
                  "TEST.ASM:3:4: warning: undefined opcode [20]",
                  "TEST.ASM:2: note: in the repetition where R is X",
                  "TEST.ASM:1: note: in repetition 1 of 2",
                  "TEST.ASM:3:4: warning: undefined opcode [20]",
                  "TEST.ASM:2: note: in the repetition where R is X",
                  "TEST.ASM:1: note: in repetition 2 of 2"}))
        << result.run.errors;
  }
}

// The body is listed once as written, without bytes, and then once for each repetition with '+'
// after the line number and N replaced by its value. NOP is 00 on both processors, so both
// programs must give the same listing.
TEST(Repetition, ListingAndDebugMap) {
  const std::string source = " .REPT 2, N\r\n NOP\r\n .DB N\r\n .ENDR\r\n";
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    ScratchAssembly result = AssembleInScratch(program, source, {"--sld", "-S"}, {"TEST.SLD"});
    EXPECT_EQ(result.listing,
              "000001 0000                   .REPT 2, N\r\n"
              "000002 0000                   NOP\r\n"
              "000003 0000                   .DB N\r\n"
              "000004 0000                   .ENDR\r\n"
              "000005+0000 00                NOP\r\n"
              "000006+0001 00                .DB 0\r\n"
              "000007+0002 00                NOP\r\n"
              "000008+0003 01                .DB 1\r\n\r\n");
    // Each repetition's instruction is placed at its body line.
    EXPECT_NE(result.files[0].find("TEST.ASM|2:2|TEST.ASM|2|0|0|T|\n"
                                   "TEST.ASM|2:2|TEST.ASM|2|0|2|T|\n"),
              std::string::npos)
        << result.files[0];
  }
}

}  // namespace
