// What the runs write and what they leave alone: outputs on device nodes, FIFOs and links that
// a failing, interrupted or refusing run never removes, outputs that would overwrite the source,
// a file the run read or one another, refused before anything is written, and the --deps rule
// as GNU make reads it, written whole or not at all.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "platform/HostProcess.h"
#include "tests/e2e/ProgramRunner.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWatchdogSeconds = 600;

// Every name in a folder, its kind and, for a regular file, its bytes; a link is shown as
// the link it is, with its target.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> found;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().lexically_relative(dir).generic_string();
    const fs::file_status status = fs::symlink_status(entry.path());
    if (fs::is_symlink(status)) {
      found[name] = "link to " + fs::read_symlink(entry.path()).generic_string();
    } else if (fs::is_regular_file(status)) {
      found[name] = ReadFileText(entry.path());
    } else if (fs::is_character_file(status)) {
      found[name] = "(character device)";
    } else if (fs::is_fifo(status)) {
      found[name] = "(FIFO)";
    } else {
      found[name] = "(folder)";
    }
  }
  return found;
}

// A FIFO kept open for reading by the test, so that a run can open it for writing; what the
// run writes stays in the pipe (a few bytes here) and goes with it.
struct FifoReader {
  int fd = -1;
  explicit FifoReader(const fs::path& path) {
#ifndef _WIN32
    if (MakeFifo(path.string())) fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
#else
    (void)path;
#endif
  }
  ~FifoReader() {
#ifndef _WIN32
    if (fd >= 0) close(fd);
#endif
  }
  bool Ready() const { return fd >= 0; }
};

// A source of some code, whose object file overflows one text block when it fails.
std::string Program(int lines) {
  std::string text = "\t.ORG 100H\r\nSTART:\r\n";
  for (int i = 0; i < lines; ++i) text += "\t.DB 1,2,3,4,5,6,7,8\r\n";
  return text + "\t.END START\r\n";
}

// The null device by every output's name, made in the test's folder (NUL on Windows): the
// run writes to it like to any file and ends with status 0, and the nodes stay as they were.
TEST(DeviceOutputs, EveryOutputOnTheNullDeviceEndsWithStatusZero) {
  ScratchFolder scratch;
  scratch.Write("TEST.ASM", Program(3));
  std::vector<std::string> nullName;
  if (Host().driveLetters) {
    nullName = {"NUL"};
  } else {
    for (const char* name : {"TEST.OBJ", "TEST.LST", "TEST.sym", "TEST.BIN", "MAP", "RULE"}) {
      std::string why = DeviceAt(scratch.dir / name, DeviceNode::Null);
      if (!why.empty()) GTEST_SKIP() << why;
    }
    nullName = {"MAP", "RULE"};
  }
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    const std::map<std::string, std::string> before = Snapshot(scratch.dir);
    RunResult run = RunProgram(program,
                               {"TEST", "+D", "--binary", "--quiet", "--sld=" + nullName.front(),
                                "--deps=" + nullName.back()},
                               scratch.dir);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    if (!Host().driveLetters) {
      EXPECT_EQ(Snapshot(scratch.dir), before);
    }
  }
}

