// Failing disks and bad files: listings and object files that cannot be created or written,
// spill files on a full disk, unreadable and absurd sources. Nothing may crash, hang, or
// report success over output it did not write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "platform/HostProcess.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWatchdogSeconds = 600;

struct Cpu {
  const std::string* program;
  const char* loadA;  // opcode 3E in both instruction sets
};
const Cpu kZ80 = {&kCrossZ80, "LD A,"};
const Cpu k8085 = {&kCross85, "MVI A,"};

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::string SummaryPart(const std::string& output) {
  size_t at = output.rfind(" lines assembled");
  return at == std::string::npos || at < 6 ? "" : output.substr(at - 6);
}

// A few thousand listed lines: a listing of about thirty blocks, an object file of a few.
std::string MediumSource(const Cpu& cpu) {
  std::string text = "        .ORG 100H\r\n";
  for (int i = 0; i < 3000; ++i) {
    text += "L" + std::to_string(10000 + i) + ":  " + cpu.loadA + std::to_string(i % 256) +
            "     ; line " + std::to_string(i) + "\r\n";
  }
  return text + "        .END\r\n";
}

constexpr const char* kNoFileSizeLimit = "this host cannot limit the size of a child's files";
// The reason the host gives for a write to its always-full device.
constexpr const char* kNoSpace = "No space left on device";

// The names in a directory, sorted.
std::vector<std::string> DirectoryNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void ExpectNoSpillFileLeft(const fs::path& dir) {
  EXPECT_EQ(SpillFilesIn(dir), std::vector<std::string>{});
}

class FailingOutput : public testing::TestWithParam<const Cpu*> {
 protected:
  void SetUp() override {
    dir = MakeScratchDir();
    WriteFileText(dir / "TEST.ASM", MediumSource(*GetParam()));
    good = RunProgram(*GetParam()->program, {"TEST"}, dir);
    ASSERT_EQ(good.exitStatus, 0);
    goodListing = ReadFileText(dir / "TEST.LST");
    goodObject = ReadFileText(dir / "TEST.OBJ");
    fs::remove(dir / "TEST.LST");
    fs::remove(dir / "TEST.OBJ");
  }
  void TearDown() override { RemoveScratchDir(dir); }

  fs::path dir;
  RunResult good;
  std::string goodListing, goodObject;
};

// The listing is reported on every short block as before, the assembly finishes and writes
// its object file, and the status is 2 whatever the long options, with one line naming the
// listing.
TEST_P(FailingOutput, ListingOnAFullDeviceReportsEveryShortBlockKeepsTheObjectAndEndsWithTwo) {
  if (!FullDeviceAt(dir / "TEST.LST")) GTEST_SKIP() << kNoFullDevice;
  const std::vector<std::string> commandLines[] = {
      {"TEST"}, {"--fail-on-errors", "TEST"}, {"--quiet", "TEST"}};
  for (const std::vector<std::string>& args : commandLines) {
    SCOPED_TRACE(args[0]);
    fs::remove(dir / "TEST.OBJ");
    RunResult run = RunProgram(*GetParam()->program, args, dir);
    EXPECT_EQ(run.exitStatus, 2) << run.errors;
    EXPECT_EQ(run.errors, "cannot write file TEST.LST: " + std::string(kNoSpace) + "\n");
    int blocks = static_cast<int>((goodListing.size() + 8191) / 8192);
    ASSERT_GT(blocks, 20);
    EXPECT_EQ(Count(run.output, "disk full cannot finish listing\n"), blocks);
    if (args[0] != "--quiet") {
      EXPECT_EQ(SummaryPart(run.output), SummaryPart(good.output));
    }
    EXPECT_EQ(ReadFileText(dir / "TEST.OBJ"), goodObject);
  }
}

