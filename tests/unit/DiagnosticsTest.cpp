// The diagnostic queue of a line, the message table, the pass-one report (one carried
// record per diagnostic in the stream and the console line) and the summary's count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/z80/Z80Backend.h"
#include "core/channels/CodeStream.h"
#include "core/channels/Diagnostics.h"
#include "core/engine/AssemblyRun.h"
#include "core/engine/PassOne.h"
#include "core/state/AssemblyState.h"
#include "platform/Console.h"

namespace {

// Gives each test its own state with the Z80 back-end and a code stream that is ready to write.
// Members are initialised in declaration order, so options has to stand before state, which is
// built from it.
struct QueueFixture {
  Options options;
  std::unique_ptr<AssemblyState> state = CreateAssemblyState(options, kZ80Backend);
  QueueFixture() { ResetCodeStream(*state); }
};

TEST(DiagnosticQueue, KeepsTwoHundredFiftySixAndOverwritesTheLast) {
  QueueFixture f;
  for (int i = 1; i <= 300; ++i) {
    // The code runs from 1 to 56 and the column wraps to a byte. Entry 256 would hold code 33 and
    // column 0 if the first diagnostic to reach it had stayed; the 300th leaves code 21 and column
    // 44.
    QueueDiagnostic(*f.state, static_cast<uint8_t>(1 + i % 56), static_cast<uint8_t>(i));
  }
  ASSERT_EQ(f.state->errorCount, 256);
  // The queue counts from 1, so entry 1 is the oldest diagnostic and entry 256 the last slot.
  EXPECT_EQ(f.state->errorQueue[1].column, 1);
  EXPECT_EQ(f.state->errorQueue[255].column, 255);
  EXPECT_EQ(f.state->errorQueue[256].code, 1 + 300 % 56);
  EXPECT_EQ(f.state->errorQueue[256].column, static_cast<uint8_t>(300));
}

TEST(MessageTable, RowsCarryTheirClassAndText) {
  struct Row {
    int code;
    char kind;
    const char* text;
  };
  const Row rows[] = {
      {1, 'E', "disk full"},
      {9, 'W', "string > 255 characters"},
      {13, 'W', "division by 0--1 substituted"},
      {21, 'E', "exprlist lost sync--assembler failure"},
      {36, 'W', "expression must be in range -128 to 255"},
      {46, 'E', "invalid machine level"},
      {50, 'W', "expression must be in range -128 to +127"},
      {56, 'W', "right bracket expected"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(MessageClass(row.code), row.kind) << row.code;
    EXPECT_EQ(MessageText(row.code), row.text) << row.code;
  }
  for (int code = 1; code <= kMessageCount; ++code) {
    if (code > 56 && MessageText(code).empty()) continue;   // a number no row uses yet
    EXPECT_TRUE(MessageClass(code) == 'E' || MessageClass(code) == 'W') << code;
    EXPECT_LE(MessageRow(code).size(), 60u) << code;
    EXPECT_GT(MessageText(code).size(), 0u) << code;
  }
  // A code outside the table must not read beyond it.
  EXPECT_EQ(MessageText(0), "");
  EXPECT_EQ(MessageText(200), "");
}

TEST(PassOneReport, CarriesEachDiagnosticAndShowsItOnTheConsole) {
  QueueFixture f;
  f.state->lineCount = 41;
  QueueDiagnostic(*f.state, 20, 3);
  QueueDiagnostic(*f.state, 36, 0);
  QueueDiagnostic(*f.state, 12, 155);
  std::string console;
  ConsoleCapture(&console);
  ReportPassOneDiagnostics(*f.state);
  // The capture ends before the local string it writes to goes away.
  ConsoleCapture(nullptr);
  EXPECT_EQ(console,
            " ***** undefined opcode in line     42,column=  3\n"
            " ***** expression must be in range -128 to 255 in line     42,column=  0\n"
            " ***** attempt to redefine symbol in line     42,column=155\n");
  EXPECT_EQ(f.state->errorCount, 3);   // the end-of-line step empties the queue
  // The stream has to be finished before it is read back; the 27 expected at its end closes it.
  StreamFinish(*f.state);
  std::vector<int> records;
  // Three diagnostics of three bytes each (26, code, column) and the closing 27 make ten reads.
  for (int i = 0; i < 10; ++i) records.push_back(StreamGet(*f.state));
  EXPECT_EQ(records, (std::vector<int>{26, 20, 3, 26, 36, 0, 26, 12, 155, 27}));
}

// The count is right-aligned in six places and grows past them, never wrapping as a 16-bit
// count would at 32,768.
TEST(Summary, CountIsRightAlignedInSixPlacesAndWiderWhenItNeedsMore) {
  QueueFixture f;
  for (const auto& [total, shown] : std::vector<std::pair<int64_t, std::string>>{
           {0, "     0"}, {32768, " 32768"}, {198720, "198720"}, {1234567, "1234567"},
           {5000000000, "5000000000"}}) {
    // The last total, 5000000000, does not fit in 32 bits, so the count must stay 64 bits wide all
    // the way to the printed text.
    f.state->diagnosticTotal = total;
    std::string console;
    ConsoleCapture(&console);
    PrintSummary(*f.state);
    ConsoleCapture(nullptr);
    EXPECT_EQ(console, "000001 lines assembled\n" + shown + " Errors detected\n");
  }
}

}  // namespace