// A run that fails (its object file on a full disk) or is interrupted removes the regular files
// it wrote and nothing else: a device under an output's name stays a device, a FIFO a FIFO, a
// link a link, and the file the link names stays.
TEST(DeviceOutputs, AFailingOrInterruptedRunLeavesNodesFifosAndLinks) {
  if (Host().driveLetters) GTEST_SKIP() << "this host has no device nodes, FIFOs or links to put there";
  ScratchFolder scratch;
  scratch.Write("TEST.ASM", Program(2000));
  fs::create_directory(scratch.dir / "real");
  scratch.Write("real/map.sld", "an earlier map");
  fs::create_symlink("real/map.sld", scratch.dir / "MAP.SLD");
  std::string why = DeviceAt(scratch.dir / "TEST.OBJ", DeviceNode::Full);
  if (why.empty()) why = DeviceAt(scratch.dir / "TEST.LST", DeviceNode::Null);
  if (!why.empty()) GTEST_SKIP() << why;
  FifoReader reader(scratch.dir / "TEST.sym");
  ASSERT_TRUE(reader.Ready());
  std::map<std::string, std::string> before = Snapshot(scratch.dir);
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    RunResult run = RunProgramLimited(program, {"TEST", "+D", "--sld=MAP.SLD", "--deps", "--quiet"},
                                      scratch.dir, -1, kWatchdogSeconds);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.errors, "cannot write file TEST.OBJ: No space left on device\n");
    std::map<std::string, std::string> after = Snapshot(scratch.dir);
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, kind] : before) {
      if (name == "real/map.sld") {
        EXPECT_TRUE(fs::is_regular_file(scratch.dir / name)) << "the link's target was removed";
      } else {
        EXPECT_EQ(after[name], kind) << name;
      }
    }
  }

  // Interrupted half way through pass two of a large source, and stopped by a closed pipe.
  if (!Host().interrupts) GTEST_SKIP() << "this host's tests cannot interrupt a child";
  // Diagnostics on the console all through pass two, for the pipe to close on.
  std::string big = Program(200000);
  std::string undefined;
  for (int i = 0; i < 3000; ++i) undefined += "\t.DW NOWHERE\r\n";
  big.insert(big.rfind("\t.END"), undefined);
  scratch.Write("BIG.ASM", big);
  fs::create_symlink("real/map.sld", scratch.dir / "BIG.SLD");
  why = DeviceAt(scratch.dir / "BIG.OBJ", DeviceNode::Null);
  ASSERT_EQ(why, "");
  before = Snapshot(scratch.dir);
  for (int closed = 0; closed < 2; ++closed) {
    SCOPED_TRACE(closed ? "a closed pipe" : "SIGTERM");
    ChildProgram child;
    child.program = kCrossZ80;
    child.args = {"BIG", "--sld", "--deps=BIG.OBJ.D"};
    child.directory = scratch.dir.string();
    child.watchdogSeconds = kWatchdogSeconds;
    if (closed) {
      child.closeOutputAt = 1;
    } else {
      child.interruptSignal = SIGTERM;
      child.interruptWhenFile = (scratch.dir / "BIG.LST").string();
      child.interruptAtBytes = 64 * 1024;
    }
    ChildOutcome outcome = RunChildProgram(child);
    EXPECT_EQ(outcome.exitStatus, closed ? 128 + 13 : 128 + SIGTERM) << outcome.errors;
    std::map<std::string, std::string> after = Snapshot(scratch.dir);
    EXPECT_FALSE(after.count("BIG.LST")) << "the listing it wrote is removed";
    for (const auto& [name, kind] : before) {
      if (name == "real/map.sld") {
        EXPECT_TRUE(fs::is_regular_file(scratch.dir / name)) << "the link's target was removed";
      } else {
        EXPECT_EQ(after[name], kind) << name;
      }
    }
  }
}

// An image refused for its bytes leaves a device or a link in its place as it found them; a
// regular file of its name the run had emptied is removed.
TEST(DeviceOutputs, ARefusedImageLeavesWhatStandsInItsPlace) {
  if (Host().driveLetters) GTEST_SKIP() << "this host has no device nodes or links to put there";
  ScratchFolder scratch;
  scratch.Write("TEST.ASM", "\t.ORG 0\r\n\t.DB 1\r\n");
  scratch.Write("kept.com", "an earlier program");
  fs::create_symlink("kept.com", scratch.dir / "TEST.COM");
  std::string why = DeviceAt(scratch.dir / "TEST.BIN", DeviceNode::Null);
  if (!why.empty()) GTEST_SKIP() << why;
  const std::map<std::string, std::string> before = Snapshot(scratch.dir);
  RunResult run = RunProgram(kCrossZ80, {"TEST", "--quiet", "--com", "--binary", "--image-size=1",
                                         "--image-start=10H"},
                             scratch.dir);
  EXPECT_EQ(run.exitStatus, 1) << run.errors;
  std::map<std::string, std::string> after = Snapshot(scratch.dir);
  EXPECT_EQ(after["TEST.BIN"], "(character device)");
  EXPECT_EQ(after["TEST.COM"], "link to kept.com") << run.errors << run.output;
  EXPECT_TRUE(after.count("kept.com"));
}