// A disk that fills up part way: the blocks that fit are written whole, the one that meets
// the limit is written in part, and every block from there on is reported.
TEST_P(FailingOutput, ListingOnADiskThatFillsReportsFromTheFirstShortBlock) {
  if (!Host().fileSizeLimit) GTEST_SKIP() << kNoFileSizeLimit;
  const long limit = 12 * 8192 + 1000;
  ASSERT_LT(static_cast<long>(goodObject.size()), limit);
  RunResult run = RunProgramLimited(*GetParam()->program, {"TEST"}, dir, limit, kWatchdogSeconds);
  EXPECT_EQ(run.exitStatus, 2) << run.errors;
  EXPECT_EQ(CountMatches(run.errors, "\n"), 1) << run.errors;
  EXPECT_EQ(run.errors.rfind("cannot write file TEST.LST: ", 0), 0u) << run.errors;
  int blocks = static_cast<int>((goodListing.size() + 8191) / 8192);
  EXPECT_EQ(Count(run.output, "disk full cannot finish listing\n"), blocks - 12);
  EXPECT_EQ(SummaryPart(run.output), SummaryPart(good.output));
  EXPECT_EQ(ReadFileText(dir / "TEST.LST"), goodListing.substr(0, limit));
  EXPECT_EQ(ReadFileText(dir / "TEST.OBJ"), goodObject);
}

// Diagnostic 42 as before, and the same status 2 as a listing cut short, with a line naming
// the file.
TEST_P(FailingOutput, ListingThatCannotBeCreatedIsDiagnosedTheRunGoesOnAndEndsWithTwo) {
  fs::create_directory(dir / "TEST.LST");
  RunResult run = RunProgram(*GetParam()->program, {"TEST"}, dir);
  EXPECT_EQ(run.exitStatus, 2) << run.errors;
  EXPECT_EQ(CountMatches(run.errors, "\n"), 1) << run.errors;
  EXPECT_EQ(run.errors.rfind("cannot create file TEST.LST: ", 0), 0u) << run.errors;
  EXPECT_EQ(Count(run.output, "cannot open listing file"), 1) << run.output;
  EXPECT_NE(run.output.find("     1 Errors detected"), std::string::npos) << run.output;
  EXPECT_EQ(ReadFileText(dir / "TEST.OBJ"), goodObject);
}

TEST_P(FailingOutput, ObjectThatCannotBeCreatedOrWrittenEndsTheRunWithAMessage) {
  struct Case {
    const char* what;
    bool (*prepare)(const fs::path& object);
  } cases[] = {
      {"a directory in the way", [](const fs::path& object) { return fs::create_directory(object); }},
      {"a full device", FullDeviceAt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir / "TEST.OBJ");
    if (!c.prepare(dir / "TEST.OBJ")) continue;  // no full device on this host
    RunResult run = RunProgram(*GetParam()->program, {"TEST", "-L"}, dir);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.errors.find("TEST.OBJ"), std::string::npos) << run.errors;
    EXPECT_EQ(run.output.find(" lines assembled"), std::string::npos) << run.output;
  }
}

// A symbol file is treated as the listing is: the run finishes and writes its object file,
// and ends with status 2 and a line naming the file.
TEST_P(FailingOutput, SymbolFileThatCannotBeCreatedOrWrittenLetsTheRunFinishWithTwo) {
  fs::create_directory(dir / "TEST.sym");
  RunResult refused = RunProgram(*GetParam()->program, {"TEST", "+D", "-L"}, dir);
  EXPECT_EQ(refused.exitStatus, 2) << refused.errors;
  EXPECT_EQ(refused.errors.rfind("cannot create file TEST.sym: ", 0), 0u) << refused.errors;
  EXPECT_NE(refused.output.find("     1 Errors detected"), std::string::npos) << refused.output;
  EXPECT_EQ(ReadFileText(dir / "TEST.OBJ"), goodObject);

  fs::remove(dir / "TEST.sym");
  fs::remove(dir / "TEST.OBJ");
  if (!FullDeviceAt(dir / "TEST.sym")) GTEST_SKIP() << kNoFullDevice << " (the refusal passed)";
  RunResult full = RunProgram(*GetParam()->program, {"TEST", "+D", "-L"}, dir);
  EXPECT_EQ(full.exitStatus, 2);
  EXPECT_EQ(full.errors, "cannot write file TEST.sym: " + std::string(kNoSpace) + "\n");
  EXPECT_EQ(SummaryPart(full.output), SummaryPart(good.output));
  EXPECT_EQ(ReadFileText(dir / "TEST.OBJ"), goodObject);
}

