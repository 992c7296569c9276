// Runs that must not harm one another or leave harm behind: large sources assembled at once in
// one folder (by threads and by make -j8), runs interrupted half way, sources that cannot be
// read twice, and an expression deeper than the evaluation stack.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRunner.h"
#include "platform/HostProcess.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWatchdogSeconds = 600;
constexpr int kHangUp = 1;  // SIGHUP, which <csignal> does not name on every host
constexpr int kBrokenPipe = 13;  // SIGPIPE, the same
#ifdef SIGSTOP
constexpr int kStop = SIGSTOP;
#else
constexpr int kStop = 0;  // never sent: a host without it cannot stop a child
#endif

// The names in a directory, sorted, each with its contents.
std::map<std::string, std::string> DirectoryContents(const fs::path& dir) {
  std::map<std::string, std::string> contents;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    contents[name] = entry.is_regular_file() ? ReadFileText(entry.path()) : "(not a file)";
  }
  return contents;
}

// A source of `lines` lines whose record stream and expression list both spill: forward
// words, bytes and labels, with values that differ from one `variant` to the next.
std::string SpillingSource(int lines, int variant) {
  std::string text = "        .ORG " + std::to_string(100 + variant) + "H\r\n";
  for (int i = 0; i < lines; ++i) {
    switch (i % 4) {
      case 0: text += "        .DW FWD+" + std::to_string((i + variant) % 1000) + "\r\n"; break;
      case 1: text += "        .DB " + std::to_string((i * 7 + variant) % 256) + "\r\n"; break;
      case 2: text += "L" + std::to_string(i) + ":\r\n"; break;
      default: text += "        NOP\r\n"; break;
    }
  }
  return text + "FWD:    .DW " + std::to_string(variant) + "\r\n        .END\r\n";
}

struct Job {
  const std::string* program;
  std::string name;
};

// Four sources for each program, in one folder.
std::vector<Job> EightJobs() {
  std::vector<Job> jobs;
  for (int i = 0; i < 8; ++i) {
    jobs.push_back({i % 2 == 0 ? &kCrossZ80 : &kCross85, "P" + std::to_string(i)});
  }
  return jobs;
}

class ParallelRuns : public testing::Test {
 protected:
  void SetUp() override {
    dir = MakeScratchDir();
    for (size_t i = 0; i < jobs.size(); ++i) {
      WriteFileText(dir / (jobs[i].name + ".ASM"), SpillingSource(20000, static_cast<int>(i)));
    }
    for (const Job& job : jobs) {
      RunResult alone = RunProgram(*job.program, {job.name}, dir);
      ASSERT_EQ(alone.exitStatus, 0) << job.name << alone.errors;
      objects.push_back(ReadFileText(dir / (job.name + ".OBJ")));
      listings.push_back(ReadFileText(dir / (job.name + ".LST")));
      fs::remove(dir / (job.name + ".OBJ"));
      fs::remove(dir / (job.name + ".LST"));
    }
    sources = DirectoryContents(dir);
  }
  void TearDown() override { RemoveScratchDir(dir); }

  // Every output as the run alone wrote it, and nothing else beside the sources.
  void ExpectOutputsOfRunsAlone() {
    std::map<std::string, std::string> expected = sources;
    for (size_t i = 0; i < jobs.size(); ++i) {
      expected[jobs[i].name + ".OBJ"] = objects[i];
      expected[jobs[i].name + ".LST"] = listings[i];
    }
    std::map<std::string, std::string> found = DirectoryContents(dir);
    for (const auto& [name, text] : expected) {
      auto it = found.find(name);
      ASSERT_NE(it, found.end()) << name;
      EXPECT_TRUE(it->second == text) << name << " differs from the run alone";
    }
    for (const auto& [name, text] : found) EXPECT_TRUE(expected.count(name)) << name;
  }

  fs::path dir;
  std::vector<Job> jobs = EightJobs();
  std::vector<std::string> objects, listings;
  std::map<std::string, std::string> sources;
};

TEST_F(ParallelRuns, EightLargeSourcesAtOnceInOneFolderGiveTheOutputsOfEachAlone) {
  std::vector<RunResult> results(jobs.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < jobs.size(); ++i) {
    threads.emplace_back(
        [&, i] { results[i] = RunProgram(*jobs[i].program, {jobs[i].name}, dir); });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < jobs.size(); ++i) {
    EXPECT_EQ(results[i].exitStatus, 0) << jobs[i].name << results[i].errors;
    EXPECT_EQ(results[i].errors, "") << jobs[i].name;
  }
  ExpectOutputsOfRunsAlone();
}