struct ClashCase {
  const char* what;
  std::vector<std::string> args;
  std::string refusal;   // after "cross85: refused: "
  bool caseless = false; // only where names have no case
};

// Each of these would have replaced a file the run reads or writes: one line, status 2, and
// every file as it was, earlier outputs too.
TEST(OutputClash, AnOutputThatWouldReplaceAnInputOrAnotherOutputIsRefused) {
  const ClashCase cases[] = {
      {"the source by its name", {"--deps=t.asm", "--source=t.asm"},
       "the dependency file t.asm would overwrite the source t.asm"},
      {"the source by another spelling", {"--deps=./t.asm", "--source=t.asm"},
       "the dependency file ./t.asm would overwrite the source t.asm"},
      {"the source in another case", {"--deps=T.ASM", "--source=t.asm"},
       "the dependency file T.ASM would overwrite the source t.asm", true},
      {"an included file", {"t.asm", "--deps=inc.asm"},
       "the dependency file inc.asm would overwrite the included file inc.asm"},
      {"a placed file", {"t.asm", "--deps=font.bin"},
       "the dependency file font.bin would overwrite the placed file font.bin"},
      {"a placed file by the map", {"t.asm", "--sld=font.bin"},
       "the debug map font.bin would overwrite the placed file font.bin"},
      {"an included file by the map", {"t.asm", "--sld=inc.asm"},
       "the debug map inc.asm would overwrite the included file inc.asm"},
      {"a source named as its rule", {"PROG.D", "--deps"},
       "the dependency file PROG.D would overwrite the source PROG.D"},
      {"the object file", {"t.asm", "--deps=T.OBJ"},
       "the dependency file T.OBJ would overwrite the object file T.OBJ"},
      {"the listing", {"t.asm", "--sld=T.LST"}, "the debug map T.LST would overwrite the listing T.LST"},
      {"one another", {"t.asm", "--deps=X", "--sld=X"},
       "the dependency file X would overwrite the debug map X"},
      {"a segment file", {"CODE.SEG", "-L", "-O"},
       "the segment file CODE.SEG would overwrite the source CODE.SEG"},
  };
  for (const ClashCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.caseless && Host().caseSensitiveNames) continue;
    ScratchFolder scratch;
    scratch.Write("t.asm", "\t.INCLUDE \"inc.asm\"\r\n\t.INCBIN \"font.bin\"\r\n");
    scratch.Write("inc.asm", "\tNOP\r\n");
    scratch.Write("font.bin", "AB");
    scratch.Write("PROG.D", "\tNOP\r\n");
    scratch.Write("CODE.SEG", "\t.SEGMENT DATA,0\r\n\tNOP\r\n");
    scratch.Write("T.OBJ", "an earlier object");
    scratch.Write("T.LST", "an earlier listing");
    const std::map<std::string, std::string> before = Snapshot(scratch.dir);
    std::vector<std::string> args = c.args;
    args.push_back("--quiet");
    RunResult run = RunProgram(kCross85, args, scratch.dir);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.errors, "cross85: refused: " + c.refusal + "\n");
    EXPECT_EQ(Snapshot(scratch.dir), before);
  }
}