// The source's records do not fit one block, nor do its deferred expressions (each .SET
// is deferred and assigned in pass two); the object file stays tiny.
std::string SpillingSource(const Cpu& cpu) {
  std::string text = "        .ORG 100H\r\n";
  for (int i = 0; i < 6000; ++i) text += "        .SET LATER,FWD+" + std::to_string(i) + "\r\n";
  return text + "        .DW LATER\r\nFWD:    " + cpu.loadA + "5\r\n        .END\r\n";
}

// The files of the old fixed spill names are nobody's: whatever stands under those names stays
// as it is, and the run spills into files of its own.
TEST_P(FailingOutput, SpillingRunsLeaveFilesOfTheOldSpillNamesAlone) {
  WriteFileText(dir / "SPILL.ASM", SpillingSource(*GetParam()));
  RunResult alone = RunProgram(*GetParam()->program, {"SPILL", "-L"}, dir);
  ASSERT_EQ(alone.exitStatus, 0) << alone.errors;
  std::string object = ReadFileText(dir / "SPILL.OBJ");
  fs::create_directory(dir / "z0z0z0z0.tmp");
  WriteFileText(dir / "z1z1z1z1.tmp", "kept\r\n");
  RunResult run = RunProgram(*GetParam()->program, {"SPILL", "-L"}, dir);
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(ReadFileText(dir / "SPILL.OBJ"), object);
  EXPECT_TRUE(fs::is_directory(dir / "z0z0z0z0.tmp"));
  EXPECT_EQ(ReadFileText(dir / "z1z1z1z1.tmp"), "kept\r\n");
}

// A fatal failure after pass one spilled leaves no spill data and no other new file behind.
TEST_P(FailingOutput, FatalFailureAfterSpillingLeavesOnlyWhatWasThere) {
  WriteFileText(dir / "SPILL.ASM", SpillingSource(*GetParam()));
  fs::create_directory(dir / "SPILL.OBJ");
  std::vector<std::string> before = DirectoryNames(dir);
  RunResult run = RunProgram(*GetParam()->program, {"SPILL", "-L"}, dir);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.errors.find("SPILL.OBJ"), std::string::npos) << run.errors;
  EXPECT_EQ(DirectoryNames(dir), before);
}

