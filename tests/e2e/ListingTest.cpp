// Whole listings and symbol files from real runs: line layouts, continuation lines, equate
// values, diagnostics, titles, the stamp line and page breaks, the listing switches of
// .COMMAND, the symbol table in columns, the symbol file, and a listing device that fills up.
// Listing texts are checked for sources with CR LF line ends and again with lone line feeds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/ProgramRunner.h"

namespace {

namespace fs = std::filesystem;

// Holds what one run left behind, copied out of the scratch directory so the tests can inspect it
// after the directory has been removed.
struct Outputs {
  RunResult run;
  std::string listing, object, symbols;
  bool symbolFileExists = false;
};

// Writes the source as TEST.ASM, passes the base name TEST followed by the switches, and gathers
// the outputs under that same base name. The headings and console messages expected by the tests
// contain the name TEST, so changing it here breaks them. Each call gets its own scratch
// directory, so no output of an earlier run can be mistaken for a new one.
Outputs Assemble(const std::string& source, const std::vector<std::string>& switches = {},
                 const std::string& program = kCrossZ80) {
  fs::path dir = MakeScratchDir();
  WriteFileText(dir / "TEST.ASM", source);
  std::vector<std::string> args = {"TEST"};
  args.insert(args.end(), switches.begin(), switches.end());
  Outputs out;
  out.run = RunProgram(program, args, dir);
  out.listing = ReadFileText(dir / "TEST.LST");
  out.object = ReadFileText(dir / "TEST.OBJ");
  // Existence is recorded apart from the text because a symbol file may be created and stay empty;
  // an empty string alone could not tell that from no file.
  out.symbolFileExists = fs::exists(dir / "TEST.sym");
  if (out.symbolFileExists) out.symbols = ReadFileText(dir / "TEST.sym");
  RemoveScratchDir(dir);
  return out;
}

// Splits a listing at its form feeds, which are dropped. A text with n form feeds gives n+1 pages,
// so a listing that ends in a form feed has an empty last page, and two form feeds in a row have
// an empty page between them.
std::vector<std::string> Pages(const std::string& text) {
  // Starting with one empty page keeps back() valid for the first character and makes an empty
  // text count as one page.
  std::vector<std::string> pages(1);
  for (char ch : text) {
    if (ch == '\f') {
      pages.emplace_back();
    } else {
      pages.back().push_back(ch);
    }
  }
  return pages;
}

// Counts matches that may overlap, since the search resumes one character after the last hit: "aa"
// is found twice in "aaa". The pieces must not be empty, as an empty one matches at every
// position.
size_t CountOf(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

// Drops a carriage return just when a line feed follows it. A lone carriage return stays, because
// it is a line end in its own right.
std::string LineFeedsOnly(const std::string& source) {
  std::string text;
  for (size_t i = 0; i < source.size(); ++i) {
    if (!(source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n')) {
      text.push_back(source[i]);
    }
  }
  return text;
}

// The listing of the same source with lone line feeds: the lines copied from the source (those
// that begin with a line number) end as the source does; everything the assembler writes
// itself keeps CR LF.
std::string ListingOfLineFeedSource(const std::string& listing) {
  std::string text;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    // An unterminated last line is taken up to the end of the text; start then becomes
    // listing.size() and the loop ends.
    if (end == std::string::npos) end = listing.size() - 1;
    std::string line = listing.substr(start, end + 1 - start);
    // A page break stands in front of the first line of the new page without a line end of its
    // own, so leading form feeds are skipped before looking for the line number.
    size_t first = line.find_first_not_of('\f');
    // Continuation lines, caret lines and diagnostics begin with blanks and symbol table lines
    // with a name, so a leading digit singles out the numbered lines. A symbol file line would be
    // misjudged, as it begins with a hexadecimal address.
    bool copied = first != std::string::npos && line[first] >= '0' && line[first] <= '9';
    if (copied && line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
      // Removes just the carriage return, the second character from the end, and leaves the line
      // feed.
      line.erase(line.size() - 2, 1);
    }
    text += line;
    start = end + 1;
  }
  return text;
}

// These lists must outlive the test tables, which keep references to them. Sources expected to
// list alike in both programs use kBothPrograms; the rest run with kCrossZ80.
const std::vector<std::string> kZ80Only = {kCrossZ80};
const std::vector<std::string> kBothPrograms = {kCrossZ80, kCross85};

// Runs the source as written (CR LF) and with lone line feeds, and compares whole listings.
void ExpectListing(const std::string& what, const std::string& source,
                   const std::vector<std::string>& switches, const std::string& listing,
                   const std::vector<std::string>& programs = kZ80Only) {
  for (bool lineFeeds : {false, true}) {
    const std::string text = lineFeeds ? LineFeedsOnly(source) : source;
    const std::string expected = lineFeeds ? ListingOfLineFeedSource(listing) : listing;
    for (const std::string& program : programs) {
      Outputs out = Assemble(text, switches, program);
      EXPECT_EQ(out.listing, expected) << what << (lineFeeds ? ", LF" : ", CR LF") << ", "
                                       << program;
      // Diagnostics in the source do not change the exit status: listings with warnings, and even
      // with lines marked Error, are expected to end with 0. Output files that cannot be written
      // give 2 in the later tests.
      EXPECT_EQ(out.run.exitStatus, 0) << what;
    }
  }
}

TEST(ListingOutput, LinesShowNumberAddressCodeValueAndContinuations) {
  std::string twelve = "\t.ORG 100H\r\n";
  std::string twelveListed = "000001 0100                  \t.ORG 100H\r\n";
  // Comment lines produce no code, so the address stays at 0100 while the line number advances.
  // The padding keeps six digits across the step from 000009 to 000010.
  for (int line = 2; line <= 11; ++line) {
    twelve += ";\r\n";
    twelveListed += "0000" + std::string(line < 10 ? "0" : "") + std::to_string(line) +
                    " 0100                  ;\r\n";
  }
  twelve += "\tLD A,5\r\n";
  twelveListed += "000012 0100 3E05             \tLD A,5\r\n\r\n";
  // In the second case START takes 2 bytes at 0100, JP 3 at 0102 and .DB 17 at 0105, listed eight
  // to a line at 0105, 010D and 0115. LATER is therefore 0116, which JP shows low byte first as
  // C31601, while .DW values are listed high byte first. An equate shows its value, 000A, where
  // other lines show their address, and .DS shows no bytes but moves the next line on by three.
  struct Case {
    const char* what;
    std::string source, listing;
    const std::vector<std::string>& programs;
  } cases[] = {
      {"line 12 at 0100", twelve, twelveListed, kZ80Only},
      {"three bytes, an equate, origin and storage",
       "\t.ORG 100H\r\n"
       "START: LD A,5\r\n"
       "\tJP LATER\r\n"
       "\t.DB 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17\r\n"
       " .EQU TEN, 10\r\n"
       "LATER: .DS 3\r\n"
       "\tNOP\r\n",
       "000001 0100                  \t.ORG 100H\r\n"
       "000002 0100 3E05             START: LD A,5\r\n"
       "000003 0102 C31601           \tJP LATER\r\n"
       "000004 0105 0102030405060708 \t.DB 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17\r\n"
       "       010D 090A0B0C0D0E0F10\r\n"
       "       0115 11              \r\n"
       "000005 000A                   .EQU TEN, 10\r\n"
       "000006 0116                  LATER: .DS 3\r\n"
       "000007 0119 00               \tNOP\r\n"
       "\r\n",
       kZ80Only},
      {"lines wider than the page", " .COMMAND +W20\r\n NOP ; well past twenty columns\r\n",
       "000001 0000                   .COMMAND +W20\r\n"
       "000002 0000 00                NOP ; well past twenty columns\r\n\r\n",
       kBothPrograms},
      {"20 bytes and 5 words",
       "\t.DB 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20\r\n"
       "\t.DW 1,2,3,4,5\r\n",
       "000001 0000 0102030405060708 \t.DB 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20\r\n"
       "       0008 090A0B0C0D0E0F10\r\n"
       "       0010 11121314        \r\n"
       "000002 0014 0001000200030004 \t.DW 1,2,3,4,5\r\n"
       "       001C 0005            \r\n"
       "\r\n",
       kBothPrograms},
  };
  // With -S no symbol table follows, so each listing ends with the closing line end.
  for (const Case& c : cases) ExpectListing(c.what, c.source, {"-S"}, c.listing, c.programs);
  // Lone line feeds: a second one belongs to the same line end, as in pass one, and a third
  // is a line of its own. A last line without a line end gets none; the closing one follows,
  // unless the line's diagnostics come first.
  const std::string blank = "0001" + std::string(18, ' ');
  // These expectations already mix lone line feeds with CR LF, so they are compared directly and
  // not passed through ListingOfLineFeedSource. Source text starts after 29 columns, so the caret
  // for source column 9, the digit 5, follows 28 + 9 = 37 blanks.
  struct Raw {
    std::string source, listing;
  } raws[] = {
      {"P1: NOP\n\n\nP2: NOP\n",
       "000001 0000 00               P1: NOP\n\n000002 " + blank + "\n"
       "000003 0001 00               P2: NOP\n\r\n"},
      {"\t.ORG 10H\n\tNOP",
       "000001 0010                  \t.ORG 10H\n000002 0010 00               \tNOP\r\n"},
      {" NOP\n .TITLE 5",
       "000001 0000 00                NOP\n000002 0001                   .TITLE 5\r\n" +
           std::string(37, ' ') + "^\r\n  *****  Warning  ***** improper element in expression"
           "\r\n\r\n"},
  };
  for (const Raw& r : raws) EXPECT_EQ(Assemble(r.source, {"-S"}).listing, r.listing) << r.source;
}

// The record numbers of known and deferred values differ between the programs.
// Source lines that straddle the 8192-byte blocks of the source come out whole.
TEST(ListingOutput, LinesAcrossSourceBlocksComeOutWhole) {
  // The large page length keeps page breaks out of the 400 lines, which would otherwise start a
  // new page after 65 of them.
  std::string source = " .COMMAND +H32767\r\n";
  std::string listing = "000001 0000                   .COMMAND +H32767\r\n";
  // The formatted prefix has exactly 15 characters, which with the terminating null fills the
  // array. A wider field needs a larger array, or snprintf cuts the text short.
  char number[16];
  for (int line = 2; line <= 400; ++line) {
    const std::string text = " NOP ; " + std::string(static_cast<size_t>(line % 37), '*');
    std::snprintf(number, sizeof number, "%06d %04X 00 ", line, line - 2);
    source += text + "\r\n";
    listing += number + std::string(14, ' ') + text + "\r\n";
  }
  ExpectListing("400 lines", source, {"-S"}, listing + "\r\n");
}

// A source block may end anywhere in a statement: in a word (short, mixed-case or longer than
// the eight characters a name keeps), a number, a string, between the characters of a line
// end or before the end of the source. Wherever the cut falls, the object file, the console
// and the symbol table are those of the same statements read from one block, and the listing
// differs only in its first line, the padding that moves the cut.
TEST(ListingOutput, StatementsCutByASourceBlockAssembleAsWhole) {
  // The statements end in different ways on purpose: CR LF, a lone line feed, a lone carriage
  // return, CR LF with a form feed, a form feed alone, and the end of the source. LaterLabel has
  // ten characters, so a cut can also fall in the part of a name that is not kept.
  const std::string body =
      "Start:  ld   hl,LaterLabel ; go\r\n"
      "\t.db  12h,'x',\"str\",0101B\n"
      "LaterLabel: jp Start\r"
      " cp 10\r\n\f"
      " ret\f"
      " .dw LaterLabel,$1F\r\n"
      " nop";
  // Builds a first comment line of exactly the given length: two characters in front, length - 4
  // filler characters and the CR LF. The length must be at least 4, or the unsigned subtraction
  // wraps around.
  auto padded = [&body](size_t length) {
    return "; " + std::string(length - 4, 'x') + "\r\n" + body;
  };
  auto afterFirstLine = [](const std::string& listing) {
    return listing.substr(listing.find("\r\n") + 2);
  };
  // The reference run has 16 bytes of padding, so the whole source lies in one block. The +D
  // switch adds the symbol file to what is compared.
  const Outputs whole = Assemble(padded(16), {"+D"});
  ASSERT_EQ(whole.run.exitStatus, 0) << whole.run.output;
  // Makes sure the reference holds object records; otherwise two empty object files would compare
  // as equal.
  ASSERT_NE(whole.object.find(":"), std::string::npos);
  // With 8192 - cut bytes of padding, exactly cut bytes of the body fall in the first block. At 0
  // the body starts on the second block, and at body.size() the source ends exactly where the
  // first block does.
  for (size_t cut = 0; cut <= body.size(); ++cut) {
    const Outputs out = Assemble(padded(8192 - cut), {"+D"});
    EXPECT_EQ(out.object, whole.object) << "cut after " << cut;
    EXPECT_EQ(out.run.output, whole.run.output) << "cut after " << cut;
    EXPECT_EQ(out.symbols, whole.symbols) << "cut after " << cut;
    EXPECT_EQ(afterFirstLine(out.listing), afterFirstLine(whole.listing)) << "cut after " << cut;
  }
}

// LATE refers to a label further down, yet its own line shows the final value. Nine bytes and one
// word put AFTER at 000B, so LATE is 000C and the last line holds 0C0A. Without -S the table
// follows on a new page, sorted by name.
TEST(ListingOutput, DataAndEquateListingIsTheSameInBothPrograms) {
  ExpectListing("data and equates",
                "\t.DB 1,2,3,4,5,6,7,8,9\r\n"
                "NEXT: .DW 1234H\r\n"
                " .EQU TEN, 10\r\n"
                " .EQU LATE, AFTER+1\r\n"
                "AFTER: .DB LATE, TEN\r\n",
                {},
                "000001 0000 0102030405060708 \t.DB 1,2,3,4,5,6,7,8,9\r\n"
                "       0008 09              \r\n"
                "000002 0009 1234             NEXT: .DW 1234H\r\n"
                "000003 000A                   .EQU TEN, 10\r\n"
                "000004 000C                   .EQU LATE, AFTER+1\r\n"
                "000005 000B 0C0A             AFTER: .DB LATE, TEN\r\n"
                "\r\n"
                "\fAFTER   =000B  \r\nLATE    =000C  \r\nNEXT    =0009  \r\nTEN     =000A  \r\n",
                kBothPrograms);
}

TEST(ListingOutput, DiagnosticsAreListedWithCaretAndBanner) {
  // An undefined name assembles as 0, giving 3E00, and 300 is 12CH, of which the low byte 2C is
  // kept. On the third line the digit 5 is source column 13, so its caret follows 28 + 13 = 41
  // blanks.
  const std::string source =
      "\tLD A,UNDEF\r\n"
      "\t.DB 300\r\n"
      "\tLD A,UNDEF\t5\r\n";
  // The caret stands under the seventh source character, the tab counting as one column;
  // column 0 has no caret line. The diagnostic of pass two comes before the one carried over
  // from pass one.
  ExpectListing("diagnostics", source, {"-S"},
                "000001 0000 3E00             \tLD A,UNDEF\r\n" + std::string(35, ' ') +
                    "^\r\n  *****  Warning  ***** undefined symbol on second pass\r\n"
                    "000002 0002 2C               \t.DB 300\r\n"
                    "  *****  Warning  ***** expression must be in range -128 to 255\r\n"
                    "000003 0003 3E00             \tLD A,UNDEF\t5\r\n" + std::string(35, ' ') +
                    "^\r\n  *****  Warning  ***** undefined symbol on second pass\r\n" +
                    std::string(41, ' ') +
                    "^\r\n  *****  Warning  ***** improperly formed expression--operator "
                    "expected\r\n"
                    "\r\n");
  // Found in pass two: shown on the console with the listing's line number.
  Outputs out = Assemble(source, {"-S"});
  EXPECT_NE(out.run.output.find("undefined symbol on second pass on line:000001 column:7\n"),
            std::string::npos);
  // Warnings count as errors in the total: one each for the first two lines and two for the third.
  EXPECT_NE(out.run.output.find("     4 Errors detected"), std::string::npos);
}

TEST(ListingOutput, LastTitleHeadsEveryPageAndEjectLinesAreNotPrinted) {
  const std::string source =
      " .TITLE \"First\"\r\n"
      "P1: NOP\r\n"
      " .EJECT\r\n"
      "P2: NOP\r\n"
      " .TITLE 5\r\n"
      " .TITLE \"Second\"\r\n";
  Outputs out = Assemble(source, {"-S"});
  std::vector<std::string> pages = Pages(out.listing);
  // A fatal check, since both pages are indexed below.
  ASSERT_EQ(pages.size(), 2u);
  const std::string heading = "Title: Second File: TEST.ASM Created: ";
  for (const std::string& page : pages) {
    EXPECT_EQ(page.substr(0, heading.size()), heading);
    EXPECT_NE(page.find(" Assembled: "), std::string::npos);
  }
  // The heading is cut off before comparing because its times differ from run to run.
  EXPECT_EQ(pages[0].substr(pages[0].find("\r\n") + 2),
            "000001 0000                   .TITLE \"First\"\r\n"
            "000002 0000 00               P1: NOP\r\n");
  EXPECT_EQ(pages[1].substr(pages[1].find("\r\n") + 2),
            "000004 0001 00               P2: NOP\r\n"
            "000005 0002                   .TITLE 5\r\n" +
                std::string(37, ' ') +
                "^\r\n  *****  Warning  ***** improper element in expression\r\n"
                "000006 0002                   .TITLE \"Second\"\r\n"
                "\r\n");
}

TEST(ListingOutput, TitleWithoutStringLosesNoLine) {
  // Statements with and without an operand alternate with labelled lines, so a .TITLE that read on
  // past its own line end would swallow a label and its line would be absent from the listing.
  const std::string source =
      " .TITLE\r\n"
      "P1: NOP\r\n"
      " .TITLE ; none\r\n"
      "P2: NOP\r\n"
      " .TITLE 5 6\r\n";
  for (bool lineFeeds : {false, true}) {
    Outputs out = Assemble(lineFeeds ? LineFeedsOnly(source) : source, {"-S"});
    const char* lines[] = {
        "000001 0000                   .TITLE", "000002 0000 00               P1: NOP",
        "000003 0001                   .TITLE ; none", "000004 0001 00               P2: NOP",
        "000005 0002                   .TITLE 5 6"};
    // The line end is part of the text searched for, so a line that is cut short or followed by
    // stray text is not accepted.
    for (const char* line : lines) {
      EXPECT_NE(out.listing.find(std::string(line) + (lineFeeds ? "\n" : "\r\n")),
                std::string::npos)
          << line << (lineFeeds ? ", LF" : ", CR LF") << "\n" << out.listing;
    }
    // Three titles without a string give three of these messages, and the second number after
    // .TITLE adds the other one, which makes the four errors of the summary. The summary also
    // counts six lines for a source of five.
    EXPECT_EQ(CountOf(out.listing, "improper element in expression\r\n"), 3u);
    EXPECT_EQ(CountOf(out.listing, "unnecessary expressions\r\n"), 1u);
    EXPECT_NE(out.run.output.find("000006 lines assembled\n     4 Errors detected"),
              std::string::npos)
        << out.run.output;
  }
}

// Sets the source's modification time to a local date and time.
void SetModificationTime(const fs::path& path, int year, int month, int day, int hour,
                         int minute, int second) {
  std::tm local{};
  // std::tm counts years from 1900 and months from 0, so March 2026 is stored as 126 and 2.
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // A negative value lets mktime work out whether daylight saving time applies on that date; a
  // wrong fixed value could shift the stamp by an hour.
  local.tm_isdst = -1;
  fs::last_write_time(path, std::chrono::file_clock::from_sys(
                                 std::chrono::system_clock::from_time_t(std::mktime(&local))));
}

TEST(ListingOutput, HeadingCarriesTheStampLine) {
  // Month and hour are padded with a blank, day, minute and second with a zero. The cases cover
  // one and two digits, and midnight, which is shown as hour 0.
  struct Case {
    int year, month, day, hour, minute, second;
    const char* created;
  } cases[] = {
      {2026, 3, 7, 9, 5, 2, " 3/07/2026  9:05:02"},
      {2025, 11, 12, 14, 30, 0, "11/12/2025 14:30:00"},
      {2024, 1, 31, 0, 0, 0, " 1/31/2024  0:00:00"},
  };
  // The creation time is captured and compared exactly, while the time of assembly is the moment
  // of the run and can be checked for its form alone.
  const std::regex heading(
      "Title: Stamped File: TEST\\.ASM Created: (.{19}) Assembled: "
      "[ 1][0-9]/[0-3][0-9]/[0-9]{4} [ 12][0-9]:[0-5][0-9]:[0-5][0-9]\r\n");
  for (const Case& c : cases) {
    fs::path dir = MakeScratchDir();
    WriteFileText(dir / "TEST.ASM", " .TITLE \"Stamped\"\r\n NOP\r\n");
    // This has to come after the file is written, since writing sets a new modification time, and
    // before the run that reads it. Assemble leaves no room for that step, so the test does its
    // own setup.
    SetModificationTime(dir / "TEST.ASM", c.year, c.month, c.day, c.hour, c.minute, c.second);
    RunProgram(kCrossZ80, {"TEST", "-S"}, dir);
    const std::string listing = ReadFileText(dir / "TEST.LST");
    RemoveScratchDir(dir);
    std::smatch match;
    // If the listing has no line feed, find returns npos and the sum wraps to 0; the heading is
    // then empty and the match below fails with the whole listing shown.
    const std::string first = listing.substr(0, listing.find('\n') + 1);
    ASSERT_TRUE(std::regex_match(first, match, heading)) << listing;
    EXPECT_EQ(match[1].str(), c.created);
    EXPECT_EQ(listing.substr(first.size()),
              "000001 0000                   .TITLE \"Stamped\"\r\n"
              "000002 0000 00                NOP\r\n\r\n");
  }
}

TEST(ListingOutput, PagesHoldPageLengthLessOneLines) {
  std::string nops;
  // With the line put in front there are 71 source lines, enough to pass both the 65-line and the
  // 39-line page.
  for (int i = 0; i < 70; ++i) nops += " NOP\r\n";
  struct Case {
    const char* what;
    std::string first;
    size_t pageLines;
    const char* secondPage;   // how the second page begins
  } cases[] = {
      {"default length", " NOP\r\n", 65, "000066 "},
      {"default length with a heading", " .TITLE \"T\"\r\n", 65, "Title: T File: "},
      {"length from the source", " .COMMAND +H40 ; every page 40\r\n", 39, "000040 "},
  };
  for (const Case& c : cases) {
    for (bool lineFeeds : {false, true}) {
      const std::string source = c.first + nops;
      Outputs out = Assemble(lineFeeds ? LineFeedsOnly(source) : source, {"-S"});
      std::vector<std::string> pages = Pages(out.listing);
      ASSERT_GE(pages.size(), 2u) << c.what;
      // Counts bare line feeds so that the same number holds for both kinds of source, whose
      // copied lines end differently.
      EXPECT_EQ(CountOf(pages[0], "\n"), c.pageLines) << c.what << lineFeeds;
      EXPECT_EQ(pages[1].substr(0, std::string(c.secondPage).size()), c.secondPage)
          << c.what << lineFeeds;
      for (const std::string& page : pages) {
        EXPECT_LE(CountOf(page, "\n"), c.pageLines) << c.what << lineFeeds;
      }
    }
  }
  // The heading counts as a line of its page.
  std::vector<std::string> titled = Pages(Assemble(" .TITLE \"T\"\r\n" + nops, {"-S"}).listing);
  ASSERT_GE(titled.size(), 2u);
  EXPECT_EQ(titled[1].substr(titled[1].find("\r\n") + 2, 7), "000065 ");
}

TEST(ListingOutput, PageLengthFromTheSourceAndFormFeedsInTheSource) {
  // The command line and five NOPs make six lines: four fill the first page and two are left for
  // the second. The form feed then comes before that page is full, which tells a break from the
  // source apart from one caused by the count.
  std::string source = " .COMMAND +H5 ; four lines a page\r\n";
  for (int i = 0; i < 5; ++i) source += " NOP\r\n";
  source += "\f NOP\r\n NOP\r\n";
  Outputs out = Assemble(source, {"-S"});
  std::vector<std::string> pages = Pages(out.listing);
  ASSERT_EQ(pages.size(), 4u) << out.listing;
  EXPECT_EQ(CountOf(pages[0], "\r\n"), 4u);
  // The form feed of the source ends the second page early and restarts the count; the
  // closing line end fills the third page and breaks it.
  EXPECT_EQ(pages[1], "000005 0003 00                NOP\r\n000006 0004 00                NOP\r\n");
  EXPECT_EQ(pages[2], "000007 0005 00                NOP\r\n000008 0006 00                NOP\r\n"
                      "\r\n");
  EXPECT_EQ(pages[3], "");
}

TEST(ListingOutput, ListingSwitchesOfTheSource) {
  const std::string source =
      "P1: NOP\r\n"
      " .COMMAND -L\r\n"
      "P2: NOP\r\n"
      " .COMMAND +L ; back on\r\n"
      "P3: NOP\r\n";
  const std::string all =
      "000001 0000 00               P1: NOP\r\n"
      "000002 0001                   .COMMAND -L\r\n"
      "000003 0001 00               P2: NOP\r\n"
      "000004 0002                   .COMMAND +L ; back on\r\n"
      "000005 0002 00               P3: NOP\r\n"
      "\r\n";
  // A +L or -L on the command line overrides the source. If the source ends with the listing off,
  // the file is empty: an earlier listed line, the closing line end and the table are all absent.
  // A diagnostic in pass two still brings out the line it belongs to.
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> switches;
    std::string listing;
  } cases[] = {
      {"off and on again", source, {"-S"},
       "000001 0000 00               P1: NOP\r\n000005 0002 00               P3: NOP\r\n\r\n"},
      {"fixed by the command line", source, {"+L", "-S"}, all},
      {"fixed off by the command line", " .COMMAND +L\r\nP1: NOP\r\n", {"-L"}, ""},
      {"off at the end", "P1: NOP\r\n .COMMAND -L\r\n", {}, ""},
      {"off at the end with the symbol file", "P1: NOP\r\n .COMMAND -L\r\n", {"+D"}, ""},
      {"no option text", " .COMMAND\r\nP1: NOP\r\n", {"-S"},
       "000001 0000                   .COMMAND\r\n000002 0000 00               P1: NOP\r\n\r\n"},
      {"unlisted line with a second-pass diagnostic",
       " .COMMAND -L\r\n\tLD A,UNDEF\r\n .COMMAND +L\r\nP1: NOP\r\n", {"-S"},
       "000002                 \tLD A,UNDEF\r\n" + std::string(35, ' ') +
           "^\r\n  *****  Warning  ***** undefined symbol on second pass\r\n"
           "000004 0002 00               P1: NOP\r\n\r\n"},
      {"unlisted data line with a second-pass diagnostic",
       " .COMMAND -L\r\n\t.DB 1,2,3,4,5,6,7,8,9,FAR+300\r\n .COMMAND +L\r\nFAR: NOP\r\n",
       {"-S"},
       "       0008 0936            \r\n"
       "  *****  Warning  ***** expression must be in range -128 to 255\r\n"
       "000004 000A 00               FAR: NOP\r\n\r\n"},
      {"unlisted equate keeps its value off the next line",
       " .COMMAND -L\r\n .EQU TEN, 10\r\n .COMMAND +L\r\nP1: NOP\r\n", {"-S"},
       "000004 0000 00               P1: NOP\r\n\r\n"},
  };
  // In the unlisted data case FAR is 000A, so FAR+300 is 310 or 136H, and 36 is stored. The
  // diagnostic arises in the second group of eight bytes, so just that group, 0936 at 0008, is
  // listed with it.
  for (const Case& c : cases) ExpectListing(c.what, c.source, c.switches, c.listing);
}

TEST(ListingOutput, OptionTextEndsAtCommentLineEndOrEndOfFile) {
  // The page count shows whether +H3 was read. With two lines a page, the command, two NOPs and
  // the closing line end break twice and give three pages; with the default length there is one. A
  // +H40 taken from the comment would also give one.
  struct Case {
    const char* what;
    std::string command;
    size_t pages;
  } cases[] = {
      {"carriage return", " .COMMAND +H3\r\n", 3},
      {"lone line feed", " .COMMAND +H3\n", 3},
      {"form feed, which also breaks the page", " .COMMAND +H3\f", 4},
      {"comment", " .COMMAND +H3;+H40\r\n", 3},
      // The one character after the name is skipped whatever it is, a ';' too.
      {"semicolon right after the name", " .COMMAND;+H3\r\n", 3},
      {"comment after the separating blank", " .COMMAND ;+H3\r\n", 1},
      {"nothing after the name", " .COMMAND\n", 1},
      {"text cut at 255 characters", " .COMMAND " + std::string(255, ' ') + "+H3\r\n", 1},
  };
  for (const Case& c : cases) {
    Outputs out = Assemble(c.command + " NOP\r\n NOP\r\n", {"-S"});
    EXPECT_EQ(Pages(out.listing).size(), c.pages) << c.what << "\n" << out.listing;
    // Both NOP lines must survive, so the option text may not run on into the next statement.
    EXPECT_EQ(CountOf(out.listing, " NOP\r\n"), 2u) << c.what;
    EXPECT_NE(out.run.output.find("     0 Errors detected"), std::string::npos) << c.what;
  }
}

TEST(ListingOutput, OptionErrorsOfTheSourceStandUnderTheirCharacters) {
  // The carets follow 28 blanks plus the source column: 12 for the letter Q, 14 for the digit
  // after M, where the tab and both blanks count as one each, and 11 for the 7. They show the
  // column of the wrong character, not that of the statement.
  ExpectListing("option errors",
                " .COMMAND +Q\r\n"
                "\t.COMMAND  +M9 ; c\r\n"
                " .COMMAND 7\r\n",
                {"-S"},
                "000001 0000                   .COMMAND +Q\r\n" + std::string(40, ' ') +
                    "^\r\n  ******  Error  ****** invalid switch option\r\n"
                    "000002 0000                  \t.COMMAND  +M9 ; c\r\n" +
                    std::string(42, ' ') +
                    "^\r\n  ******  Error  ****** invalid machine level\r\n"
                    "000003 0000                   .COMMAND 7\r\n" + std::string(39, ' ') +
                    "^\r\n  ******  Error  ****** improper value on command line\r\n"
                    "\r\n",
                kBothPrograms);
}

TEST(ListingOutput, SymbolTableRunsDownTheColumnsOfItsPages) {
  std::string labels;
  for (int i = 1; i <= 7; ++i) labels += "S" + std::to_string(i) + ": NOP\r\n";
  // One table entry is 15 characters wide: the name padded to eight, the value and two blanks. The
  // value is written as three zeros and one digit, so this works for labels up to S10 at most.
  auto s = [](int i) {
    return "S" + std::to_string(i) + "      =000" + std::to_string(i - 1) + "  ";
  };
  // +H4 gives three lines, so seven names need three columns. +W0 still leaves one column. Where a
  // page is filled, its break and the form feed that opens the next table page stand side by side,
  // giving two in a row.
  struct Case {
    const char* what;
    std::string geometry;
    std::string listing;
  } cases[] = {
      {"three lines", "+H4",
       "\r\n\f" + s(1) + s(4) + s(7) + "\r\n" + s(2) + s(5) + "\r\n" + s(3) + s(6) + "\r\n\f"},
      {"one column", "+W0 +H4",
       "\r\n\f" + s(1) + "\r\n" + s(2) + "\r\n" + s(3) + "\r\n\f\f" + s(4) + "\r\n" + s(5) +
           "\r\n" + s(6) + "\r\n\f\f" + s(7) + "\r\n"},
      {"wider and shorter than the page tables", "+W1000 +H1",
       "\r\n\f\f" + s(1) + s(2) + s(3) + s(4) + s(5) + s(6) + s(7) + "\r\n\f"},
  };
  // The listing is off around the labels, so only the closing line end and the table remain.
  for (const Case& c : cases) {
    ExpectListing(c.what, " .COMMAND -L " + c.geometry + "\r\n" + labels + " .COMMAND +L\r\n",
                  {}, c.listing, kBothPrograms);
  }
  // The symbol file follows the printed order, line by line across the columns.
  Outputs out = Assemble(" .COMMAND +H4\r\n" + labels, {"+D"});
  EXPECT_EQ(out.symbols, "0000 S1      \r\n0003 S4      \r\n0006 S7      \r\n"
                         "0001 S2      \r\n0004 S5      \r\n"
                         "0002 S3      \r\n0005 S6      \r\n");
}

TEST(ListingOutput, The521stSymbolStartsASecondPage) {
  // A full table page has 65 lines of eight entries, 520 in all, so 521 names leave one over.
  std::string source = " .COMMAND -L\r\n";
  for (int i = 0; i < 521; ++i) source += "S" + std::to_string(i) + ": NOP\r\n";
  source += " .COMMAND +L\r\n";
  std::vector<std::string> pages = Pages(Assemble(source).listing);
  // The 65th line end of a full page breaks it, and the next page of the table begins with
  // its own form feed; S99 is the last name in table order.
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[0], "\r\n");
  EXPECT_EQ(CountOf(pages[1], "\r\n"), 65u);
  EXPECT_EQ(CountOf(pages[1], "="), 520u);
  // Names are sorted as text, so S1 is followed by S10 and S100. S157 is therefore the 66th name
  // and heads the second column; its address is 157, or 009D.
  EXPECT_EQ(pages[1].substr(0, 2 * 15), "S0      =0000  S157    =009D  ");
  EXPECT_EQ(pages[2], "");
  EXPECT_EQ(pages[3], "S99     =0063  \r\n");
}