// The same file by a hard or a symbolic link is the same file.
TEST(OutputClash, LinksToAnInputAreThatInput) {
  ScratchFolder scratch;
  scratch.Write("t.asm", "\t.INCBIN \"font.bin\"\r\n");
  scratch.Write("font.bin", "AB");
  std::error_code failed;
  fs::create_hard_link(scratch.dir / "t.asm", scratch.dir / "hard.asm", failed);
  if (failed) GTEST_SKIP() << "no hard links here: " << failed.message();
  fs::create_symlink("font.bin", scratch.dir / "soft.bin", failed);
  if (failed) GTEST_SKIP() << "no symbolic links here: " << failed.message();
  const std::map<std::string, std::string> before = Snapshot(scratch.dir);
  for (const auto& [args, refusal] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"t.asm", "--sld=hard.asm"}, "the debug map hard.asm would overwrite the source T.ASM"},
           {{"t.asm", "--deps=soft.bin"}, "the dependency file soft.bin would overwrite the placed file font.bin"}}) {
    SCOPED_TRACE(refusal);
    RunResult run = RunProgram(kCrossZ80, args, scratch.dir);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.errors, "crossz80: refused: " + refusal + "\n");
    EXPECT_EQ(Snapshot(scratch.dir), before);
  }
}

// A rule cut short would stop every later make: a size limit or a full disk under the rule
// ends the run with status 2, and every file it wrote goes, the rule too.
TEST(DepsWhole, ARuleCutShortIsRemovedWithTheOtherOutputs) {
  std::string source;
  for (int i = 0; i < 60; ++i) {
    const std::string name = "part" + std::to_string(i) + std::string(90, 'x') + ".asm";
    source += "\t.INCLUDE \"" + name + "\"\r\n";
  }
  for (int full = 0; full < 2; ++full) {
    SCOPED_TRACE(full ? "a full device" : "a file-size limit");
    ScratchFolder scratch;
    scratch.Write("T.ASM", source);
    for (int i = 0; i < 60; ++i) {
      scratch.Write("part" + std::to_string(i) + std::string(90, 'x') + ".asm", "\tNOP\r\n");
    }
    if (full) {
      std::string why = DeviceAt(scratch.dir / "T.D", DeviceNode::Full);
      if (!why.empty()) GTEST_SKIP() << why;
    } else if (!Host().fileSizeLimit) {
      continue;
    }
    const std::map<std::string, std::string> before = Snapshot(scratch.dir);
    RunResult run = RunProgramLimited(kCrossZ80, {"T", "-L", "--deps", "--quiet"}, scratch.dir,
                                      full ? -1 : 4096, kWatchdogSeconds);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.errors.rfind("cannot write file T.D: ", 0), 0u) << run.errors;
    EXPECT_EQ(CountMatches(run.errors, "\n"), 1) << run.errors;
    EXPECT_EQ(Snapshot(scratch.dir), before);
  }
}

