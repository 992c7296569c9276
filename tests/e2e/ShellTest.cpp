// The console session around one assembly: banner, set-up attempts and prompts, the run and
// its summary, the derived output files and the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/HostProcess.h"
#include "tests/e2e/ProgramRunner.h"

namespace fs = std::filesystem;

namespace {

// Runs a program in a scratch directory and checks what a user would meet: the console text, the
// exit status and the files left behind. The text constants are joined in the order a session
// prints them, so most set-up checks compare the whole output and not just parts of it. One table
// drives sessions whose answers come from standard input, and another set of cases checks output
// names through a shared helper, with variants for hosts with and without drive letters. The last
// tests cover the error count, failed output files and the listing heading.
std::string Banner(const std::string& processor) {
  return processor + " Cross Assembler\n"
         "  two passes, one source file per run\n"
         "  object output as Intel hex records or Motorola S-records\n"
         "  listing, symbol table and symbol file on request\n";
}

// Answers fed through standard input are not echoed, so in the expected texts whatever follows an
// answer comes straight after this prompt.
const std::string kPrompt =
    "Usage [+-A +-Hdd +-L +-Md +-O +-Pdev: +-S +-Tdev: +-Wdd filename]\n"
    "source file name [.ASM assumed]: \n";
// The line count is one more than the number of line ends, so an empty source counts as one line.
// It therefore fits only sources with no text before their end.
const std::string kEmptyRun =
    "start assembly\nsecond pass\n000001 lines assembled\n     0 Errors detected\n";
const std::string kNoInput = " no more input: assembly abandoned\n";

// The directory is made when the object is created and removed by the destructor, so it also goes
// when a failed ASSERT leaves the test early.
struct Scratch {
  fs::path dir = MakeScratchDir();
  ~Scratch() { RemoveScratchDir(dir); }
  void Write(const std::string& name, const std::string& text = "") {
    // Lets a name carry folders, such as SRC/TEST.ASM, without a separate step to create them.
    fs::create_directories((dir / name).parent_path());
    WriteFileText(dir / name, text);
  }
  bool Has(const std::string& name) const { return fs::exists(dir / name); }
};

TEST(ShellSession, EmptySourceShowsBannerBothPassesAndSummary) {
  struct Case {
    const std::string& program;
    const char* processor;
    std::string source;
  };
  // The byte 1A ends the source text: " rest" after it raises no error and adds no line, so all
  // four runs print the same summary.
  for (const Case& c : {Case{kCrossZ80, "Z80", ""}, Case{kCross85, "8085", ""},
                        Case{kCrossZ80, "Z80", "\x1A"}, Case{kCross85, "8085", "\x1A rest"}}) {
    Scratch scratch;
    scratch.Write("TEST.ASM", c.source);
    RunResult run = RunProgram(c.program, {"TEST"}, scratch.dir);
    EXPECT_EQ(run.output, Banner(c.processor) + kEmptyRun) << c.processor;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.exitStatus, 0);
  }
}