TEST(ListingOutput, SymbolFileHoldsTheQualifyingSymbolsWithCrLf) {
  const std::string source =
      "\t.ORG 100H\r\n"
      "START: LD A,5\r\n"
      " .EQU KNOWN, 10\r\n"
      " .EQU LATE, AFTER+1\r\n"
      "\tJP UNSEEN\r\n"
      "AFTER: NOP\r\n";
  // LATE is missing because its equate depends on a label defined later, and UNSEEN because it has
  // no definition. AFTER is 0105: two bytes of LD and three of JP after 0100.
  const std::string expected =
      "0105 AFTER   \r\n"
      "000A KNOWN   \r\n"
      "0100 START   \r\n";
  struct Case {
    const char* what;
    // The lines used here are .COMMAND statements, which produce no code, so the expected
    // addresses stay the same.
    std::string first;   // a line put before the source
    std::vector<std::string> switches;
    std::string symbols;
  } cases[] = {
      {"listing on", "", {"+D"}, expected},
      {"listing off", "", {"+D", "-L"}, expected},
      {"listing switched off in the source", " .COMMAND -L\r\n", {"+D"}, expected},
      {"requested in the source", " .COMMAND +D\r\n", {}, expected},
      {"no symbol table", "", {"+D", "-S"}, ""},
      {"symbol table switched off in the source", " .COMMAND -S\r\n", {"+D"}, ""},
  };
  for (const Case& c : cases) {
    Outputs out = Assemble(c.first + source, c.switches);
    // The file is created whenever it is requested, even if the suppressed symbol table leaves it
    // empty.
    EXPECT_TRUE(out.symbolFileExists) << c.what;
    EXPECT_EQ(out.symbols, c.symbols) << c.what;
  }
  // The table still shows the deferred equate and the name only referenced.
  Outputs listed = Assemble(source, {"+D"});
  EXPECT_NE(listed.listing.find("LATE    =0106  "), std::string::npos);
  EXPECT_NE(listed.listing.find("UNSEEN  =0000  "), std::string::npos);
  EXPECT_FALSE(Assemble(source).symbolFileExists);
}

