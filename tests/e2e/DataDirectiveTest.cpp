// The data and storage directives end to end: object bytes from .DB, .DW, .DRW, .DS and .RS
// in both programs, range diagnostics in either pass, and the listing breaks of long lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/ProgramRunner.h"

namespace {

// Expected objects are exact Intel hex text, so a changed address, byte or checksum fails the row.
// For storage, LBL is 1 and ten bytes are reserved, so the next record loads at 1 + 10 = 000BH and
// MRK, one byte on, is 000CH. Out-of-range values keep their low byte: 256 gives 00, -129 gives
// 7F, 300 gives 2C. The checksum makes a record's bytes sum to zero modulo 256: the first row's
// add up to 283H, hence 7D.
const ObjectFileCase kDataCases[] = {
    {"bytes at both ends of the range", ".DB 1, -1, 255, -128\r\n", ":0400000001FFFF807D\r\n", 0,
     nullptr},
    {"bytes outside the range keep their low byte", ".DB 256\r\n.DB -129\r\n",
     ":02000000007F7F\r\n", 2, " ***** expression must be in range -128 to 255 in line      2,column=  0"},
    {"a string and a byte advance the location by three", ".DB \"AB\", 0\r\nLBL: .DW LBL\r\n",
     ":05000000414200000375\r\n", 0, nullptr},
    {"an empty string gives no byte", ".DB \"\"\r\nLBL: .DW LBL\r\n", ":020000000000FE\r\n", 0, nullptr},
    {"words high byte first and low byte first", ".DW 1234H\r\n.DRW 1234H\r\n",
     ":040000001234341270\r\n", 0, nullptr},
    {"forward references give the same bytes",
     ".DW F\r\n.DRW F\r\n.DB G\r\n.EQU F, 1234H\r\n.EQU G, 41H\r\n",
     ":0500000012343412412E\r\n", 0, nullptr},
    {"a deferred byte out of range is reported in pass two", ".DB HV\r\n.EQU HV, 300\r\n",
     ":010000002CD3\r\n", 1, "expression must be in range -128 to 255 on line:000001 column:0"},
    {"storage leaves a gap and labels its first byte",
     ".DB 1\r\nLBL: .DS 10\r\n.DB 2\r\nMRK: .DW LBL, MRK\r\n",
     ":0100000001FE\r\n:05000B00020001000CE1\r\n", 0, nullptr},
    {"a reservation behaves like storage", ".DB 1\r\nLBL: .RS 10\r\n.DB 2\r\nMRK: .DW LBL, MRK\r\n",
     ":0100000001FE\r\n:05000B00020001000CE1\r\n", 0, nullptr},
    {"a negative size moves the location down", ".ORG 10H\r\n.DS -2\r\nLBL: .DW LBL\r\n",
     ":02000E00000EE2\r\n", 0, nullptr},
    {"a size pass one cannot evaluate reserves nothing",
     ".DS F\r\n.DB G\r\n.EQU F, 5\r\n.EQU G, 7\r\n", ":0100000007F8\r\n", 1,
     " ***** opcode requires expression be evaluated on first pass in line"},
    {"twenty bytes make a record of sixteen and one of four",
     ".DB 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20\r\n",
     ":100000000102030405060708090A0B0C0D0E0F1068\r\n:0400100011121314A2\r\n", 0, nullptr},
};

// The parameter is the program to run, so every TEST_P body below runs once for each one.
class DataDirectives : public ::testing::TestWithParam<std::string> {};

TEST_P(DataDirectives, ObjectBytesAndDiagnostics) {
  // An empty string means the row matched; EXPECT lets the later rows run after a mismatch.
  for (const ObjectFileCase& c : kDataCases) EXPECT_EQ(ObjectFileMismatch(GetParam(), c), "") << c.what;
}

// Every listing line of a data directive holds at most eight bytes; a continuation line shows
// the address of its own first byte.
TEST_P(DataDirectives, LongDataLinesContinueInTheListing) {
  // Twenty bytes split 8 + 8 + 4, so the groups start at 0000, 0008 and 0010, and the next
  // statement at 0014H.
  ScratchAssembly bytes = AssembleInScratch(GetParam(),
                            ".DB 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20\r\n.DB 21\r\n");
  EXPECT_NE(bytes.listing.find("000001 0000 0102030405060708 .DB 1,2,"), std::string::npos)
      << bytes.listing;
  // A continuation has blanks where the line number would stand and repeats no source text.
  EXPECT_NE(bytes.listing.find("\r\n       0008 090A0B0C0D0E0F10\r\n"), std::string::npos)
      << bytes.listing;
  // The short last group is padded to the full width of sixteen hex digits.
  EXPECT_NE(bytes.listing.find("\r\n       0010 11121314        \r\n"), std::string::npos)
      << bytes.listing;
  EXPECT_NE(bytes.listing.find("000002 0014 15               .DB 21"), std::string::npos)
      << bytes.listing;

  // Tests the boundary: eight bytes fill one group exactly, and a ninth needs a continuation.
  ScratchAssembly exact = AssembleInScratch(GetParam(), ".DB \"ABCDEFGH\"\r\n.DB \"ABCDEFGHI\"\r\n");
  EXPECT_NE(exact.listing.find("000001 0000 4142434445464748 .DB \"ABCDEFGH\"\r\n000002 0008 "),
            std::string::npos)
      << exact.listing;
  // The second string starts at 0008, so its ninth byte, 'I' (49H), is at 0010.
  EXPECT_NE(exact.listing.find("\r\n       0010 49              \r\n"), std::string::npos)
      << exact.listing;

  // Words count as two bytes each: four fill the line and the fifth continues at 0008.
  ScratchAssembly words = AssembleInScratch(GetParam(), ".DW 1,2,3,4,5\r\n");
  EXPECT_NE(words.listing.find("000001 0000 0001000200030004 .DW 1,2,3,4,5\r\n"
                               "       0008 0005            \r\n"),
            std::string::npos)
      << words.listing;
}

// With the listing off a long data line is skipped with its continuations, unless it carries a
// diagnostic; then its first group and the continuation holding the diagnostic are listed.
TEST_P(DataDirectives, LongDataLinesWhileTheListingIsOff) {
  ScratchAssembly result = AssembleInScratch(GetParam(),
                             ".COMMAND -L\r\n"
                             ".DB 1,2,3,4,5,6,7,8,9\r\n"
                             ".DB 300,2,3,4,5,6,7,8,9\r\n"
                             ".COMMAND +L\r\n"
                             ".DB 10\r\n");
  EXPECT_EQ(result.listing.find("000002"), std::string::npos) << result.listing;
  // Searched for separately, because a continuation carries no line number.
  EXPECT_EQ(result.listing.find("       0008 09"), std::string::npos) << result.listing;
  // Address 0009 shows that the unlisted line still loaded its nine bytes; 300 is 12CH, stored as
  // 2C.
  EXPECT_NE(result.listing.find("000003 0009 2C02030405060708 .DB 300,"), std::string::npos)
      << result.listing;
  // The ninth byte is at 0009H + 8 = 0011H.
  EXPECT_NE(result.listing.find("\r\n       0011 09              \r\n"), std::string::npos)
      << result.listing;
  EXPECT_NE(result.listing.find("expression must be in range -128 to 255"), std::string::npos)
      << result.listing;
  // The line that switches the listing back on is not itself listed.
  EXPECT_EQ(result.listing.find("000004"), std::string::npos) << result.listing;
  EXPECT_NE(result.listing.find("000005 0012 0A"), std::string::npos) << result.listing;
}

// A storage line lists the address where the reservation began.
TEST_P(DataDirectives, StorageLineListsItsStartAddress) {
  ScratchAssembly result = AssembleInScratch(GetParam(), ".DB 1\r\n.DS 10\r\n.DB 2\r\n");
  EXPECT_NE(result.listing.find("000002 0001"), std::string::npos) << result.listing;
  // 1 + 10 = 000BH: the reservation counts from its own start address.
  EXPECT_NE(result.listing.find("000003 000B 02"), std::string::npos) << result.listing;
}

// The names go by position, so the lambda must keep step with the order in Values.
INSTANTIATE_TEST_SUITE_P(BothPrograms, DataDirectives, ::testing::Values(kCrossZ80, kCross85),
                         [](const auto& info) { return info.index == 0 ? "crossz80" : "cross85"; });

}  // namespace
