// Origins, pages and segments end to end: where bytes land in the object file and the listing,
// load offsets, one file per segment, the refusals of .SEGMENT, and object file failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/ProgramRunner.h"

namespace {

// Assembles short sources with both programs and compares the object records, listing lines and
// diagnostics they produce with exact expected text. One table of sources covers origins, pages
// and load offsets, and its two-segment source also serves the listing test and the test of one
// file per segment. The remaining tests look at record formats, the limit on segments and object
// files that cannot be created or written. Those last tests prepare a directory of their own,
// because a name must be blocked or occupied before the program starts.
constexpr const char* kEnd = ":00000001FF\r\n";

bool Shows(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A data segment at load offset 100H, entered twice, around code in .CODE.
constexpr const char* kTwoSegments =
    ".DB 9\r\n"
    ".SEGMENT DATA, 100H\r\n"
    "DATA\r\n"
    "D1: .DB 1\r\n"
    ".CODE\r\n"
    "C1: .DB 2\r\n"
    ".DW D1, C1\r\n"
    "DATA\r\n"
    ".DB 3\r\n";

// Each row holds a title, a source, the expected data records without the end record, the number
// of errors and a diagnostic to look for, or nullptr. A record reads as count, address, type, data
// and checksum: :0101000000FE is one byte 00 at 0100, and FE brings the sum to 100H. In
// kTwoSegments, D1 assembles to 0000 although its byte lands at 0100, since labels hold the
// location within the segment and the load offset only moves the record. A .PAGE at 100H still
// moves on to 200H.
const ObjectFileCase kOriginCases[] = {
    {"origin before a one-byte instruction", ".ORG 100H\r\nNOP\r\n", ":0101000000FE\r\n", 0, nullptr},
    {"a label on an origin line names the new origin", "L1: .ORG 200H\r\n.DW L1\r\n",
     ":020200000200FA\r\n", 0, nullptr},
    {"an origin pass one cannot evaluate leaves the location and later deferred values",
     ".ORG F\r\n.DB G\r\n.EQU F, 100H\r\n.EQU G, 5\r\n", ":0100000005FA\r\n", 1,
     " ***** origin expr must be evaluateable on first pass in line"},
    {"page from a boundary", ".ORG 100H\r\n.PAGE\r\nP1: .DW P1\r\n", ":020200000200FA\r\n", 0, nullptr},
    {"page from inside a page", ".ORG 1FFH\r\n.PAGE\r\nP1: .DW P1\r\n", ":020200000200FA\r\n", 0,
     nullptr},
    {"page wraps to zero", ".ORG 0FF00H\r\n.PAGE\r\nP1: .DW P1\r\n", ":020000000000FE\r\n", 0,
     nullptr},
    {"segments place their bytes at their load offset", kTwoSegments,
     ":0100000009F6\r\n:0101000001FD\r\n:050001000200000001F7\r\n:0101010003FA\r\n", 0, nullptr},
    {"a second name for a segment switches to it",
     ".SEGMENT DATA, 100H\r\n.OPDEF DSEG, DATA\r\nDSEG\r\n.DB 1\r\n", ":0101000001FD\r\n", 0,
     nullptr},
    {"the comma before the load offset may be left out", ".SEGMENT DATA 100H\r\nDATA\r\n.DB 1\r\n",
     ":0101000001FD\r\n", 0, nullptr},
    {"switching to the current segment still ends the record", ".DB 1\r\n.CODE\r\n.DB 2\r\n",
     ":0100000001FE\r\n:0100010002FC\r\n", 0, nullptr},
    {"a load offset pass one cannot evaluate is zero",
     ".SEGMENT D2, F\r\nD2\r\n.DB 1\r\n.EQU F, 100H\r\n", ":0100000001FE\r\n", 1,
     " ***** origin expr must be evaluateable on first pass in line"},
    {"a name already in use is no segment name", ".EQU X, 1\r\n.SEGMENT X, 0\r\nX\r\n",
     ":03000000000000FD\r\n", 2, " ***** unnecessary expressions in line      2"},
    {"a name used in an expression before is no segment name", ".DW X\r\n.SEGMENT X, 0\r\n",
     ":020000000000FE\r\n", 2, " ***** unnecessary expressions in line      2,column= 10"},
    {"a segment name before its declaration is an undefined opcode",
     "DATA\r\n.SEGMENT DATA, 0\r\n", ":03000000000000FD\r\n", 1,
     " ***** undefined opcode in line      1"},
};

class Segments : public ::testing::TestWithParam<std::string> {};

TEST_P(Segments, OriginsPagesAndLoadOffsets) {
  // A mismatch comes back as text and a match as an empty string. EXPECT_EQ lets the remaining
  // rows run after one fails, and the row's title tells which it was.
  for (const ObjectFileCase& c : kOriginCases) EXPECT_EQ(ObjectFileMismatch(GetParam(), c), "") << c.what;
}

TEST_P(Segments, ListingShowsLocationsWithinTheSegment) {
  ScratchAssembly origin = AssembleInScratch(GetParam(), ".ORG 100H\r\nNOP\r\n");
  // The .ORG line is itself listed with the new location, not the one before it.
  EXPECT_TRUE(Shows(origin.listing, "000001 0100 ")) << origin.listing;
  EXPECT_TRUE(Shows(origin.listing, "000002 0100 00 ")) << origin.listing;

  ScratchAssembly segments = AssembleInScratch(GetParam(), kTwoSegments);
  EXPECT_TRUE(Shows(segments.listing, "000004 0000 01 ")) << segments.listing;
  EXPECT_TRUE(Shows(segments.listing, "000005 0001 ")) << segments.listing;
  EXPECT_TRUE(Shows(segments.listing, "000006 0001 02 ")) << segments.listing;
  EXPECT_TRUE(Shows(segments.listing, "000009 0001 03 ")) << segments.listing;
}

TEST_P(Segments, OneFilePerSegmentWithTheOSwitchOff) {
  // SPARE receives no bytes, and .END 5 puts a start address into the end record: 00+00+05+01 is
  // 6, hence the checksum FA.
  const std::string withEmpty = std::string(kTwoSegments) + ".SEGMENT SPARE, 0\r\n.END 5\r\n";
  const char* end = ":00000501FA\r\n";
  ScratchAssembly result =
      AssembleInScratch(GetParam(), withEmpty, {"-O"}, {"CODE.SEG", "DATA.SEG", "SPARE.SEG"});
  EXPECT_EQ(result.run.exitStatus, 0);
  EXPECT_FALSE(result.objectExists);
  // The indexing below needs three entries, so a wrong count must stop the test here.
  ASSERT_EQ(result.files.size(), 3u);
  // Both stretches of .CODE stand in one file although DATA came between them. DATA.SEG still
  // carries the load offset in its addresses, and even the empty segment gets a file with the
  // blank line and the end record.
  EXPECT_EQ(result.files[0],
            std::string("\r\n:0100000009F6\r\n:050001000200000001F7\r\n") + end);
  EXPECT_EQ(result.files[1], std::string("\r\n:0101000001FD\r\n:0101010003FA\r\n") + end);
  EXPECT_EQ(result.files[2], std::string("\r\n") + end);

  // With no .SEGMENT in the source, -O changes nothing: the bytes go to the ordinary object file,
  // without the leading blank line, and no CODE.SEG appears.
  ScratchAssembly noSegments =
      AssembleInScratch(GetParam(), ".DB 9\r\n", {"-O"}, {"CODE.SEG"});
  EXPECT_EQ(noSegments.object, std::string(":0100000009F6\r\n") + kEnd);
  EXPECT_EQ(noSegments.files[0], "(missing)");
}

// CODE and .CODE name the same file: it is made once, keeps the bytes of both and ends with
// one end record.
TEST_P(Segments, SegmentsNamingOneFileShareIt) {
  // The records follow the order of the switches: 1 at 0000, 2 at 0100 and 3 at 0001. The return
  // to .CODE must add to the shared file and not start it afresh.
  ScratchAssembly result = AssembleInScratch(
      GetParam(), ".DB 1\r\n.SEGMENT CODE, 100H\r\nCODE\r\n.DB 2\r\n.CODE\r\n.DB 3\r\n", {"-O"},
      {"CODE.SEG"});
  EXPECT_EQ(ErrorsDetected(result.run.output), 0) << result.run.output;
  EXPECT_EQ(result.files[0],
            std::string("\r\n:0100000001FE\r\n:0101000002FC\r\n:0100010003FB\r\n") + kEnd);
}

TEST_P(Segments, MotorolaRecordsWithAStartAddress) {
  ScratchAssembly result = AssembleInScratch(GetParam(), ".ORG 100H\r\nNOP\r\n.END 100H\r\n", {"+AM"});
  // The S1 count of 04 covers two address bytes, one data byte and the checksum. The checksum is
  // the ones' complement of the sum: 04+01+00+00 is 05, which gives FA.
  EXPECT_EQ(result.object, "S104010000FA\r\nS9030100FB\r\n");
}

TEST_P(Segments, TheTwoHundredFiftySixthSegmentIsRefused) {
  std::string source;
  for (int i = 1; i <= 256; ++i) source += std::string(".SEGMENT S") + std::to_string(i) + ", 0\r\n";
  source += "S255\r\n.DB 1\r\n";
  ScratchAssembly result = AssembleInScratch(GetParam(), source);
  EXPECT_EQ(result.object, std::string(":0100000001FE\r\n") + kEnd);
  EXPECT_EQ(ErrorsDetected(result.run.output), 1) << result.run.output;
  EXPECT_TRUE(Shows(result.run.output, " ***** only 256 segments allowed in line    256"))
      << result.run.output;
}

// A directory in the place of an object file: its creation fails and ends the run, in one
// file and in one file per segment, before any later segment file is made.
TEST_P(Segments, AnObjectFileThatCannotBeCreatedEndsTheRun) {
  struct Case {
    const char* blocked;
    std::vector<std::string> args;
    const char* notMade;
  };
  const Case cases[] = {{"TEST.OBJ", {"TEST"}, nullptr},
                        {"DATA.SEG", {"TEST", "-O"}, "LAST.SEG"}};
  for (const Case& c : cases) {
    std::filesystem::path dir = MakeScratchDir();
    WriteFileText(dir / "TEST.ASM", ".SEGMENT DATA, 0\r\n.SEGMENT LAST, 0\r\n.DB 1\r\n");
    std::filesystem::create_directory(dir / c.blocked);
    RunResult run = RunProgram(GetParam(), c.args, dir);
    EXPECT_NE(run.exitStatus, 0) << c.blocked;
    EXPECT_TRUE(Shows(run.errors, c.blocked)) << run.errors;
    // Only the run with -O has a later file to look for. LAST is declared after DATA, so its file
    // must not exist once DATA.SEG has failed.
    if (c.notMade != nullptr) {
      EXPECT_FALSE(std::filesystem::exists(dir / c.notMade));
    }
    RemoveScratchDir(dir);
  }
}

TEST_P(Segments, AnObjectFileThatCannotBeWrittenEndsTheRun) {
  std::filesystem::path dir = MakeScratchDir();
  WriteFileText(dir / "TEST.ASM", ".DB 1\r\n");
  if (!FullDeviceAt(dir / "TEST.OBJ")) {
    // GTEST_SKIP returns from the test, so the directory has to be removed first.
    RemoveScratchDir(dir);
    GTEST_SKIP() << kNoFullDevice;
  }
  RunResult run = RunProgram(GetParam(), {"TEST"}, dir);
  EXPECT_NE(run.exitStatus, 0);
  EXPECT_TRUE(Shows(run.errors, "TEST.OBJ")) << run.errors;
  RemoveScratchDir(dir);
}

// A source that carries the name of a segment file is not emptied by the run that reads it.
TEST_P(Segments, ASegmentFileNeverReplacesTheSource) {
  std::filesystem::path dir = MakeScratchDir();
  const std::string source = ".SEGMENT DATA, 0\r\n.DB 1\r\n";
  WriteFileText(dir / "CODE.SEG", source);
  // With -O the bytes of .CODE would go to CODE.SEG, the very file being read, so the run has to
  // fail before it opens that file for writing.
  RunResult run = RunProgram(GetParam(), {"CODE.SEG", "-O"}, dir);
  EXPECT_NE(run.exitStatus, 0);
  EXPECT_TRUE(Shows(run.errors, "CODE.SEG")) << run.errors;
  EXPECT_EQ(ReadFileText(dir / "CODE.SEG"), source);
  RemoveScratchDir(dir);
}

// The name of each test comes from the position of its value, so the order of the two values and
// the two names must stay in step.
INSTANTIATE_TEST_SUITE_P(BothPrograms, Segments, ::testing::Values(kCrossZ80, kCross85),
                         [](const auto& info) { return info.index == 0 ? "crossz80" : "cross85"; });

}  // namespace
