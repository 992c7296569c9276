// The 19-character date-time text and the stamp line of the listing heading.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/HostProcess.h"
#include "shell/StampLine.h"

namespace {

// Runs the date-time formatter and the listing's stamp line against exact expected texts. The
// parameterised test takes each stamp with its text from the value table below, while the
// stamp-line test gives a temporary file a known modification time, opens it and compares the line
// built from it. The assembly time cannot be fixed, so that part is compared with clock readings
// taken around the call.
struct StampCase {
  DateTime stamp;
  const char* text;
};

class FormatStampCases : public ::testing::TestWithParam<StampCase> {};

TEST_P(FormatStampCases, GiveTheFixedLayout) {
  std::string text = FormatStamp(GetParam().stamp);
  EXPECT_EQ(text, GetParam().text);
  // The length holds for odd years too: 12345 costs the seconds their last digit, 987 leaves a
  // blank at the end.
  EXPECT_EQ(text.size(), 19u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatStampCases,
    ::testing::Values(StampCase{{1987, 3, 7, 9, 5, 2}, " 3/07/1987  9:05:02"},
                      StampCase{{1987, 11, 12, 14, 30, 0}, "11/12/1987 14:30:00"},
                      StampCase{{2024, 1, 1, 0, 0, 0}, " 1/01/2024  0:00:00"},
                      StampCase{{1999, 12, 31, 23, 59, 59}, "12/31/1999 23:59:59"},
                      // Year widths other than four move the time within the fixed width.
                      StampCase{{12345, 6, 5, 10, 11, 12}, " 6/05/12345 10:11:1"},
                      StampCase{{987, 6, 5, 10, 11, 12}, " 6/05/987 10:11:12 "}));

TEST(BuildStampLine, NamesTheSourceItsFileTimeAndTheTimeOfAssembly) {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               (std::string("stampline-") + std::to_string(CurrentProcessId()) + ".asm");
  std::ofstream(path) << " .END\n";
  // tm_year counts from 1900 and tm_mon from 0, so 87 and 2 stand for March 1987.
  std::tm written{};
  written.tm_year = 87;
  written.tm_mon = 2;
  written.tm_mday = 7;
  written.tm_hour = 9;
  written.tm_min = 5;
  written.tm_sec = 2;
  // A negative flag lets mktime work out daylight saving itself, so the hour still reads 9 as
  // local time.
  written.tm_isdst = -1;
  std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(
                                             std::chrono::system_clock::from_time_t(std::mktime(&written))));

  HostFile source;
  ASSERT_TRUE(OpenForReading(source, path.string()));
  Options options;
  // This name differs from the path opened, which shows that the line prints the option's name but
  // takes the time from the file.
  options.sourceName = "B:\\SRC\\TEST.ASM";
  // The second may change during the call, so a match with either reading passes.
  DateTime before = CurrentDateTime();
  BuildStampLine(options, source);
  DateTime after = CurrentDateTime();
  CloseFile(source);
  std::filesystem::remove(path);

  std::string head = " File: B:\\SRC\\TEST.ASM Created:  3/07/1987  9:05:02 Assembled: ";
  ASSERT_EQ(options.stampLine.substr(0, head.size()), head);
  std::string assembled = options.stampLine.substr(head.size());
  EXPECT_TRUE(assembled == FormatStamp(before) || assembled == FormatStamp(after)) << assembled;
}

// Scripts and tests that compare listings blank the time of assembly with one pattern, kept in
// tests/listing-clock.ere. It must take every clock the stamp can show, one-digit months, days
// and hours with their blanks included, and leave the source's own time alone.
TEST(ListingClockPattern, BlanksEveryTimeOfAssemblyAndNothingElse) {
  std::ifstream file(std::string(TEST_SOURCE_DIR) + "/listing-clock.ere");
  std::string pattern;
  ASSERT_TRUE(std::getline(file, pattern)) << "tests/listing-clock.ere";
  std::regex clock(pattern, std::regex::extended);
  const std::string created = FormatStamp({1987, 3, 7, 9, 5, 2});
  const std::string blanked = "Title: T File: T.ASM Created: " + created + " Assembled: (clock)\r\n";
  std::vector<DateTime> clocks = {{2027, 1, 3, 15, 10, 35}, {2027, 1, 3, 15, 10, 36},
                                  {2027, 9, 30, 9, 5, 2},   {2027, 10, 1, 0, 0, 0},
                                  {2027, 12, 31, 23, 59, 59}, {2028, 2, 29, 12, 0, 9}};
  for (const DateTime& now : clocks) {
    std::string heading = "Title: T File: T.ASM Created: " + created + " Assembled: " + FormatStamp(now) + "\r\n";
    EXPECT_EQ(std::regex_replace(heading, clock, "Assembled: (clock)"), blanked) << heading;
  }
}

}  // namespace