// Spill data that meets a full disk or a size limit ends the run at once (pass two could not
// be right): one line names the spill file and the reason, status 2, no summary, no object
// file. The limit leaves room for one block of the record stream: 10,000 lines of .DS 1 need
// a few, and the NOP at the end would be lost with them.
TEST_P(FailingOutput, SpillDataThatMeetsASizeLimitEndsTheRunAtOnce) {
  if (!Host().fileSizeLimit) GTEST_SKIP() << kNoFileSizeLimit;
  std::string source;
  for (int i = 0; i < 10000; ++i) source += "        .DS 1\r\n";
  WriteFileText(dir / "SPILL.ASM", source + "        NOP\r\n        .END\r\n");
  std::vector<std::string> before = DirectoryNames(dir);
  RunResult run = RunProgramLimited(*GetParam()->program, {"SPILL"}, dir, 8192,
                                    kWatchdogSeconds);
  EXPECT_EQ(run.exitStatus, 2) << run.errors;
  EXPECT_EQ(CountMatches(run.errors, "\n"), 1) << run.errors;
  EXPECT_EQ(run.errors.rfind("cannot write file <record stream spill>: ", 0), 0u) << run.errors;
  EXPECT_EQ(run.output.find(" lines assembled"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("second pass"), std::string::npos) << run.output;
  EXPECT_EQ(DirectoryNames(dir), before);
}

// The same for the list of deferred expressions, which spills while the record stream still
// fits: 6,000 forward .SETs.
TEST_P(FailingOutput, ExpressionSpillThatMeetsASizeLimitEndsTheRunAtOnce) {
  if (!Host().fileSizeLimit) GTEST_SKIP() << kNoFileSizeLimit;
  WriteFileText(dir / "SPILL.ASM", SpillingSource(*GetParam()));
  std::vector<std::string> before = DirectoryNames(dir);
  RunResult run = RunProgramLimited(*GetParam()->program, {"SPILL", "-L"}, dir, 20000,
                                    kWatchdogSeconds);
  EXPECT_EQ(run.exitStatus, 2) << run.errors;
  EXPECT_EQ(CountMatches(run.errors, "\n"), 1) << run.errors;
  EXPECT_NE(run.errors.find(" spill>: "), std::string::npos) << run.errors;
  EXPECT_EQ(run.output.find(" lines assembled"), std::string::npos) << run.output;
  EXPECT_EQ(DirectoryNames(dir), before);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, FailingOutput, testing::Values(&kZ80, &k8085),
                         [](const testing::TestParamInfo<const Cpu*>& info) {
                           return std::string(info.param == &kZ80 ? "Z80" : "I8085");
                         });

// A source that cannot be opened for lack of permission: the set-up loop says so and, with no
// input left, ends with status 2 instead of waiting (a folder is no source at all: see
// SourceReadOnce).
TEST(BadSource, UnreadableSourceIsPromptedForAgain) {
  if (!Host().unreadableFiles) GTEST_SKIP() << "root reads anything";
  fs::path dir = MakeScratchDir();
  WriteFileText(dir / "LOCKED.ASM", "        NOP\r\n");
  fs::permissions(dir / "LOCKED.ASM", fs::perms::none);
  for (const std::string* program : {&kCrossZ80, &kCross85}) {
    RunResult run = RunProgram(*program, {"LOCKED"}, dir);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.output.find(" cannot find file: LOCKED.ASM"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("start assembly"), std::string::npos);
  }
  fs::permissions(dir / "LOCKED.ASM", fs::perms::owner_all);
  RemoveScratchDir(dir);
}

struct Outcome {
  RunResult run;
  std::string object, listing;
};

Outcome Assemble(const Cpu& cpu, const std::string& source, const std::vector<std::string>& args) {
  fs::path dir = MakeScratchDir();
  WriteFileText(dir / "TEST.ASM", source);
  Outcome outcome;
  outcome.run = RunProgramLimited(*cpu.program, args, dir, -1, kWatchdogSeconds);
  outcome.object = ReadFileText(dir / "TEST.OBJ");
  if (fs::exists(dir / "TEST.LST")) outcome.listing = ReadFileText(dir / "TEST.LST");
  ExpectNoSpillFileLeft(dir);
  RemoveScratchDir(dir);
  return outcome;
}

void ExpectCompleteRun(const Outcome& outcome) {
  EXPECT_EQ(outcome.run.exitStatus, 0) << outcome.run.errors;
  EXPECT_EQ(outcome.run.errors, "");
  EXPECT_NE(outcome.run.output.find(" Errors detected\n"), std::string::npos);
  EXPECT_TRUE(EndsWithEndRecord(outcome.object)) << outcome.object;
}

// Object bytes in file order, without addresses.
std::vector<uint8_t> Bytes(const std::string& object) {
  std::vector<uint8_t> bytes;
  for (uint32_t word : ParseIntelHex(object).bytes) bytes.push_back(static_cast<uint8_t>(word));
  return bytes;
}

class AbsurdSource : public testing::TestWithParam<const Cpu*> {};

TEST_P(AbsurdSource, BinaryGarbageIsAssembledToTheEnd) {
  std::string garbage;
  uint32_t seed = 12345;
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 1103515245u + 12345u;
    char ch = static_cast<char>(seed >> 16);
    garbage += ch == 26 ? '\n' : ch;  // an end-of-file mark would stop it at once
  }
  Outcome outcome = Assemble(*GetParam(), garbage, {"TEST"});
  ExpectCompleteRun(outcome);
  EXPECT_EQ(outcome.run.output.find("     0 Errors detected"), std::string::npos);
}

