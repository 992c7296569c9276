// The object file end to end in both formats and both programs: record lines, checksums,
// the 16-byte limit, records across the 64K wrap and at origin changes, and the end record.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/ProgramRunner.h"

namespace {

struct FormatCase {
  const char* what;
  const char* source;
  const char* intel;      // the whole object file with the default format
  const char* motorola;   // the whole object file with +AM
};

const FormatCase kFormatCases[] = {
    {"two bytes at 0100", " .ORG 100H\r\n .DB 3EH, 1\r\n",
     ":020100003E01BE\r\n:00000001FF\r\n", "S10501003E01BA\r\nS9030000FC\r\n"},
    {"a source without code gives only the end record", " .EQU X, 5\r\nHERE:\r\n",
     ":00000001FF\r\n", "S9030000FC\r\n"},
    {"the end record carries the start address", " .DB 0\r\n .END 100H\r\n",
     ":0100000000FF\r\n:00010001FE\r\n", "S104000000FB\r\nS9030100FB\r\n"},
    {"seventeen bytes make records of sixteen and one",
     " .DB 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\r\n",
     ":10000000000102030405060708090A0B0C0D0E0F78\r\n:0100100010DF\r\n:00000001FF\r\n",
     "S1130000000102030405060708090A0B0C0D0E0F74\r\nS104001010DB\r\nS9030000FC\r\n"},
    {"a record opened at FFF8 carries on past 0000",
     " .ORG 0FFF8H\r\n .DB 0AAH,0AAH,0AAH,0AAH,0AAH,0AAH,0AAH,0AAH\r\n"
     " .DB 0AAH,0AAH,0AAH,0AAH,0AAH,0AAH,0AAH,0AAH\r\n .DB 1\r\n",
     ":10FFF800AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA59\r\n:0100080001F6\r\n:00000001FF\r\n",
     "S113FFF8AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA55\r\nS104000801F2\r\nS9030000FC\r\n"},
    {"an origin that continues the addresses still ends the record",
     " .DB 1,2,3\r\n .ORG 3\r\n .DB 4\r\n",
     ":03000000010203F7\r\n:0100030004F8\r\n:00000001FF\r\n",
     "S1060000010203F3\r\nS104000304F4\r\nS9030000FC\r\n"},
};

class ObjectFormats : public ::testing::TestWithParam<std::string> {};

TEST_P(ObjectFormats, RecordsInBothFormats) {
  for (const FormatCase& c : kFormatCases) {
    ScratchAssembly intel = AssembleInScratch(GetParam(), c.source);
    EXPECT_EQ(intel.object, c.intel) << c.what << "\n" << intel.run.output;
    ScratchAssembly motorola = AssembleInScratch(GetParam(), c.source, {"+AM"});
    EXPECT_EQ(motorola.object, c.motorola) << c.what << "\n" << motorola.run.output;
    EXPECT_EQ(ErrorsDetected(intel.run.output), 0) << c.what;
  }
}

// The format read in pass two is the last one set, also from inside the source.
TEST_P(ObjectFormats, FormatSetInTheSourceAppliesToTheWholeFile) {
  ScratchAssembly result =
      AssembleInScratch(GetParam(), " .ORG 100H\r\n .DB 3EH, 1\r\n .COMMAND +AM\r\n");
  EXPECT_EQ(result.object, "S10501003E01BA\r\nS9030000FC\r\n") << result.run.output;
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ObjectFormats, ::testing::Values(kCrossZ80, kCross85),
                         [](const auto& info) { return info.index == 0 ? "crossz80" : "cross85"; });

}  // namespace
