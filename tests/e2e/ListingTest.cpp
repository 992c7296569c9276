// Whole listings and symbol files from real runs: line layouts, continuation lines, equate
// values, diagnostics, titles and page breaks, the listing switches of .COMMAND, the symbol
// file, and a listing device that fills up.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/ProgramRunner.h"

namespace {

namespace fs = std::filesystem;

struct Outputs {
  RunResult run;
  std::string listing, object, symbols;
  bool symbolFileExists = false;
};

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
  out.symbolFileExists = fs::exists(dir / "TEST.sym");
  if (out.symbolFileExists) out.symbols = ReadFileText(dir / "TEST.sym");
  RemoveScratchDir(dir);
  return out;
}

std::vector<std::string> Pages(const std::string& text) {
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

size_t CountOf(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

TEST(ListingOutput, LinesShowNumberAddressCodeValueAndContinuations) {
  const std::string source =
      "\t.ORG 100H\r\n"
      "START: LD A,5\r\n"
      "\tJP LATER\r\n"
      "\t.DB 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17\r\n"
      " .EQU TEN, 10\r\n"
      "LATER: .DS 3\r\n";
  Outputs out = Assemble(source, {"-S"});
  EXPECT_EQ(out.listing,
            "000001 0100                  \t.ORG 100H\r\n"
            "000002 0100 3E05             START: LD A,5\r\n"
            "000003 0102 C31601           \tJP LATER\r\n"
            "000004 0105 0102030405060708 \t.DB 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17\r\n"
            "       010D 090A0B0C0D0E0F10\r\n"
            "       0115 11              \r\n"
            "000005 000A                   .EQU TEN, 10\r\n"
            "000006 0116                  LATER: .DS 3\r\n"
            "\r\n");
  EXPECT_EQ(out.run.exitStatus, 0);
}

TEST(ListingOutput, DataOnlyListingIsTheSameInBothPrograms) {
  const std::string source = "\t.DB 1,2,3,4,5,6,7,8,9\r\nNEXT: .DW 1234H\r\n";
  const std::string expected =
      "000001 0000 0102030405060708 \t.DB 1,2,3,4,5,6,7,8,9\r\n"
      "       0008 09              \r\n"
      "000002 0009 1234             NEXT: .DW 1234H\r\n"
      "\r\n"
      "\fNEXT    =0009  \r\n";
  for (const std::string& program : {kCrossZ80, kCross85}) {
    EXPECT_EQ(Assemble(source, {}, program).listing, expected) << program;
  }
}

TEST(ListingOutput, DiagnosticsAreListedWithCaretAndBanner) {
  const std::string source =
      "\tLD A,UNDEF\r\n"
      "\t.DB 300\r\n";
  Outputs out = Assemble(source, {"-S"});
  // The caret stands under the seventh source character; column 0 has no caret line.
  EXPECT_EQ(out.listing,
            "000001 0000 3E00             \tLD A,UNDEF\r\n" + std::string(35, ' ') +
                "^\r\n  *****  Warning  ***** undefined symbol on second pass\r\n"
                "000002 0002 2C               \t.DB 300\r\n"
                "  *****  Warning  ***** expression must be in range -128 to 255\r\n"
                "\r\n");
  // Found in pass two: shown on the console with the listing's line number.
  EXPECT_NE(out.run.output.find("undefined symbol on second pass on line:000001 column:"),
            std::string::npos);
  EXPECT_NE(out.run.output.find("     2 Errors detected"), std::string::npos);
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
  ASSERT_EQ(pages.size(), 2u);
  const std::string heading = "Title: Second File: TEST.ASM Created: ";
  for (const std::string& page : pages) {
    EXPECT_EQ(page.substr(0, heading.size()), heading);
    EXPECT_NE(page.find(" Assembled: "), std::string::npos);
  }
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

TEST(ListingOutput, PageLengthFromTheSourceAndFormFeedsInTheSource) {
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
  struct Case {
    const char* what;
    std::string source;
    std::vector<std::string> switches;
    std::string listing;
  } cases[] = {
      {"off and on again", source, {"-S"},
       "000001 0000 00               P1: NOP\r\n000005 0002 00               P3: NOP\r\n\r\n"},
      {"fixed by the command line", source, {"+L", "-S"}, all},
      {"off at the end", "P1: NOP\r\n .COMMAND -L\r\n", {}, ""},
      {"no option text", " .COMMAND\r\nP1: NOP\r\n", {"-S"},
       "000001 0000                   .COMMAND\r\n000002 0000 00               P1: NOP\r\n\r\n"},
      {"unlisted line with a second-pass diagnostic",
       " .COMMAND -L\r\n\tLD A,UNDEF\r\n .COMMAND +L\r\nP1: NOP\r\n", {"-S"},
       "000002                 \tLD A,UNDEF\r\n" + std::string(35, ' ') +
           "^\r\n  *****  Warning  ***** undefined symbol on second pass\r\n"
           "000004 0002 00               P1: NOP\r\n\r\n"},
  };
  for (const Case& c : cases) {
    Outputs out = Assemble(c.source, c.switches);
    EXPECT_EQ(out.listing, c.listing) << c.what;
    EXPECT_EQ(out.run.exitStatus, 0) << c.what;
  }
}

TEST(ListingOutput, OptionTextEndsAtCommentLineEndOrEndOfFile) {
  struct Case {
    const char* what;
    std::string command;
    size_t pages;
  } cases[] = {
      {"carriage return", " .COMMAND +H3\r\n", 3},
      {"lone line feed", " .COMMAND +H3\n", 3},
      {"form feed, which also breaks the page", " .COMMAND +H3\f", 4},
      {"comment", " .COMMAND +H3;+H40\r\n", 3},
      {"comment right after the name", " .COMMAND;+H3\r\n", 1},
      {"nothing after the name", " .COMMAND\n", 1},
      {"text cut at 255 characters", " .COMMAND " + std::string(255, ' ') + "+H3\r\n", 1},
  };
  for (const Case& c : cases) {
    Outputs out = Assemble(c.command + " NOP\r\n NOP\r\n", {"-S"});
    EXPECT_EQ(Pages(out.listing).size(), c.pages) << c.what << "\n" << out.listing;
    EXPECT_EQ(CountOf(out.listing, " NOP\r\n"), 2u) << c.what;
    EXPECT_NE(out.run.output.find("     0 Errors detected"), std::string::npos) << c.what;
  }
}

TEST(ListingOutput, SymbolFileHoldsTheQualifyingSymbolsWithCrLf) {
  const std::string source =
      "\t.ORG 100H\r\n"
      "START: LD A,5\r\n"
      " .EQU KNOWN, 10\r\n"
      " .EQU LATE, AFTER+1\r\n"
      "\tJP UNSEEN\r\n"
      "AFTER: NOP\r\n";
  const std::string expected =
      "0105 AFTER   \r\n"
      "000A KNOWN   \r\n"
      "0100 START   \r\n";
  struct Case {
    const char* what;
    std::vector<std::string> switches;
    std::string symbols;
  } cases[] = {
      {"listing on", {"+D"}, expected},
      {"listing off", {"+D", "-L"}, expected},
      {"no symbol table", {"+D", "-S"}, ""},
  };
  for (const Case& c : cases) {
    Outputs out = Assemble(source, c.switches);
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
  for (const char* blocked : {"TEST.LST", "TEST.sym"}) {
    fs::path dir = MakeScratchDir();
    WriteFileText(dir / "TEST.ASM", "START: NOP\r\n NOP\r\n");
    fs::create_directory(dir / blocked);
    RunResult run = RunProgram(kCrossZ80, {"TEST", "+D"}, dir);
    std::string object = ReadFileText(dir / "TEST.OBJ");
    std::string listing = fs::is_regular_file(dir / "TEST.LST") ? ReadFileText(dir / "TEST.LST")
                                                                 : "";
    RemoveScratchDir(dir);
    EXPECT_EQ(run.exitStatus, 0) << blocked;
    EXPECT_EQ(CountOf(run.output, "cannot open listing file on line:000001 column:0\n"), 1u)
        << blocked << run.output;
    EXPECT_NE(run.output.find("     1 Errors detected"), std::string::npos) << blocked;
    EXPECT_EQ(object, ":020000000000FE\r\n:00000001FF\r\n") << blocked;
    if (std::string(blocked) == "TEST.sym") {
      EXPECT_NE(listing.find("  ******  Error  ****** cannot open listing file\r\n"),
                std::string::npos);
    }
  }
}

TEST(ListingOutput, FullListingDeviceLeavesTheObjectFileIntact) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::string source;
  for (int i = 0; i < 400; ++i) source += "\tLD A,5 ; filler to pass one listing block\r\n";
  fs::path dir = MakeScratchDir();
  WriteFileText(dir / "TEST.ASM", source);
  fs::create_symlink("/dev/full", dir / "TEST.LST");
  RunResult run = RunProgram(kCrossZ80, {"TEST"}, dir);
  std::string object = ReadFileText(dir / "TEST.OBJ");
  RemoveScratchDir(dir);

  EXPECT_EQ(run.exitStatus, 0);
  // 400 listing lines of 73 characters fill four blocks.
  EXPECT_EQ(CountOf(run.output, "disk full cannot finish listing\n"), 4u) << run.output;
  EXPECT_NE(run.output.find("     0 Errors detected"), std::string::npos);
  EXPECT_EQ(CountOf(object, "\r\n"), 51u);
  EXPECT_EQ(object.substr(0, 45), ":100000003E053E053E053E053E053E053E053E05D8\r\n");
  EXPECT_EQ(object.substr(object.size() - 13), ":00000001FF\r\n");
}

}  // namespace