TEST_P(AbsurdSource, LinesOfAHundredThousandCharacters) {
  const Cpu& cpu = *GetParam();
  std::string comment(100000, 'x');
  std::string items = "1";
  for (int i = 1; i < 33000; ++i) items += "," + std::to_string(i % 100);
  std::string source = "        NOP ; " + comment + "\r\n        .DB " + items + "\r\n        " +
                       cpu.loadA + "5\r\n        .END\r\n";
  Outcome outcome = Assemble(cpu, source, {"TEST"});
  ExpectCompleteRun(outcome);
  EXPECT_NE(outcome.run.output.find("     0 Errors detected"), std::string::npos)
      << outcome.run.output;
  std::vector<uint8_t> expected = {0x00, 1};
  for (int i = 1; i < 33000; ++i) expected.push_back(static_cast<uint8_t>(i % 100));
  expected.push_back(0x3E);
  expected.push_back(5);
  EXPECT_EQ(Bytes(outcome.object), expected);
  EXPECT_NE(outcome.listing.find(comment + "\r\n"), std::string::npos);
}

TEST_P(AbsurdSource, ThreeHundredDiagnosticsOnOneLineReportTheFirst255AndTheLast) {
  std::string items;
  for (int i = 0; i < 299; ++i) items += "300,";
  Outcome outcome = Assemble(*GetParam(), "        .DB " + items + "1/0\r\n        .END\r\n",
                             {"TEST"});
  ExpectCompleteRun(outcome);
  EXPECT_NE(outcome.run.output.find("   256 Errors detected"), std::string::npos)
      << outcome.run.output;
  EXPECT_EQ(Count(outcome.listing, "expression must be in range -128 to 255"), 255);
  EXPECT_EQ(Count(outcome.listing, "division by 0"), 1);
  EXPECT_EQ(Bytes(outcome.object).size(), 300u);
}

TEST_P(AbsurdSource, FiftyThousandSymbols) {
  std::string source;
  for (int i = 0; i < 50000; ++i) {
    char line[40];
    // Names in one bucket and names spread over many: both list walks get long.
    if (i % 2 != 0) {
      std::snprintf(line, sizeof line, "S%05d: NOP\r\n", i);
    } else {
      std::snprintf(line, sizeof line, "%c%c%05d: NOP\r\n", 'A' + i % 26, 'A' + (i / 26) % 26, i);
    }
    source += line;
  }
  source += "        .DW S49999,AA00000\r\n        .END\r\n";
  Outcome outcome = Assemble(*GetParam(), source, {"TEST"});
  ExpectCompleteRun(outcome);
  EXPECT_NE(outcome.run.output.find("     0 Errors detected"), std::string::npos)
      << outcome.run.output;
  std::vector<uint8_t> bytes = Bytes(outcome.object);
  ASSERT_EQ(bytes.size(), 50004u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()),
            (std::vector<uint8_t>{0xC3, 0x4F, 0x00, 0x00}));
  EXPECT_NE(outcome.listing.find("S49999"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, AbsurdSource, testing::Values(&kZ80, &k8085),
                         [](const testing::TestParamInfo<const Cpu*>& info) {
                           return std::string(info.param == &kZ80 ? "Z80" : "I8085");
                         });

}  // namespace