TEST(ListingOutput, OutputThatCannotBeCreatedIsDiagnostic42OnTheFirstLine) {
  struct Case {
    const char* blocked;
    // The object file is complete in spite of the blocked output. Two NOPs make a record with
    // length 02 and all other bytes zero, so its checksum is 100H - 02 = FE.
    std::string source, console, listing, object;
  } cases[] = {
      {"TEST.LST", "START: NOP\r\n NOP\r\n",
       "cannot open listing file on line:000001 column:0\n", "",
       ":020000000000FE\r\n:00000001FF\r\n"},
      {"TEST.sym", "START: NOP\r\n NOP\r\n",
       "cannot open listing file on line:000001 column:0\n",
       "000001 0000 00               START: NOP\r\n"
       "  ******  Error  ****** cannot open listing file\r\n"
       "000002 0001 00                NOP\r\n\r\n\fSTART   =0000  \r\n",
       ":020000000000FE\r\n:00000001FF\r\n"},
      // No line to report it with: it still comes out, at the end of the listing.
      {"TEST.sym", "", "cannot open listing file on line:000000 column:0\n",
       "\r\n\f  ******  Error  ****** cannot open listing file\r\n", ":00000001FF\r\n"},
  };
  for (const Case& c : cases) {
    fs::path dir = MakeScratchDir();
    WriteFileText(dir / "TEST.ASM", c.source);
    // A directory with the name of an output file makes creating that file fail, whatever
    // permissions the test runs with.
    fs::create_directory(dir / c.blocked);
    RunResult run = RunProgram(kCrossZ80, {"TEST", "+D"}, dir);
    std::string object = ReadFileText(dir / "TEST.OBJ");
    // When the listing is the blocked output, TEST.LST is a directory and cannot be read as text.
    std::string listing = fs::is_regular_file(dir / "TEST.LST") ? ReadFileText(dir / "TEST.LST")
                                                                 : "";
    RemoveScratchDir(dir);
    // The run goes on, but a file it could not write makes the status 2.
    EXPECT_EQ(run.exitStatus, 2) << c.blocked;
    // Searching backwards from position 0 tests for a prefix; the system's own wording of the
    // cause follows it and is left open.
    EXPECT_EQ(run.errors.rfind("cannot create file " + std::string(c.blocked) + ": ", 0), 0u)
        << run.errors;
    EXPECT_EQ(CountOf(run.output, c.console), 1u) << c.blocked << run.output;
    EXPECT_NE(run.output.find("     1 Errors detected"), std::string::npos) << c.blocked;
    EXPECT_EQ(object, c.object) << c.blocked;
    EXPECT_EQ(listing, c.listing) << c.blocked;
  }
}