// The README's way of building, with eight jobs at once.
TEST_F(ParallelRuns, MakeWithEightJobsBuildsWhatEachRunAloneBuilds) {
  std::string make;
  for (const char* candidate : {"/usr/bin/make", "/usr/local/bin/make", "/bin/make"}) {
    if (fs::exists(candidate)) make = candidate;
  }
  // make starts the programs of its own host; a Windows build's programs it cannot start.
  if (make.empty() || Host().driveLetters) GTEST_SKIP() << "no make for this host's programs";
  std::string makefile = "ASMFLAGS = --quiet --fail-on-errors\n.DELETE_ON_ERROR:\nall:";
  for (const Job& job : jobs) makefile += " " + job.name + ".OBJ";
  makefile += "\n";
  for (const Job& job : jobs) {
    makefile += job.name + ".OBJ: " + job.name + ".ASM\n\t" + *job.program + " $(ASMFLAGS) " +
                job.name + "\n";
  }
  WriteFileText(dir / "Makefile", makefile);
  sources = DirectoryContents(dir);
  RunResult run = RunProgramLimited(make, {"-j8"}, dir, -1, kWatchdogSeconds);
  EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
  ExpectOutputsOfRunsAlone();
}

// A run stopped half way through pass two of a million-line source, while its listing and
// object file are being written: only what was there before stays, and the status is the
// shell's for a run ended by that signal.
TEST(InterruptedRun, LeavesNothingButWhatWasThereAndEndsWithTheSignalsStatus) {
  // Windows: Ctrl-C and Ctrl-Break reach only a child that shares a console with the test, and
  // wine delivers neither to a child of a test run without a console.
  if (!Host().interrupts) GTEST_SKIP() << "this host's tests cannot interrupt a child";
  fs::path dir = MakeScratchDir();
  WriteFileText(dir / "BIG.ASM", SpillingSource(1000000, 3));
  WriteFileText(dir / "NOTES.TXT", "left alone\r\n");
  const std::map<std::string, std::string> before = DirectoryContents(dir);
  struct Case {
    const std::string* program;
    int signal;
    int status;
  } cases[] = {{&kCrossZ80, SIGINT, 130}, {&kCross85, SIGTERM, 143}, {&kCrossZ80, kHangUp, 129}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    ChildProgram child;
    child.program = *c.program;
    child.args = {"BIG", "+D"};
    child.directory = dir.string();
    child.watchdogSeconds = kWatchdogSeconds;
    child.interruptSignal = c.signal;
    child.interruptWhenFile = (dir / "BIG.LST").string();
    child.interruptAtBytes = 64 * 1024;  // eight of the listing's 6,000 blocks
    ChildOutcome outcome = RunChildProgram(child);
    EXPECT_EQ(outcome.exitStatus, c.status) << outcome.errors;
    EXPECT_EQ(outcome.output.find(" lines assembled"), std::string::npos);
    std::map<std::string, std::string> after = DirectoryContents(dir);
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, text] : after) {
      EXPECT_TRUE(before.count(name) && before.at(name) == text) << name;
    }
  }
  RemoveScratchDir(dir);
}