struct SessionCase {
  const char* name;
  std::vector<std::string> args;
  std::optional<std::string> input;   // nullopt: standard input is empty
  // Compared in full, so an extra or missing line anywhere in the session fails the case.
  std::string console;                // everything after the banner
  int exitStatus;
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

class SetUpSessions : public ::testing::TestWithParam<SessionCase> {};

// Every session starts from the same set of files, and each odd name serves particular rows:
// TEST..ASM and X.sym clash with an output name, and A.B.ASM gives the listing and the object file
// one name.
TEST_P(SetUpSessions, PromptUntilASourceOpens) {
  const SessionCase& c = GetParam();
  Scratch scratch;
  scratch.Write("TEST.ASM");
  scratch.Write("TEST..ASM", "\t.END\n");
  scratch.Write("X.sym");
  scratch.Write("A.B.ASM");
  scratch.Write("z1z1z1z1.tmp");
  // A directory with a source's name checks that existing is not enough for a source to be
  // accepted.
  fs::create_directory(scratch.dir / "DIR.ASM");
  // The pointer refers to the text inside the test parameter, which outlives the run. Without a
  // text the program gets nullptr and meets the end of input at its first prompt.
  RunResult run = RunProgram(kCrossZ80, c.args, scratch.dir, c.input ? &*c.input : nullptr);
  EXPECT_EQ(run.output, Banner("Z80") + c.console);
  EXPECT_EQ(run.exitStatus, c.exitStatus);
  for (const std::string& file : c.present) EXPECT_TRUE(scratch.Has(file)) << file;
  for (const std::string& file : c.absent) EXPECT_FALSE(scratch.Has(file)) << file;
  // Checked after every session, because the rows that name this file as source would destroy it
  // if the refusal came too late.
  EXPECT_EQ(ReadFileText(scratch.dir / "TEST..ASM"), "\t.END\n");
}

INSTANTIATE_TEST_SUITE_P(
    Console, SetUpSessions,
    ::testing::Values(
        SessionCase{"NoArgumentsPrompts", {}, "test\n", kPrompt + kEmptyRun, 0,
                    {"TEST.LST", "TEST.OBJ"}, {"TEST.sym"}},
        SessionCase{"PromptTakesSwitches", {}, "TEST +D -L\r\n", kPrompt + kEmptyRun, 0,
                    {"TEST.sym", "TEST.OBJ"}, {"TEST.LST"}},
        SessionCase{"MissingSourceThenGoodOne", {"NOPE"}, "NOPE.Z80\nTEST\n",
                    " cannot find file: NOPE.ASM\n" + kPrompt +
                        " cannot find file: NOPE.Z80\n" + kPrompt + kEmptyRun,
                    0, {"TEST.OBJ"}, {"NOPE.OBJ"}},
        SessionCase{"EndOfInputAtFirstPrompt", {}, std::nullopt, kPrompt + kNoInput, 2, {},
                    {"TEST.OBJ", ".OBJ"}},
        SessionCase{"EndOfInputAfterFailedOpen", {"NOPE"}, "",
                    " cannot find file: NOPE.ASM\n" + kPrompt + kNoInput, 2, {}, {"NOPE.OBJ"}},
        SessionCase{"OneCharacterArgumentIsNeverScanned", {"A"}, std::nullopt,
                    " cannot find file: .ASM\n" + kPrompt + kNoInput, 2, {}, {}},
        // Named on standard error, as a FIFO is, without a prompt.
        SessionCase{"DirectoryIsNotASource", {"DIR"}, std::nullopt, "", 2, {}, {"DIR.OBJ"}},
        // Errors loop even though the named source exists.
        SessionCase{"InvalidSwitchPromptsAgain", {"TEST", "+Q"}, "TEST\n",
                    "invalid switch option\n" + kPrompt + kEmptyRun, 0, {"TEST.OBJ"}, {}},
        SessionCase{"MachineLevelTooHigh", {"+M2", "TEST"}, "TEST\n",
                    "invalid machine level\n" + kPrompt + kEmptyRun, 0, {"TEST.OBJ"}, {}},
        SessionCase{"DeviceAfterPath", {"\\SRC:TEST"}, std::nullopt,
                    "device must come before path\n cannot find file: \\SRC:TEST.ASM\n" +
                        kPrompt + kNoInput,
                    2, {}, {}},
        SessionCase{"AssemblyOffStopsAfterSetUp", {"TEST", "-A"}, std::nullopt, "", 0, {},
                    {"TEST.LST", "TEST.OBJ"}},
        // Switches carry over into later attempts.
        SessionCase{"AssemblyOffSurvivesFailedOpen", {"NOPE-A"}, "TEST\n",
                    " cannot find file: NOPE.ASM\n" + kPrompt, 0, {}, {"TEST.LST", "TEST.OBJ"}},
        // Refused at once, with one line on standard error (OutputClash), not asked again.
        SessionCase{"OutputNameEqualToSourceIsRefused", {"TEST..ASM"}, "TEST..ASM -L\nTEST\n",
                    "", 2, {}, {"TEST.OBJ"}},
        SessionCase{"OutputNameEqualToSourceIsRefusedAtThePrompt", {}, "TEST..ASM -L\nTEST\n",
                    kPrompt, 2, {}, {"TEST.OBJ"}},
        // A base name with a dot of its own gets no extension for either output.
        SessionCase{"ListingAndObjectOfOneNameAreRefused", {"A.B.ASM"}, "A.B.ASM -L\n", "", 2,
                    {}, {"A.B"}},
        // The spill data has no fixed name any more, so no source can be in its way.
        SessionCase{"SourceOfAnOldSpillNameIsAssembled", {"z1z1z1z1.tmp"}, "", kEmptyRun, 0,
                    {"z1z1z1z1.tmp", "Z1Z1Z1Z1.OBJ", "Z1Z1Z1Z1.LST"}, {}},
        SessionCase{"SymbolFileEqualToSourceIsRefused", {"X.sym"}, "", "", 2, {}, {"X.OBJ"}}),
    [](const ::testing::TestParamInfo<SessionCase>& info) { return info.param.name; });

struct NameCase {
  std::vector<std::string> args;
  std::string source;   // host path of the source, relative to the scratch directory
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

// Runs one source that holds nothing but .END, then looks for the files that must and must not
// exist. The absent names matter as much as the present ones, as they show that an output did not
// go to another folder or name.
void ExpectDerivedNames(const NameCase& c) {
  Scratch scratch;
  scratch.Write(c.source, "\t.END\n");
  RunResult run = RunProgram(kCross85, c.args, scratch.dir);
  EXPECT_EQ(run.exitStatus, 0) << c.source << "\n" << run.output;
  // Status 0 alone would not prove a run, because a session with assembly switched off also ends
  // with 0.
  EXPECT_NE(run.output.find("start assembly"), std::string::npos) << c.source;
  for (const std::string& file : c.present) EXPECT_TRUE(scratch.Has(file)) << c.source << ": " << file;
  for (const std::string& file : c.absent) EXPECT_FALSE(scratch.Has(file)) << c.source << ": " << file;
}

TEST(DerivedFiles, AppearUnderTheDerivedNames) {
  // Outputs go to the directory the program runs in, not to the source's folder: SRC\TEST gives
  // TEST.LST at the top and none in SRC.
  for (const NameCase& c : {
           NameCase{{"TEST"}, "TEST.ASM", {"TEST.LST", "TEST.OBJ"}, {"TEST.sym"}},
           NameCase{{"TEST", "+D"}, "TEST.ASM", {"TEST.LST", "TEST.OBJ", "TEST.sym"}, {}},
           NameCase{{"-L", "test"}, "TEST.ASM", {"TEST.OBJ"}, {"TEST.LST"}},
           // A source found case-insensitively; outputs take the upper-cased name.
           NameCase{{"prog"}, "prog.asm", {"PROG.LST", "PROG.OBJ"}, {}},
           NameCase{{"+L", "SRC\\TEST"}, "SRC/TEST.ASM", {"TEST.LST", "TEST.OBJ"},
                    {"SRC/TEST.LST"}},
           // '/' splits the path too; the path is matched case-insensitively.
           NameCase{{"src/demo"}, "Src/Demo.asm", {"DEMO.LST", "DEMO.OBJ"}, {"Src/DEMO.LST"}},
       }) {
    ExpectDerivedNames(c);
  }
}

// Where names carry no drive, a device is part of the file's name: B:\SRC\TEST.Z80 is the file
// TEST.Z80 in the folder "B:/SRC", and the +PC: listing is the file "C:TEST.LST".
TEST(DerivedFiles, DevicesArePartOfTheNameOnAHostWithoutDrives) {
  if (Host().driveLetters) GTEST_SKIP() << "devices are this host's drives";
  // The +P device goes in front of the listing and symbol file names but not the object name. That
  // is why A.B.ASM passes here with +PX:, as X:A.B and A.B are two different files.
  for (const NameCase& c : {
           NameCase{{"B:\\SRC\\TEST.Z80", "+PC:", "+D"}, "B:/SRC/TEST.Z80",
                    {"C:TEST.LST", "C:TEST.sym", "TEST.OBJ"}, {"B:/SRC/TEST.LST", "TEST.LST"}},
           NameCase{{"A.B.ASM", "+PX:"}, "A.B.ASM", {"X:A.B", "A.B"}, {}},
       }) {
    ExpectDerivedNames(c);
  }
}

// Where names carry drives, a device is a drive: the scratch directory's own drive, relative
// to its current directory (C: under wine's temporary directory), reaches the same files, and
// so does the whole path from the drive's root.
TEST(DerivedFiles, DevicesAreDrivesOnAHostWithDrives) {
  if (!Host().driveLetters) GTEST_SKIP() << "this host has no drives";
  std::string drive = fs::temp_directory_path().root_name().string();
  for (const NameCase& c : {
           NameCase{{drive + "SRC\\TEST.Z80", "+D"}, "SRC/TEST.Z80",
                    {"TEST.LST", "TEST.sym", "TEST.OBJ"}, {"SRC/TEST.LST"}},
           NameCase{{"TEST", "+P" + drive, "+D"}, "TEST.ASM", {"TEST.LST", "TEST.sym", "TEST.OBJ"},
                    {}},
       }) {
    ExpectDerivedNames(c);
  }
  Scratch scratch;
  scratch.Write("SRC/TEST.Z80", "\t.END\n");
  std::string whole = (scratch.dir / "SRC" / "TEST.Z80").make_preferred().string();
  ASSERT_EQ(whole.compare(0, drive.size() + 1, drive + "\\"), 0) << whole;
  RunResult run = RunProgram(kCross85, {whole}, scratch.dir);
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_TRUE(scratch.Has("TEST.OBJ") && scratch.Has("TEST.LST")) << run.output;
  // The listing on the current directory's drive and the object file are one file.
  scratch.Write("A.B.ASM", "\t.END\n");
  run = RunProgram(kCross85, {"A.B.ASM", "+P" + drive}, scratch.dir);
  EXPECT_EQ(run.errors, "cross85: refused: the object file A.B would overwrite the listing " +
                            drive + "A.B\n");
}

// The object name TEST..ASM derived from the source test..asm: where names have case it is
// another file, written beside the source; where they have none it is the source, found by
// its identity and refused.
TEST(DerivedFiles, AnOutputNamingTheSourceInAnotherCaseNeverOverwritesIt) {
  Scratch scratch;
  const std::string source = "\t.END\r\n";
  scratch.Write("test..asm", source);
  RunResult run = RunProgram(kCross85, {"test..asm", "-L"}, scratch.dir);
  EXPECT_EQ(ReadFileText(scratch.dir / "test..asm"), source);
  if (Host().caseSensitiveNames) {
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(EndsWithEndRecord(ReadFileText(scratch.dir / "TEST..ASM"))) << run.output;
  } else {
    EXPECT_EQ(run.exitStatus, 2) << run.output;
    EXPECT_EQ(run.errors, "cross85: refused: the object file TEST..ASM would overwrite the source "
                          "TEST..ASM\n");
  }
}

TEST(DerivedFiles, ObjectFormatFollowsTheASwitchSuffix) {
  // The last format switch wins: TEST+AM+AI asks for Motorola and then Intel records, so the file
  // starts with a colon. That case also shows switches attached to the file name in one argument.
  for (const auto& [args, first] : std::vector<std::pair<std::vector<std::string>, char>>{
           {{"TEST"}, ':'}, {{"TEST", "+AM"}, 'S'}, {{"TEST+AM+AI"}, ':'}}) {
    Scratch scratch;
    scratch.Write("TEST.ASM", "\tNOP\n\t.END\n");
    RunResult run = RunProgram(kCrossZ80, args, scratch.dir);
    ASSERT_EQ(run.exitStatus, 0);
    std::string object = ReadFileText(scratch.dir / "TEST.OBJ");
    // Reading the first character below needs a file that is not empty.
    ASSERT_FALSE(object.empty());
    EXPECT_EQ(object[0], first) << args.back();
  }
}

TEST(RunOutcome, DiagnosticsAreCountedButDoNotChangeTheExitStatus) {
  Scratch scratch;
  // FOO is no instruction and 300 does not fit in a byte, which makes two errors. Two lines that
  // both end in a newline are counted as three.
  scratch.Write("ERR.ASM", "\tFOO\n\tLD A,300\n");
  RunResult run = RunProgram(kCrossZ80, {"ERR"}, scratch.dir);
  EXPECT_EQ(run.exitStatus, 0);
  std::string tail = "second pass\n000003 lines assembled\n     2 Errors detected\n";
  // substr would throw if the output were shorter than the expected tail, so that case must stop
  // the test first.
  ASSERT_GE(run.output.size(), tail.size());
  EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);
}

TEST(RunOutcome, WarningsAndErrorsAreCountedTogether) {
  Scratch scratch;
  // LATER is defined only after the .ORG that uses it, so pass one cannot evaluate the origin.
  // This adds a third diagnostic to the two from FOO and 300, and the summary counts all three.
  scratch.Write("ERR.ASM", "\tFOO\n\tLD A,300\n\t.ORG LATER\nLATER:\tNOP\n");
  RunResult run = RunProgram(kCrossZ80, {"ERR"}, scratch.dir);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(CountMatches(run.output, " ***** "), 3) << run.output;
  std::string tail = "second pass\n000005 lines assembled\n     3 Errors detected\n";
  ASSERT_GE(run.output.size(), tail.size());
  EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);
}