// GNU make itself reads the rule: a file not found is a prerequisite make waits for, the
// outputs named are those written, and names make reads otherwise are escaped.
struct MakeProject {
  ScratchFolder scratch;
  std::string make = FindOnPath("make");
  RunResult Make() const { return RunProgram(make, {}, scratch.dir); }
  void Age(const std::string& name) const {
    fs::last_write_time(scratch.dir / name, fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  void Touch(const std::string& name) const {
    fs::last_write_time(scratch.dir / name, fs::file_time_type::clock::now() + std::chrono::seconds(5));
  }
};

std::string MakefileFor(const std::string& flags) {
  return "T.OBJ: t.asm\n\t'" + kCrossZ80 + "' --quiet --no-prompt --deps " + flags + " t.asm\n-include T.D\n";
}

TEST(DepsForMake, AFileNotFoundIsAPrerequisiteMakeWaitsFor) {
  MakeProject project;
  if (project.make.empty()) GTEST_SKIP() << "GNU make is not on PATH";
  if (Host().driveLetters) GTEST_SKIP() << "make starts this host's programs only";
  project.scratch.Write("t.asm", "\t.INCLUDE \"gen/board.asm\"\r\n\t.DB 1\r\n");
  project.scratch.Write("Makefile", MakefileFor(""));
  RunResult run = project.Make();
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(project.scratch.Read("T.D"),
            "T.OBJ T.LST: \\\r\n t.asm \\\r\n gen/board.asm\r\n\r\ngen/board.asm:\r\n");
  const std::string without = project.scratch.Read("T.OBJ");
  fs::create_directory(project.scratch.dir / "gen");
  project.scratch.Write("gen/board.asm", "\t.DB 2\r\n");
  run = project.Make();
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_NE(project.scratch.Read("T.OBJ"), without) << "make did not assemble once the file existed";
  EXPECT_EQ(IntelDataHex(project.scratch.Read("T.OBJ")), "0201");
}

TEST(DepsForMake, TheRuleNamesOnlyTheFilesWritten) {
  ScratchFolder scratch;
  scratch.Write("t.asm", "\t.ORG 0\r\n\t.DB 1\r\n");
  scratch.Write("T.COM", "an earlier program");
  RunResult run = RunProgram(kCrossZ80, {"t.asm", "--quiet", "--deps", "--com", "--binary", "-L"}, scratch.dir);
  EXPECT_EQ(run.exitStatus, 1) << run.errors;  // the .COM is refused: bytes below 0100H
  EXPECT_FALSE(scratch.Has("T.COM"));
  EXPECT_EQ(scratch.Read("T.D"), "T.OBJ T.BIN: \\\r\n t.asm\r\n");
}

TEST(DepsForMake, NamesMakeReadsOtherwiseAreEscapedAndTheRestRefused) {
  MakeProject project;
  if (project.make.empty()) GTEST_SKIP() << "GNU make is not on PATH";
  if (!Host().caseSensitiveNames) GTEST_SKIP() << "these names are not file names on this host";
  const std::vector<std::string> odd = {"a:b.asm", "c d#e.asm", "f$g%h.asm", "i|j[k]*?.asm", "l\\m n.asm"};
  std::string source;
  for (const std::string& name : odd) {
    source += "\t.INCLUDE \"" + name + "\"\r\n";
    project.scratch.Write(name, "\tNOP\r\n");
  }
  project.scratch.Write("t.asm", source);
  project.scratch.Write("Makefile", MakefileFor("+D"));
  for (const std::string& name : odd) project.Age(name);
  project.Age("t.asm");
  RunResult run = project.Make();
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(project.scratch.Read("T.D").substr(0, 22), "T.OBJ T.sym T.LST: \\\r\n");
  run = project.Make();
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.output.find("crossz80"), std::string::npos) << "up to date, yet assembled:\n" << run.output;
  for (const std::string& name : odd) {
    SCOPED_TRACE(name);
    project.Touch(name);
    run = project.Make();
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_NE(run.output.find("crossz80"), std::string::npos) << "a change was not seen";
    project.Age(name);
  }

  // No form in make: the run is refused before it writes anything.
  for (const std::string name : {"x;y.asm", "x=y.asm", "x\\", "~x.asm", "x(y)", "a\nb"}) {
    SCOPED_TRACE(name);
    ScratchFolder scratch;
    std::vector<std::string> args = {"t.asm", "--quiet", "--deps"};
    if (name.find('\n') == std::string::npos) {
      scratch.Write("t.asm", "\t.INCBIN \"" + name + "\"\r\n");
      scratch.Write(name, "A");
    } else {
      scratch.Write("t.asm", "\tNOP\r\n");
      args.push_back("--deps-target=" + name);  // a line end reaches no source line
    }
    const std::map<std::string, std::string> before = Snapshot(scratch.dir);
    RunResult refused = RunProgram(kCrossZ80, args, scratch.dir);
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_EQ(refused.errors.rfind("crossz80: refused: make cannot read the file name \"", 0), 0u)
        << refused.errors;
    EXPECT_EQ(Snapshot(scratch.dir), before);
  }
}

}  // namespace
