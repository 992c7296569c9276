// --cycles: every instruction form of the golden sources (documented and undocumented, with
// operands known in pass one and defined after use) lists the time its maker's manual gives it,
// and with =m1 one T-state more per opcode fetch; whole listings with and without the option
// in both programs; the sums from each label to the next over a loop with a conditional
// jump, expanded macro and repeated lines, local labels, the caret and include marks after the
// time field, and the words the option takes.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/ManualTimes.h"
#include "tests/e2e/ProgramRunner.h"

namespace {

namespace fs = std::filesystem;
// TEST_SOURCE_DIR has to be defined by the build as a string literal. The files are read from the
// source tree, so the tests do not depend on the directory they are started in.
const fs::path kGoldenDir = fs::path(TEST_SOURCE_DIR) / "golden";

// The listing lines by their line number: the time field (columns 30 to 36) and the bytes.
struct ListedLine {
  // Still in its brackets, as in "[12/7]", and empty for a line that lists no time. Bare takes the
  // brackets off for comparison with the manual.
  std::string time;
  std::string bytes;
};

// Text of nothing but blanks and tabs gives an empty string. That case must return early, because
// first is then npos and substr would throw.
std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Reads a listing by fixed columns, so it fits only one made with --cycles. Lines without a number
// of their own, such as carets, error texts and the continuation of long data, begin with a blank
// and are passed over. Expanded lines, marked by a + after the number, are left out too.
std::map<int, ListedLine> ListedLines(const std::string& listing) {
  std::map<int, ListedLine> lines;
  for (std::string line : SplitLines(listing)) {
    // A form feed opens a new page and would shift every column of the line by one.
    if (!line.empty() && line[0] == '\f') line.erase(0, 1);
    // The length test has to come first: it guards line[0], line[6] and the substr calls below.
    // The cast to unsigned char matters because isdigit is undefined for a negative char. A
    // numbered line too short to reach the text after the time field is skipped and simply missing
    // from the map.
    if (line.size() < 37 || !std::isdigit(static_cast<unsigned char>(line[0])) || line[6] == '+') continue;
    const int number = std::stoi(line.substr(0, 6));
    // For "000007 0104 20FC             [12/7]  ..." the 16 columns from index 12 give "20FC" and
    // the 7 columns from index 29 give "[12/7]", both after trimming.
    lines[number] = {Trim(line.substr(29, 7)), Trim(line.substr(12, 16))};
  }
  return lines;
}

// "[21/16]" -> "21/16".
std::string Bare(const std::string& time) {
  // Text without both brackets comes back unchanged, so an empty or malformed time fails the
  // comparison with the manual and shows up in the message as it was listed.
  if (time.size() < 2 || time.front() != '[' || time.back() != ']') return time;
  return time.substr(1, time.size() - 2);
}

// Each value of a time with `more` added.
std::string Plus(const std::string& time, int more) {
  // Both sides of a conditional time grow, since the fetch happens whether or not the jump is
  // taken: "12/7" and 1 give "13/8". The time must begin with a number, as stoi throws otherwise;
  // the caller goes on to the next line before this when the manual has no time.
  std::string result;
  size_t slash = time.find('/');
  // Without a slash find returns npos, and substr(0, npos) is then the whole text, so a plain "19"
  // needs no case of its own.
  result = std::to_string(std::stoi(time.substr(0, slash)) + more);
  if (slash != std::string::npos) result += "/" + std::to_string(std::stoi(time.substr(slash + 1)) + more);
  return result;
}

// One golden source and the program that reads it. The program also decides which manual's table
// applies, and undocumented adds the switch without which the forms of that file are not asked
// for.
struct Golden {
  std::string program;
  std::string file;
  bool undocumented;
};

// A golden source as written, and its twin with the definitions moved after their uses, so
// that the operands are deferred to pass two.
std::vector<std::string> SourcesOf(const std::string& text) {
  std::string written, twin, definitions;
  for (const std::string& line : SplitLines(text, "\n")) {
    std::string row = line;
    // Drops the carriage return if there is one, so that a file checked out with either line
    // ending yields the same CRLF source.
    if (!row.empty() && row.back() == '\r') row.pop_back();
    written += row + "\r\n";
    if (row.find(";@def") != std::string::npos) {
      definitions += row + "\r\n";
      // The empty comment holds the place of the moved definition. Every use thus keeps its line
      // number in both variants, and a failure can be looked up in the golden file by the number
      // reported.
      twin += ";\r\n";
    } else {
      twin += row + "\r\n";
    }
  }
  return {written, twin + definitions};
}

class ManualTimesOfForms : public ::testing::TestWithParam<Golden> {};

// Assembles each variant once per table, then walks the source and the listing side by side by
// line number. The instruction text gives a shape, the shape gives the manual's time, and the
// listed time must equal it. The expected times thus come from the tables in ManualTimes.h and not
// from the assembler under test.
TEST_P(ManualTimesOfForms, EveryFormListsTheManualsTime) {
  const Golden& golden = GetParam();
  const bool z80 = golden.program == kCrossZ80;
  // Picks the rows that carry an instruction followed by a comment of the form "; = ...". Group 1
  // is the instruction without label and trailing blanks. A row with an exclamation mark after the
  // equals sign does not match and is not checked.
  static const std::regex kLine(
      "^(?:[A-Za-z_.][A-Za-z0-9_.]*:)?[ \t]+([^;]*[^; \t])[ \t]*;[ \t]*=([^!]*)$");
  const std::string text = ReadFileText(kGoldenDir / golden.file);
  const std::vector<std::string> sources = SourcesOf(text);
  int checked = 0;
  for (size_t variant = 0; variant < sources.size(); ++variant) {
    std::vector<std::string> tables = {"--cycles"};
    // Only crossz80 has the second table; cross85 refuses --cycles=m1, as the last test of the
    // file shows.
    if (z80) tables.push_back("--cycles=m1");
    std::map<std::string, std::map<int, ListedLine>> listed;
    for (const std::string& table : tables) {
      std::vector<std::string> switches = {table, "-S"};
      if (golden.undocumented) switches.push_back("--undocumented");
      listed[table] = ListedLines(AssembleInScratch(golden.program, sources[variant], switches).listing);
    }
    int lineNumber = 0;
    for (const std::string& line : SplitLines(sources[variant])) {
      // Counted before anything can skip the line, so the number stays in step with the listing,
      // which numbers comments and directives as well.
      ++lineNumber;
      std::smatch match;
      // A row whose operation begins with a dot is a directive and has no time. Calling front() is
      // valid because group 1 holds at least one character whenever the row matches.
      if (!std::regex_match(line, match, kLine) || match[1].str().front() == '.') continue;
      const std::string form = Trim(match[1].str());
      const std::string where = golden.file + ":" + std::to_string(lineNumber) + " `" + form + "`" +
                                (variant == 1 ? " (operands defined after use)" : "");
      const std::string shape = z80 ? manual_times::Shape(form, manual_times::kZ80Names)
                                    : manual_times::Shape(form, manual_times::kI8085Names, manual_times::kI8085Same);
      const std::string manual = z80 ? manual_times::TimeOf(manual_times::kZ80, shape)
                                     : manual_times::TimeOf(manual_times::kI8085, shape);
      // A form the table does not know is a failure, not a row to pass over. Going on to the next
      // line also keeps the empty text away from Plus, where stoi would throw.
      if (manual.empty()) {
        ADD_FAILURE() << where << ": no time of the manual's for the form " << shape;
        continue;
      }
      // If the line is not in the listing, operator[] makes an empty entry, so the comparison
      // below fails with the form named instead of the test breaking off.
      const ListedLine& plain = listed["--cycles"][lineNumber];
      EXPECT_EQ(Bare(plain.time), manual) << where << " (" << shape << ")";
      if (z80) {
        // An opcode fetch for the opcode and one for a prefix: CB, ED, DD or FD first.
        const std::string first = plain.bytes.substr(0, 2);
        // LD (IX+5),7 starts with DD and counts two fetches, so its 19 becomes 21. A form starting
        // with DD CB or FD CB also counts two, not three: BIT 3,(IY+5) goes from 20 to 22. JR NZ
        // has no prefix and goes from 12/7 to 13/8.
        const int fetches = first == "CB" || first == "ED" || first == "DD" || first == "FD" ? 2 : 1;
        EXPECT_EQ(Bare(listed["--cycles=m1"][lineNumber].time), Plus(manual, fetches)) << where << ", m1";
      }
      ++checked;
    }
  }
  // Guards against passing without having checked anything, for instance when the comments in a
  // golden file no longer fit the pattern. The count runs over both variants, so each form is
  // counted twice.
  EXPECT_GT(checked, 20) << golden.file << ": too few forms read";
}

// The name generator turns the path into a legal test name, as GoogleTest accepts only letters,
// digits and underscores: "z80/forms.asm" becomes "z80_forms_asm". Keeping the folder in it is
// needed, because names must be unique and both processors have an undocumented.asm.
INSTANTIATE_TEST_SUITE_P(
    Goldens, ManualTimesOfForms,
    ::testing::Values(Golden{kCrossZ80, "z80/forms.asm", false},
                      Golden{kCrossZ80, "z80/undocumented.asm", true},
                      Golden{kCross85, "i8085/registers.asm", false},
                      Golden{kCross85, "i8085/operands.asm", false},
                      Golden{kCross85, "i8085/undocumented.asm", true}),
    [](const ::testing::TestParamInfo<Golden>& info) {
      std::string name = info.param.file;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// Checks the helpers themselves, so that an error in them is not mistaken for one in the
// assembler. Shape levels case and blanks and puts # for a number, with a negative displacement
// written as +#. TimeOf answers with an empty string for pairs that are no instruction, such as
// ADD IY,IX, and the test above relies on that.
TEST(ManualTimesTable, ShapesAndPatternsReadTheFormsAsTheManualWritesThem) {
  using namespace manual_times;
  EXPECT_EQ(Shape("ld a , ( ix - 3 )", kZ80Names), "LD A,(IX+#)");
  EXPECT_EQ(Shape("OUT (C),0", kZ80Names), "OUT (C),#");
  EXPECT_EQ(TimeOf(kZ80, "LD B,IXH"), "8");
  EXPECT_EQ(TimeOf(kZ80, "JR NZ,#"), "12/7");
  EXPECT_EQ(TimeOf(kZ80, "JP PO,#"), "10");
  EXPECT_EQ(TimeOf(kZ80, "ADD IY,IY"), "15");
  EXPECT_EQ(TimeOf(kZ80, "ADD IY,IX"), "");
  EXPECT_EQ(TimeOf(kZ80, "SET #,(IY+#),E"), "23");
  EXPECT_EQ(TimeOf(kI8085, "CPE #"), "18/9");
  EXPECT_EQ(TimeOf(kI8085, "MOV M,M"), "");
}

// Made to touch several rules at once: two instructions with two times, two labels at one address
// (DONE and EXIT), and nine data bytes, one more than a listing line holds. Both jumps go back to
// 0102: from 0106 by FC, which is -4, and from 0108 by FA, which is -6.
const char kLoop[] =
    "; a delay of B turns\r\n"
    "\t.ORG 100H\r\n"
    "\t.EQU COUNT,20\r\n"
    "DELAY:\tLD B,COUNT\r\n"
    "LOOP:\tNOP\r\n"
    "\tDEC C\r\n"
    "\tJR NZ,LOOP\r\n"
    "\tDJNZ LOOP\r\n"
    "DONE:\r\n"
    "EXIT:\tRET\r\n"
    "TABLE:\t.DB 1,2,3,4,5,6,7,8,9\r\n";

TEST(CyclesListing, WithoutTheOptionTheListingIsAsBefore) {
  ScratchAssembly run = AssembleInScratch(kCrossZ80, kLoop, {"-S"});
  EXPECT_EQ(run.listing,
            "000001 0000                  ; a delay of B turns\r\n"
            "000002 0100                  \t.ORG 100H\r\n"
            "000003 0014                  \t.EQU COUNT,20\r\n"
            "000004 0100 0614             DELAY:\tLD B,COUNT\r\n"
            "000005 0102 00               LOOP:\tNOP\r\n"
            "000006 0103 0D               \tDEC C\r\n"
            "000007 0104 20FC             \tJR NZ,LOOP\r\n"
            "000008 0106 10FA             \tDJNZ LOOP\r\n"
            "000009 0108                  DONE:\r\n"
            "000010 0108 C9               EXIT:\tRET\r\n"
            "000011 0109 0102030405060708 TABLE:\t.DB 1,2,3,4,5,6,7,8,9\r\n"
            "       0111 09              \r\n"
            "\r\n");
}

// LOOP adds NOP, DEC C, JR and DJNZ: 4+4+12+13 is 33 with the jumps taken and 4+4+7+8 is 23
// without. It is one pass through the lines as written, not multiplied by the 20 turns. DONE has
// no instruction before EXIT and shows the same 10, while TABLE holds only data and shows 0.
TEST(CyclesListing, TimesStandBesideTheBytesAndTheSumsCloseTheListing) {
  const std::string body =
      "000001 0000                          ; a delay of B turns\r\n"
      "000002 0100                          \t.ORG 100H\r\n"
      "000003 0014                          \t.EQU COUNT,20\r\n"
      "000004 0100 0614             [7]     DELAY:\tLD B,COUNT\r\n"
      "000005 0102 00               [4]     LOOP:\tNOP\r\n"
      "000006 0103 0D               [4]     \tDEC C\r\n"
      "000007 0104 20FC             [12/7]  \tJR NZ,LOOP\r\n"
      "000008 0106 10FA             [13/8]  \tDJNZ LOOP\r\n"
      "000009 0108                          DONE:\r\n"
      "000010 0108 C9               [10]    EXIT:\tRET\r\n"
      "000011 0109 0102030405060708         TABLE:\t.DB 1,2,3,4,5,6,7,8,9\r\n"
      "       0111 09              \r\n"
      "\r\n"
      "\f"
      "Times in T-states from each label to the next (taken/not taken)\r\n"
      "\r\n";
  ScratchAssembly plain = AssembleInScratch(kCrossZ80, kLoop, {"-S", "--cycles"});
  EXPECT_EQ(plain.listing, body +
                               "DELAY   =0100  [7]\r\n"
                               "LOOP    =0102  [33/23]\r\n"
                               "DONE    =0108  [10]\r\n"
                               "EXIT    =0108  [10]\r\n"
                               "TABLE   =0109  [0]\r\n");
  // Each of the four instructions in the loop has one opcode fetch, so both sums grow by 4, from
  // 33/23 to 37/27.
  ScratchAssembly waited = AssembleInScratch(kCrossZ80, kLoop, {"-S", "--cycles=m1"});
  EXPECT_NE(waited.listing.find("000007 0104 20FC             [13/8]  \tJR NZ,LOOP\r\n"), std::string::npos);
  EXPECT_NE(waited.listing.find("LOOP    =0102  [37/27]\r\n"), std::string::npos) << waited.listing;
  EXPECT_EQ(AssembleInScratch(kCrossZ80, kLoop, {"-S", "--cycles=z80"}).listing, plain.listing);
  // A label after data or reserved space begins a sum of its own; one at the same address
  // with nothing between shares the next label's.
  ScratchAssembly data = AssembleInScratch(
      kCrossZ80, "BYTES:\t.DB 1\r\nSPACE:\t.DS 2\r\nFIRST:\r\nCODE:\tEXX\r\n\tRET\r\n", {"-S", "--cycles"});
  EXPECT_NE(data.listing.find("BYTES   =0000  [0]\r\nSPACE   =0001  [0]\r\nFIRST   =0003  [14]\r\n"
                              "CODE    =0003  [14]\r\n"),
            std::string::npos)
      << data.listing;
  // A local label's sum goes by its full name, as the symbol table names it.
  ScratchAssembly local = AssembleInScratch(
      kCrossZ80, "PRINT:\tLD B,2\r\n@LOOP:\tNOP\r\n\tDJNZ @LOOP\r\n\tRET\r\n", {"-S", "--cycles"});
  // The sum is 4+13+10 or 4+8+10, as the RET after the loop still belongs to the last label. The
  // full name is longer than the eight columns kept for names, so the equals sign follows it
  // directly.
  EXPECT_NE(local.listing.find("PRINT   =0000  [7]\r\nPRINT@LOOP=0002  [27/22]\r\n"), std::string::npos)
      << local.listing;
}

// With no label after LOOP its sum runs to the end of the source: 4+10+18+12+5 is 49 with every
// condition met, and 4+7+9+6+5 is 31 with none.
TEST(CyclesListing, Cross85ListsItsStates) {
  const std::string source =
      "\t.ORG 100H\r\n"
      "WAIT:\tMVI B,10\r\n"
      "LOOP:\tDCR B\r\n"
      "\tJNZ LOOP\r\n"
      "\tCNZ WAIT\r\n"
      "\tRNZ\r\n"
      "\tHLT\r\n";
  ScratchAssembly run = AssembleInScratch(kCross85, source, {"-S", "--cycles"});
  EXPECT_EQ(run.listing,
            "000001 0100                          \t.ORG 100H\r\n"
            "000002 0100 060A             [7]     WAIT:\tMVI B,10\r\n"
            "000003 0102 05               [4]     LOOP:\tDCR B\r\n"
            "000004 0103 C20201           [10/7]  \tJNZ LOOP\r\n"
            "000005 0106 C40001           [18/9]  \tCNZ WAIT\r\n"
            "000006 0109 C0               [12/6]  \tRNZ\r\n"
            "000007 010A 76               [5]     \tHLT\r\n"
            "\r\n"
            "\f"
            "Times in T-states from each label to the next (taken/not taken)\r\n"
            "\r\n"
            "WAIT    =0100  [7]\r\n"
            "LOOP    =0102  [49/31]\r\n");
  ScratchAssembly without = AssembleInScratch(kCross85, source, {"-S"});
  EXPECT_EQ(without.listing.find("[7]"), std::string::npos);
  EXPECT_NE(without.listing.find("000002 0100 060A             WAIT:\tMVI B,10\r\n"), std::string::npos);
  EXPECT_EQ(AssembleInScratch(kCross85, source, {"-S", "--cycles=8085"}).listing, run.listing);
}

// The body lists no times where the macro is defined, only where it is expanded, and the line that
// uses it stays blank. START covers both uses and the conditional return: 4+19+4+19 is 46, plus 11
// or 5 gives 57/51.
TEST(CyclesListing, ExpandedLinesShowTheirTimesAndCountInTheSums) {
  const std::string source =
      "\t.MACRO PAUSE\r\n"
      "\tNOP\r\n"
      "\tEX (SP),HL\r\n"
      "\t.ENDM\r\n"
      "START:\tPAUSE\r\n"
      "\tPAUSE\r\n"
      "\tRET Z\r\n";
  ScratchAssembly run = AssembleInScratch(kCrossZ80, source, {"-S", "--cycles"});
  EXPECT_EQ(run.listing,
            "000001 0000                          \t.MACRO PAUSE\r\n"
            "000002 0000                          \tNOP\r\n"
            "000003 0000                          \tEX (SP),HL\r\n"
            "000004 0000                          \t.ENDM\r\n"
            "000005 0000                          START:\tPAUSE\r\n"
            "000006+0000 00               [4]     \tNOP\r\n"
            "000007+0001 E3               [19]    \tEX (SP),HL\r\n"
            "000008 0002                          \tPAUSE\r\n"
            "000009+0002 00               [4]     \tNOP\r\n"
            "000010+0003 E3               [19]    \tEX (SP),HL\r\n"
            "000011 0004 C8               [11/5]  \tRET Z\r\n"
            "\r\n"
            "\f"
            "Times in T-states from each label to the next (taken/not taken)\r\n"
            "\r\n"
            "START   =0000  [57/51]\r\n");
}

// The NOP counts once per repetition and not in the .REPT body itself, so START is 7+3*4, or 19. A
// local label ends the sum before it like any other label, which keeps the RET out of LOOP.
TEST(CyclesListing, RepeatedLinesShowTheirTimesAndLocalLabelsTheirSums) {
  ScratchAssembly run = AssembleInScratch(
      kCrossZ80, "START:\tLD B,2\r\n\t.REPT 3\r\n\tNOP\r\n\t.ENDR\r\nLOOP:\tDJNZ LOOP\r\n.L1:\tRET\r\n",
      {"-S", "--cycles"});
  EXPECT_EQ(run.listing,
            "000001 0000 0602             [7]     START:\tLD B,2\r\n"
            "000002 0002                          \t.REPT 3\r\n"
            "000003 0002                          \tNOP\r\n"
            "000004 0002                          \t.ENDR\r\n"
            "000005+0002 00               [4]     \tNOP\r\n"
            "000006+0003 00               [4]     \tNOP\r\n"
            "000007+0004 00               [4]     \tNOP\r\n"
            "000008 0005 10FE             [13/8]  LOOP:\tDJNZ LOOP\r\n"
            "000009 0007 C9               [10]    .L1:\tRET\r\n"
            "\r\n"
            "\f"
            "Times in T-states from each label to the next (taken/not taken)\r\n"
            "\r\n"
            "START   =0000  [19]\r\n"
            "LOOP    =0005  [13/8]\r\n"
            ".L1     =0007  [10]\r\n");
}

// The operand 300 does not fit a byte and draws a diagnostic, which supplies the caret line; the
// included file supplies the mark. Both runs write the same TEST.LST, so the first listing must be
// read before the second run replaces it.
TEST(CyclesListing, CaretsAndIncludeMarksKeepToTheTextAfterTheTimeField) {
  ScratchFolder folder;
  folder.Write("PART.ASM", "\tNOP\r\n");
  folder.Write("TEST.ASM", "\tLD A,300\r\n\t.INCLUDE \"PART.ASM\"\r\n");
  RunProgram(kCrossZ80, {"TEST", "-S"}, folder.dir);
  std::vector<std::string> before = SplitLines(folder.Read("TEST.LST"));
  RunProgram(kCrossZ80, {"TEST", "-S", "--cycles"}, folder.dir);
  std::vector<std::string> after = SplitLines(folder.Read("TEST.LST"));
  // Asserted and not just expected, because the lines below are compared index by index.
  ASSERT_EQ(after.size(), before.size());
  ASSERT_GE(after.size(), 7u);
  EXPECT_EQ(after[0], "000001 0000 3E2C             [7]     \tLD A,300");
  EXPECT_EQ(after[1], std::string(8, ' ') + before[1]) << "the caret line";
  // The time field is eight columns wide, so the caret that stood at index 39 must now stand at 47
  // to point at the same character.
  EXPECT_EQ(after[1].find('^'), 36u + 11u);
  EXPECT_EQ(after[4], std::string(8, ' ') + before[4]) << "the include mark";
  EXPECT_EQ(after[4], std::string(37, ' ') + "; file PART.ASM");
  // A line of a branch not taken, printed without address and code, keeps its place too.
  ScratchAssembly untaken = AssembleInScratch(kCrossZ80, "\t.IF 0\r\n\tNOP\r\n\t.ENDIF\r\n", {"-S", "--cycles"});
  EXPECT_NE(untaken.listing.find("\r\n000002" + std::string(25, ' ') + "\tNOP\r\n"), std::string::npos)
      << untaken.listing;
}

// Lines enough to spill the record stream several times, each instruction's records falling
// at another place against the block's end; the time is read from the records either way.
TEST(CyclesListing, TimesSurviveTheRecordStreamSpillingMidInstruction) {
  // The three forms differ in length and in how their operands are resolved, so the records do not
  // repeat in step with a block. FWD ends up about 10000 bytes on, out of reach for most of the
  // DJNZ lines; only the times are checked here, and ListedLines passes over the lines of the
  // diagnostics.
  std::string source;
  const int kLines = 3000;
  for (int i = 0; i < kLines; ++i) {
    source += i % 3 == 0 ? "\tLD (IX+5),7\r\n" : i % 3 == 1 ? "\tBIT 3,(IY+FWD)\r\n" : "\tDJNZ FWD\r\n";
  }
  source += "FWD:\tRET\r\n";
  const char* expected[] = {"[19]", "[20]", "[13/8]"};
  std::map<int, ListedLine> lines = ListedLines(AssembleInScratch(kCrossZ80, source, {"-S", "--cycles"}).listing);
  int wrong = 0;
  for (int i = 0; i < kLines && wrong < 5; ++i) {
    if (lines[i + 1].time != expected[i % 3]) {
      ++wrong;
      ADD_FAILURE() << "line " << i + 1 << ": " << lines[i + 1].time;
    }
  }
  EXPECT_EQ(lines[kLines + 1].time, "[10]");
}

// The option changes the listing only: the object file, the symbol file and the debug map are
// the same with it.
TEST(CyclesOption, LeavesEveryOtherFileAsItWas) {
  // FWD is defined after its use, so the comparison also covers an operand that is filled in
  // during pass two. The two runs differ by --cycles alone, which is added to the switches only
  // after the first of them.
  for (const std::string& program : {std::string(kCrossZ80), std::string(kCross85)}) {
    const bool z80 = program == kCrossZ80;
    const std::string source = std::string(z80 ? "START:\tLD A,FWD\r\n\tJR NZ,START\r\n" : "START:\tMVI A,FWD\r\n\tJNZ START\r\n") +
                               "\t.EQU FWD,5\r\nTABLE:\t.DB 1,2\r\n";
    std::vector<std::string> switches = {"+D"};
    if (z80) switches.push_back("--sld");
    ScratchAssembly before = AssembleInScratch(program, source, switches, {"TEST.sym", "TEST.SLD"});
    switches.push_back("--cycles");
    ScratchAssembly after = AssembleInScratch(program, source, switches, {"TEST.sym", "TEST.SLD"});
    EXPECT_EQ(after.object, before.object) << program;
    ASSERT_EQ(before.files.size(), 2u);
    // Two missing files would compare equal, so the files are first shown to exist. The .SLD is
    // demanded of crossz80 only, since cross85 is not given --sld here.
    EXPECT_NE(before.files[0], "(missing)") << program;
    if (z80) {
      EXPECT_NE(before.files[1], "(missing)");
    }
    EXPECT_EQ(after.files, before.files) << program;
    EXPECT_EQ(after.run.output, before.run.output) << program;
    // Shows that the option took effect; without this the equalities above would also hold for an
    // option that does nothing.
    EXPECT_NE(after.listing, before.listing) << program;
  }
}

// A word from the other program's table and an unknown word are both refused with status 2, but
// with different texts, and each message names the program and the argument as typed.
TEST(CyclesOption, TakesTheWordsOfItsProgramsTables) {
  ScratchFolder folder;
  folder.Write("TEST.ASM", "\tNOP\r\n");
  RunResult refused = RunProgram(kCross85, {"--cycles=m1", "TEST"}, folder.dir);
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_EQ(refused.errors,
            "cross85: --cycles=m1: 8085 has one table of times, 8085 (cross85 --help lists the options)\n");
  RunResult unknown = RunProgram(kCrossZ80, {"--cycles=msx", "TEST"}, folder.dir);
  EXPECT_EQ(unknown.exitStatus, 2);
  EXPECT_EQ(unknown.errors,
            "crossz80: --cycles=msx: the tables of times are z80 and m1 (crossz80 --help lists the options)\n");
  RunResult help = RunProgram(kCrossZ80, {"--help"}, folder.dir);
  // One row per table, the default first, as the bash completion reads them.
  EXPECT_NE(help.output.find("\n  --cycles[=z80]  "), std::string::npos);
  EXPECT_NE(help.output.find("\n  --cycles=m1     "), std::string::npos);
  const std::string help85 = RunProgram(kCross85, {"--help"}, folder.dir).output;
  EXPECT_NE(help85.find("\n  --cycles[=8085]  "), std::string::npos);
  // The row for the default has a bracket after --cycles and so does not match this search.
  // Finding nothing proves that cross85 lists no second table.
  EXPECT_EQ(help85.find("--cycles="), std::string::npos);
}

}  // namespace