// A pipe that closes early (`crossz80 BIG +D | head -1`): the run is stopped as by the other
// signals, its outputs removed, also those of an earlier run, instead of a 0-byte object file
// that make would take for up to date. The gnu form writes its diagnostics on standard error.
TEST(ClosedPipe, StopsTheRunAndRemovesItsOutputs) {
  if (Host().driveLetters) {
    GTEST_SKIP() << "a closed pipe sends no signal on Windows: the write fails and the run goes on";
  }
  fs::path dir = MakeScratchDir();
  std::string source;
  for (int i = 0; i < 3000; ++i) source += "        .DW NOWHERE\r\n";
  WriteFileText(dir / "BIG.ASM", source);
  struct Case {
    const char* what;
    const std::string* program;
    std::vector<std::string> args;
    bool errors;  // the diagnostics go to standard error, which is closed
  } cases[] = {{"standard output", &kCrossZ80, {"BIG", "+D"}, false},
               {"standard error", &kCross85, {"BIG", "+D", "--diagnostic-format=gnu"}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileText(dir / "BIG.OBJ", ":00000001FF\r\n");  // an earlier run's
    ChildProgram child;
    child.program = *c.program;
    child.args = c.args;
    child.directory = dir.string();
    child.watchdogSeconds = kWatchdogSeconds;
    (c.errors ? child.closeErrorsAt : child.closeOutputAt) = 1;
    ChildOutcome outcome = RunChildProgram(child);
    EXPECT_EQ(outcome.exitStatus, 128 + kBrokenPipe);
    std::vector<std::string> left;
    for (const auto& [name, text] : DirectoryContents(dir)) left.push_back(name);
    EXPECT_EQ(left, std::vector<std::string>{"BIG.ASM"});
  }
  RemoveScratchDir(dir);
}

// Runs crossz80 on BIG.ASM of 200,000 lines in `dir`, with `tail` after them: the run is
// stopped once pass two has begun (the listing's first block is written), `change` alters its
// files, and the run goes on. Returns the outcome and leaves in `left` the names in `dir`.
ChildOutcome RunChangedInPassTwo(const fs::path& dir, const std::string& tail,
                                 void (*change)(const ChildProgram& stopped),
                                 std::vector<std::string>& left) {
  std::string source;
  for (int i = 0; i < 200000; ++i) source += "        NOP\r\n";
  WriteFileText(dir / "BIG.ASM", source + tail);
  ChildProgram child;
  child.program = kCrossZ80;
  child.args = {"BIG", "--quiet"};
  child.directory = dir.string();
  child.watchdogSeconds = kWatchdogSeconds;
  child.interruptSignal = kStop;
  child.interruptWhenFile = (dir / "BIG.LST").string();
  child.interruptAtBytes = 1;
  child.duringInterrupt = change;
  ChildOutcome outcome = RunChildProgram(child);
  for (const auto& [name, text] : DirectoryContents(dir)) left.push_back(name);
  return outcome;
}

// The source cut short while pass two copies it into the listing: one line and status 2, the
// outputs removed, instead of a listing that stops early without a word.
TEST(ShortenedSource, PassTwoSaysSoAndEndsWithStatusTwo) {
  if (!Host().interrupts) GTEST_SKIP() << "this host's tests cannot stop a child";
  fs::path dir = MakeScratchDir();
  std::vector<std::string> left;
  ChildOutcome outcome = RunChangedInPassTwo(dir, "", [](const ChildProgram& stopped) {
    fs::resize_file(fs::path(stopped.directory) / "BIG.ASM", 130);
  }, left);
  EXPECT_EQ(outcome.exitStatus, 2);
  EXPECT_EQ(outcome.errors, "cannot read file BIG.ASM: the file became shorter during the assembly\n");
  EXPECT_EQ(left, std::vector<std::string>{"BIG.ASM"});
  RemoveScratchDir(dir);
}

// An included file rewritten while the run is stopped in pass two, before pass two reads it
// again, to other bytes of the same size with its old modification time (as cp -p or touch -r
// leave a file): pass two finds that what it reads is not what pass one read, says so in one
// line and ends with status 2, its outputs removed, instead of listing text never assembled.
TEST(RewrittenInclude, PassTwoFindsOtherBytesOfTheSameSizeAndTime) {
  if (!Host().interrupts) GTEST_SKIP() << "this host's tests cannot stop a child";
  fs::path dir = MakeScratchDir();
  WriteFileText(dir / "part.inc", "        .DB 1\r\n");
  std::vector<std::string> left;
  ChildOutcome outcome = RunChangedInPassTwo(dir, "        .INCLUDE \"part.inc\"\r\n",
                                             [](const ChildProgram& stopped) {
    const fs::path part = fs::path(stopped.directory) / "part.inc";
    const fs::file_time_type written = fs::last_write_time(part);
    WriteFileText(part, "        .DB 2\r\n");
    fs::last_write_time(part, written);
  }, left);
  EXPECT_EQ(outcome.exitStatus, 2);
  EXPECT_EQ(outcome.errors, "cannot read file part.inc: it changed while it was being assembled\n");
  EXPECT_EQ(left, (std::vector<std::string>{"BIG.ASM", "part.inc"}));
  RemoveScratchDir(dir);
}

// A FIFO, or a device, cannot be read a second time for pass two: one line and status 2 at
// once, instead of waiting for a writer.
TEST(SourceReadOnce, SourcesThatAreNotRegularFilesEndTheRunAtOnce) {
  struct Case {
    const char* what;
    const char* name;   // the source's name on the command line, .ASM added
    bool (*make)(const fs::path& source);
  } cases[] = {
      {"a FIFO without a writer", "TEST",
       [](const fs::path& source) { return MakeFifo(source.string()); }},
      // A null device of the test's own, never the machine's.
      {"a character device", "TEST",
       [](const fs::path& source) { return DeviceAt(source, DeviceNode::Null).empty(); }},
      // Windows: the null device answers to NUL with any extension, in any folder.
      {"the null device by its name", "NUL", [](const fs::path&) { return Host().driveLetters; }},
  };
  int tried = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path dir = MakeScratchDir();
    std::string source = std::string(c.name) + ".ASM";
    if (c.make(dir / source)) {
      ++tried;
      size_t before = DirectoryContents(dir).size();
      for (const std::string& program : kEachProgram) {
        RunResult run = RunProgramLimited(program, {c.name}, dir, -1, 60);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.errors, "cannot read file " + source + ": not a regular file\n");
        EXPECT_EQ(run.output.find("start assembly"), std::string::npos) << run.output;
        EXPECT_EQ(DirectoryContents(dir).size(), before);
      }
    }
    RemoveScratchDir(dir);
  }
  if (tried == 0) GTEST_SKIP() << "this host has neither FIFOs nor devices the tests can name";
}