TEST(ListingOutput, FullListingDeviceLeavesTheObjectFileIntact) {
  std::string source;
  for (int i = 0; i < 400; ++i) source += "\tLD A,5 ; filler to pass one listing block\r\n";
  fs::path dir = MakeScratchDir();
  WriteFileText(dir / "TEST.ASM", source);
  if (!FullDeviceAt(dir / "TEST.LST")) {
    // GTEST_SKIP returns from the test, so the directory has to be removed first.
    RemoveScratchDir(dir);
    GTEST_SKIP() << kNoFullDevice;
  }
  RunResult run = RunProgram(kCrossZ80, {"TEST"}, dir);
  std::string object = ReadFileText(dir / "TEST.OBJ");
  RemoveScratchDir(dir);

  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.errors, "cannot write file TEST.LST: No space left on device\n");
  // 400 listing lines of 73 characters fill four blocks.
  EXPECT_EQ(CountOf(run.output, "disk full cannot finish listing\n"), 4u) << run.output;
  // A failed write of the listing is reported on the console and in the exit status but is not
  // added to the count of source errors.
  EXPECT_NE(run.output.find("     0 Errors detected"), std::string::npos);
  // Four hundred two-byte instructions make 800 bytes, or 50 records of 16, and the end record is
  // the 51st.
  EXPECT_EQ(CountOf(object, "\r\n"), 51u);
  // The first record is 43 characters and a CR LF. Its bytes add up to 10H + 8 * 43H = 228H, so
  // the checksum is 100H - 28H = D8.
  EXPECT_EQ(object.substr(0, 45), ":100000003E053E053E053E053E053E053E053E05D8\r\n");
  EXPECT_EQ(object.substr(object.size() - 13), ":00000001FF\r\n");
}

}  // namespace