// The failure names the operation and the file on one line of standard error.
TEST(RunOutcome, AnOutputFileThatCannotBeCreatedEndsTheRunWithOneErrorLine) {
  Scratch scratch;
  scratch.Write("TEST.ASM", "\tNOP\n");
  // A directory that already holds the output's name makes the creation fail on any host, without
  // changing permissions.
  fs::create_directory(scratch.dir / "TEST.OBJ");
  RunResult run = RunProgram(kCross85, {"TEST"}, scratch.dir);
  EXPECT_EQ(run.exitStatus, 2);
  // One newline in all, together with the check that the text ends in one, means exactly one
  // complete line.
  EXPECT_EQ(CountMatches(run.errors, "\n"), 1) << run.errors;
  EXPECT_NE(run.errors.find("TEST.OBJ"), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.back(), '\n');
  // A run that fails must also take its temporary spill files with it.
  EXPECT_EQ(SpillFilesIn(scratch.dir), std::vector<std::string>{});
}

TEST(RunOutcome, AnOutputFileThatCannotBeCreatedEndsTheRunWithoutSummary) {
  Scratch scratch;
  scratch.Write("TEST.ASM", "\tNOP\n");
  fs::create_directory(scratch.dir / "TEST.OBJ");
  RunResult run = RunProgram(kCrossZ80, {"TEST"}, scratch.dir);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.errors, "");
  // The summary would suggest a completed assembly, so it must not appear after the failure.
  EXPECT_EQ(run.output.find("lines assembled"), std::string::npos);
}

TEST(RunOutcome, ListingHeadingCarriesTheStampLine) {
  Scratch scratch;
  scratch.Write("TEST.ASM", "\t.TITLE \"PROBE\"\n\tNOP\n\t.END\n");
  RunResult run = RunProgram(kCrossZ80, {"TEST"}, scratch.dir);
  ASSERT_EQ(run.exitStatus, 0);
  std::string listing = ReadFileText(scratch.dir / "TEST.LST");
  std::string heading = "Title: PROBE File: TEST.ASM Created: ";
  size_t at = listing.find(heading);
  ASSERT_NE(at, std::string::npos) << listing;
  // The time stamp changes from run to run, so only its width is checked: 19 characters must lie
  // between the end of the heading and " Assembled: ". The search starts at the heading, so
  // earlier text cannot satisfy it.
  EXPECT_EQ(listing.find(" Assembled: ", at), at + heading.size() + 19) << listing;
}

}  // namespace