// A name that cannot name a source file is no missing file: the cause on standard error, as
// for a FIFO, and status 2 at once instead of " cannot find file" and a prompt.
TEST(SourceReadOnce, NamesThatCannotBeASourceSayWhy) {
  const std::string longName(300, 'L');
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string shown;     // the name the message gives
    const char* reason;    // nullptr: the system's own words
    bool (*make)(const fs::path& dir);
  } cases[] = {
      {"a folder", {"DIR"}, "DIR.ASM", "not a regular file",
       [](const fs::path& dir) { return fs::create_directory(dir / "DIR.ASM"); }},
      {"a loop of symbolic links", {"LOOP"}, "LOOP.ASM", nullptr,
       [](const fs::path& dir) {
         std::error_code failed;
         fs::create_symlink("LOOP.ASM", dir / "LOOP.ASM", failed);
         return !failed;
       }},
      {"a name longer than the host takes", {"--source=" + longName + ".asm"}, longName + ".asm",
       nullptr, [](const fs::path&) { return !Host().driveLetters; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    if (!c.make(scratch.dir)) continue;
    for (const std::string& program : kEachProgram) {
      RunResult run = RunProgramLimited(program, c.args, scratch.dir, -1, 60);
      EXPECT_EQ(run.exitStatus, 2);
      const std::string start = "cannot read file " + c.shown + ": ";
      EXPECT_EQ(run.errors.substr(0, start.size()), start) << run.errors;
      if (c.reason != nullptr) {
        EXPECT_EQ(run.errors, start + c.reason + "\n");
      }
      EXPECT_GT(run.errors.size(), start.size() + 1) << run.errors;
      EXPECT_EQ(run.output.find("cannot find file"), std::string::npos) << run.output;
      EXPECT_EQ(run.output.find("start assembly"), std::string::npos) << run.output;
    }
  }
}

// 1+(1+(1+...)) with 70 ones needs 70 slots of a stack of 63: diagnostic 3 once, at the 64th
// one, and the value as before (3F: the last seven ones replaced the top slot in turn), in pass
// one and, deferred by a forward reference, in pass two.
TEST(EvaluationStack, SeventyDeepExpressionRaisesInstackOverflowOnce) {
  struct Case {
    const char* what;
    const char* innermost;
    const char* after;
  } cases[] = {{"known in pass one", "1", ""}, {"deferred to pass two", "ONE", " .EQU ONE,1\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string expression;
    for (int i = 1; i < 70; ++i) expression += "1+(";
    expression += c.innermost + std::string(69, ')');
    std::string source = " .DW " + expression + "\r\n" + c.after + " .END\r\n";
    for (const std::string& program : kEachProgram) {
      ScratchAssembly run = AssembleInScratch(program, source);
      EXPECT_EQ(run.run.exitStatus, 0) << run.run.errors;
      EXPECT_EQ(ErrorsDetected(run.run.output), 1) << run.run.output;
      EXPECT_EQ(CountMatches(run.run.output, "instack overflow"), 1) << run.run.output;
      EXPECT_EQ(CountMatches(run.listing, "instack overflow"), 1) << run.listing;
      EXPECT_EQ(IntelDataHex(run.object), "003F");  // .DW: high byte first
    }
  }
}

}  // namespace
