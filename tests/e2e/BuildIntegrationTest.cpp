// The programs inside builds and editors: a source named by any path with --source, the
// outputs sent to another folder with --output-dir, runs that never prompt, the columns the
// editor forms give, and the README's CMake recipe built as a user would build it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/HostProcess.h"
#include "tests/e2e/ProgramRunner.h"

namespace fs = std::filesystem;

namespace {

struct Scratch {
  fs::path dir = MakeScratchDir();
  ~Scratch() { RemoveScratchDir(dir); }
};

std::string NameOf(const std::string& program) { return fs::path(program).stem().string(); }

// The files a folder holds, by name, in order.
std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

const char* const kFaulty = "\tNOP\r\n\t.ORG LATER\r\n\t.DW NOWHERE\r\nLATER:\tNOP\r\n";

std::string GnuLines(const std::string& file) {
  return file + ":2:19: error: origin expr must be evaluateable on first pass [14]\n" + file +
         ":3:13: warning: undefined symbol on second pass [40]\n";
}

// Folders whose names hold '-', '+' and a blank, which the switch scanner would split.
TEST(SourceOption, AnyPathNamesTheSourceAndTheOutputsGoToTheFolderGiven) {
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    Scratch scratch;
    const fs::path sources = scratch.dir / "my-pro+ject x" / "src";
    const fs::path outputs = scratch.dir / "cmake-build+ debug";
    fs::create_directories(sources);
    fs::create_directories(outputs);
    WriteFileText(sources / "blink.asm", kFaulty);

    // Relative, without the extension, the value as the next argument.
    RunResult run = RunProgram(program,
                               {"--source", "my-pro+ject x/src/blink", "--output-dir",
                                "cmake-build+ debug", "+D", "--diagnostic-format", "gnu",
                                "--quiet"},
                               scratch.dir);
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, GnuLines("my-pro+ject x/src/blink.asm"));
    EXPECT_EQ(FilesIn(outputs), (std::vector<std::string>{"BLINK.LST", "BLINK.OBJ", "BLINK.sym"}));
    EXPECT_EQ(FilesIn(scratch.dir), std::vector<std::string>{});
    const std::string object = ReadFileText(outputs / "BLINK.OBJ");

    // Absolute, with the extension, after "=": the same files and bytes.
    fs::remove_all(outputs);
    fs::create_directories(outputs);
    const std::string absolute = (sources / "blink.asm").string();
    run = RunProgram(program,
                     {"--quiet", "--diagnostic-format=vc", "--source=" + absolute,
                      "--output-dir=" + outputs.string(), "-O"},
                     scratch.dir);
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    EXPECT_EQ(run.errors, absolute + "(2,12): error 14: origin expr must be evaluateable on first pass\n" +
                              absolute + "(3,6): warning 40: undefined symbol on second pass\n");
    EXPECT_EQ(FilesIn(outputs), (std::vector<std::string>{"BLINK.LST", "BLINK.OBJ"}));
    EXPECT_EQ(ReadFileText(outputs / "BLINK.OBJ"), object);
    EXPECT_EQ(FilesIn(scratch.dir), std::vector<std::string>{});
  }
}

// --source takes a name of any length: the outputs are named from the whole of it, where
// names from the switch text are cut to 80 characters.
TEST(SourceOption, LongNamesGiveOutputsOfTheWholeName) {
  for (size_t length : {100, 200}) {
    SCOPED_TRACE(length);
    Scratch scratch;
    const std::string base(length, 'n');
    const std::string upper(length, 'N');
    WriteFileText(scratch.dir / (base + ".asm"), "\tNOP\r\n");
    RunResult run = RunProgram(kCrossZ80, {"--source=" + base + ".asm", "--quiet", "+D"}, scratch.dir);
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
    EXPECT_EQ(FilesIn(scratch.dir),
              (std::vector<std::string>{upper + ".LST", upper + ".OBJ", upper + ".sym", base + ".asm"}));
  }
}

// Bytes outside ASCII stay as they are, in the source's path and in the output names.
TEST(SourceOption, NamesOutsideAsciiAreTakenAsTheyAre) {
  if (!Host().caseSensitiveNames) {
    GTEST_SKIP() << "on Windows the arguments pass through the ANSI code page";
  }
  Scratch scratch;
  const std::string folder = "pr\xC3\xBC" "f-ordner";
  fs::create_directories(scratch.dir / folder);
  WriteFileText(scratch.dir / folder / "\xC3\xBC" "ber+blink.asm", kFaulty);
  RunResult run = RunProgram(kCross85,
                             {"--source", folder + "/\xC3\xBC" "ber+blink", "--output-dir", folder,
                              "--diagnostic-format=gnu", "--quiet"},
                             scratch.dir);
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.errors, GnuLines(folder + "/\xC3\xBC" "ber+blink.asm"));
  EXPECT_EQ(FilesIn(scratch.dir / folder),
            (std::vector<std::string>{"\xC3\xBC" "BER+BLINK.LST", "\xC3\xBC" "BER+BLINK.OBJ",
                                      "\xC3\xBC" "ber+blink.asm"}));
}

// Segment files follow the object file into the folder; a +P device keeps the listing where
// the device puts it.
TEST(OutputDirOption, SegmentFilesGoThereAndADeviceStillPlacesTheListing) {
  Scratch scratch;
  fs::create_directories(scratch.dir / "out-dir");
  WriteFileText(scratch.dir / "SEGS.ASM", "\tNOP\r\n\t.SEGMENT DATA, 100H\r\n\t.DB 1\r\n");
  RunResult run = RunProgram(kCross85, {"SEGS", "-O", "+PK:", "+D", "--output-dir=out-dir/"},
                             scratch.dir);
  // On a host with drives K: is a drive the test host lacks: the listing and symbol file
  // cannot be created there, which ends the run with status 2 once it has written the rest.
  EXPECT_EQ(run.exitStatus, Host().driveLetters ? 2 : 0) << run.output << run.errors;
  EXPECT_EQ(FilesIn(scratch.dir / "out-dir"), (std::vector<std::string>{"CODE.SEG", "DATA.SEG"}));
  if (!Host().driveLetters) {
    EXPECT_EQ(FilesIn(scratch.dir), (std::vector<std::string>{"K:SEGS.LST", "K:SEGS.sym", "SEGS.ASM"}));
  }
}

// Each refusal: one line on standard error, status 2, before the banner, nothing written.
TEST(SourceOption, RefusalsComeFirstAndWriteNothing) {
  for (const std::string& program : kEachProgram) {
    const std::string name = NameOf(program);
    Scratch scratch;
    WriteFileText(scratch.dir / "A1.ASM", "\tNOP\r\n");
    const std::string help = " (" + name + " --help lists the options)\n";
    struct Case {
      std::vector<std::string> args;
      std::string message;
    };
    for (const Case& c : {Case{{"--source=A1.ASM", "B2"}, "--source names the source, and so does B2"},
                          Case{{"A1", "--source", "A1.ASM"}, "--source names the source, and so does A1"},
                          Case{{"--source="}, "option --source needs a file name"},
                          Case{{"A1", "--output-dir=no such dir"},
                               "cannot write into the folder no such dir: "},
                          Case{{"A1", "--output-dir=A1.ASM"}, "cannot write into the folder A1.ASM: "},
                          Case{{"A1", "--include-dir=no such dir"},
                               "cannot look for files in the folder no such dir: "},
                          Case{{"--include-dir", "A1.ASM", "A1"},
                               "cannot look for files in the folder A1.ASM: "}}) {
      SCOPED_TRACE(program + " " + c.args.back());
      RunResult run = RunProgram(program, c.args, scratch.dir);
      EXPECT_EQ(run.exitStatus, 2);
      EXPECT_EQ(run.output, "");
      EXPECT_EQ(run.errors.rfind(name + ": " + c.message, 0), 0u) << run.errors;
      EXPECT_EQ(CountMatches(run.errors, "\n"), 1) << run.errors;
      EXPECT_NE(run.errors.find(help), std::string::npos) << run.errors;
      EXPECT_EQ(FilesIn(scratch.dir), std::vector<std::string>{"A1.ASM"});
    }
  }
}

// Without --no-prompt a terminal on standard input would be asked for a source file and the
// run would wait; with it the messages are those of today and the status is 2.
void ExpectNoPrompt(bool terminal) {
  for (const std::string& program : kEachProgram) {
    Scratch scratch;
    struct Case {
      std::vector<std::string> args;
      std::string output;
    };
    const std::string abandoned = " no usable source and no prompt: assembly abandoned\n";
    for (const Case& c : {Case{{"--no-prompt", "--quiet"}, abandoned},
                          Case{{"MISSING", "--no-prompt", "--quiet", "--fail-on-errors",
                                "--diagnostic-format=gnu"},
                               " cannot find file: MISSING.ASM\n" + abandoned},
                          Case{{"MISSING", "+Q", "--no-prompt", "--quiet"},
                               "invalid switch option\n cannot find file: MISSING.ASM\n" + abandoned},
                          Case{{"--source=missing.asm", "--quiet"},
                               " cannot find file: missing.asm\n" + abandoned}}) {
      SCOPED_TRACE(program + " " + c.args[0]);
      ChildProgram child;
      child.program = program;
      child.args = c.args;
      child.directory = scratch.dir.string();
      child.inputTerminal = terminal;
      child.watchdogSeconds = 20;
      ChildOutcome run = RunChildProgram(child);
      EXPECT_EQ(run.exitStatus, 2);
      std::string output = run.output;
      if (std::string(Host().consoleLineEnd) == "\r\n") {
        for (size_t at; (at = output.find("\r\n")) != std::string::npos;) output.erase(at, 1);
      }
      EXPECT_EQ(output, c.output);
      EXPECT_EQ(run.errors, "");
      EXPECT_EQ(FilesIn(scratch.dir), std::vector<std::string>{});
    }
  }
}

TEST(NoPromptOption, EndsWithStatusTwoWhenStandardInputIsEmpty) { ExpectNoPrompt(false); }

TEST(NoPromptOption, EndsWithStatusTwoWhenStandardInputIsATerminal) {
  if (!HostGivesTerminalInput()) {
    GTEST_SKIP() << "this host gives a child no pseudo-terminal as standard input";
  }
  ExpectNoPrompt(true);
}

// The editor's column of each diagnostic: GNU's screen column (tab stops of 8), Visual
// Studio's character count, from the start of the editor's line, without the 8-bit wrap.
struct ColumnCase {
  const char* what;
  std::string source;
  int line;
  int gnu, vc;      // the column, of the first diagnostic the run reports
};

std::vector<ColumnCase> ColumnCases() {
  const std::string origin = ".ORG LATER";   // diagnostic 14 just after LATER, in pass one
  const std::string later = "LATER:\tNOP\n";
  auto padded = [&](int caret) { return std::string(caret - 1 - origin.size(), ' ') + origin; };
  const std::string label(300, 'L');
  return {
      {"tab", "\tNOP\n\t" + origin + "\n" + later, 2, 19, 12},
      {"tabs and blanks", "  \t \t" + origin + "\n" + later, 1, 27, 16},
      {"form feed", "\tNOP\n\f" + origin + "\n" + later, 2, 12, 12},
      {"form feed in a line", "\tNOP\f" + origin + "\n" + later, 1, 23, 16},
      {"column 255", padded(255) + "\n" + later, 1, 255, 255},
      {"column 256", padded(256) + "\n" + later, 1, 256, 256},
      {"column 257", padded(257) + "\n" + later, 1, 257, 257},
      {"column 512", padded(512) + "\n" + later, 1, 512, 512},
      {"tab before column 512", "\t" + padded(511) + "\n" + later, 1, 519, 512},
      {"after a 300-character label", label + ": " + origin + "\n" + later, 1, 313, 313},
      {"a 300-character label again", label + ":\tNOP\n" + label + ":\tNOP\n", 2, 1, 1},
      {"LF", "\tNOP\n        " + origin + "\n" + later, 2, 19, 19},
      {"CR LF", "\tNOP\r\n        " + origin + "\r\n" + later, 2, 19, 19},
      {"LF and an empty line", "\tNOP\n        " + origin + "\n\n" + later, 2, 19, 19},
      {"CR LF and an empty line", "\tNOP\r\n        " + origin + "\r\n\r\n" + later, 2, 19, 19},
      {"no line end at the end", "\tNOP\n        " + origin, 2, 19, 19},
      // Just after the last operand, as without the comment, whatever ends the line.
      {"comment", "        " + origin + " ; here\n" + later, 1, 19, 19},
      {"comment, CR LF", "        " + origin + " ; here\r\n" + later, 1, 19, 19},
      {"comment, CR", "        " + origin + " ; here\r" + later, 1, 19, 19},
      {"comment right after the operand", "        " + origin + "; here\n" + later, 1, 19, 19},
      {"comment after a tab", "\t" + origin + "\t; here\r\n" + later, 1, 19, 12},
      {"comment on a last line without a line end", "\tNOP\n        .ORG NOWHERE ; here", 2, 21,
       21},
      {"pass two", "\t.DW\tNOWHERE\n", 1, 17, 6},
      {"pass two at column 300", std::string(295, ' ') + ".DW NOWHERE\n", 1, 300, 300},
      {"pass two across a block", std::string(8190, ' ') + ".DW NOWHERE\n", 1, 8195, 8195},
      {"pass two after a long line", "\t" + std::string(9000, ' ') + ".DW NOWHERE\n", 1,
       9013, 9006},
      {"pass two operator after a 300-character name",
       " .DW " + std::string(300, 'Q') + "/0\nQQQQQQQQ:\tNOP\n", 1, 306, 306},
  };
}

TEST(EditorColumns, FollowTheEditorsWhateverTheLine) {
  for (const std::string& program : kEachProgram) {
    for (const ColumnCase& c : ColumnCases()) {
      SCOPED_TRACE(NameOf(program) + ": " + c.what);
      Scratch scratch;
      WriteFileText(scratch.dir / "TEST.ASM", c.source);
      RunResult gnu = RunProgram(program, {"TEST", "--diagnostic-format=gnu", "--quiet"}, scratch.dir);
      RunResult vc = RunProgram(program, {"TEST", "--diagnostic-format=vc", "--quiet"}, scratch.dir);
      const std::string place = std::to_string(c.line);
      EXPECT_EQ(gnu.errors.substr(0, gnu.errors.find(": ", 9)),
                "TEST.ASM:" + place + ":" + std::to_string(c.gnu))
          << gnu.errors;
      EXPECT_EQ(vc.errors.substr(0, vc.errors.find(')') + 1),
                "TEST.ASM(" + place + "," + std::to_string(c.vc) + ")")
          << vc.errors;
    }
  }
}

// The console and the listing keep their own columns, wrap and CR LF included.
TEST(EditorColumns, LeaveTheConsoleAndTheListingAsTheyWere) {
  const std::string source = std::string(300, ' ') + ".ORG LATER\r\n\tNOP\r\n";
  Scratch scratch;
  WriteFileText(scratch.dir / "TEST.ASM", source);
  RunResult plain = RunProgram(kCrossZ80, {"TEST"}, scratch.dir);
  const std::string listing = ReadFileText(scratch.dir / "TEST.LST");
  RunResult editor = RunProgram(kCrossZ80, {"TEST", "--diagnostic-format=gnu"}, scratch.dir);
  EXPECT_NE(plain.output.find("in line      1,column= 56"), std::string::npos) << plain.output;
  EXPECT_EQ(editor.errors,
            "TEST.ASM:1:311: error: origin expr must be evaluateable on first pass [14]\n");
  EXPECT_EQ(ReadFileText(scratch.dir / "TEST.LST"), listing);
}

// --deps-target names the rule's targets in place of the files written, each escaped for
// make, in the order given; it means nothing without --deps, which the run says.
TEST(DepsTargetOption, NamesTheRulesTargets) {
  Scratch scratch;
  WriteFileText(scratch.dir / "MAIN.ASM", "\t.INCLUDE \"my part.asm\"\r\n");
  WriteFileText(scratch.dir / "my part.asm", "\tNOP\r\n");
  RunResult run = RunProgram(kCross85,
                             {"MAIN", "--quiet", "--deps", "--deps-target=out dir/main.built",
                              "--deps-target", "stamp", "--deps-target=stamp"},
                             scratch.dir);
  EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_EQ(ReadFileText(scratch.dir / "MAIN.D"),
            "out\\ dir/main.built stamp: \\\r\n MAIN.ASM \\\r\n my\\ part.asm\r\n\r\n"
            "my\\ part.asm:\r\n");
  for (const auto& [args, message] :
       {std::pair<std::vector<std::string>, std::string>{{"MAIN", "--deps-target=x"},
                                                         "--deps-target needs --deps"},
        {{"MAIN", "--deps", "--deps-target="}, "option --deps-target needs a file name"}}) {
    SCOPED_TRACE(message);
    fs::remove(scratch.dir / "MAIN.D");
    run = RunProgram(kCross85, args, scratch.dir);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.errors.rfind("cross85: " + message + " (", 0), 0u) << run.errors;
    EXPECT_FALSE(fs::exists(scratch.dir / "MAIN.D"));
  }
}

// The README's CMake recipe (its first cmake block), in a project under a folder whose name
// holds '-', with each generator on the machine: it builds, a change to an included file
// assembles again through the dependency file, an include deleted with its .INCLUDE leaves
// the build working, a fault fails the build and names the source by its absolute path, and
// the failed output is not taken as built.
TEST(CMakeRecipe, BuildsWithEachGeneratorAndFollowsTheIncludedFiles) {
  if (!Host().caseSensitiveNames) GTEST_SKIP() << "the recipe is built on the build machine only";
  const std::string cmake = FindOnPath("cmake");
  if (cmake.empty()) GTEST_SKIP() << "cmake is not on the PATH";
  std::string readme = ReadFileText(fs::path(TEST_SOURCE_DIR) / ".." / "README.md");
  const size_t start = readme.find("```cmake\n");
  ASSERT_NE(start, std::string::npos);
  const size_t end = readme.find("```", start + 9);
  const std::string recipe = readme.substr(start + 9, end - start - 9);

  std::vector<std::string> generators;
  if (!FindOnPath("make").empty()) generators.push_back("Unix Makefiles");
  if (!FindOnPath("ninja").empty()) generators.push_back("Ninja");
  if (generators.empty()) GTEST_SKIP() << "neither make nor ninja is on the PATH";
  const std::string blink = ReadFileText(fs::path(TEST_SOURCE_DIR) / ".." / "examples" / "blink.asm");
  const std::string equate = "        .EQU    PORT,10H";
  const size_t equateAt = blink.find(equate);
  ASSERT_NE(equateAt, std::string::npos);
  // The same program with its port in a file of its own.
  const std::string blinkWithBoard =
      std::string(blink).replace(equateAt, equate.size(), "        .INCLUDE \"board.asm\"");
  for (const std::string& generator : generators) {
    SCOPED_TRACE(generator);
    Scratch scratch;
    const fs::path project = scratch.dir / "fw-demo";
    const fs::path build = project / "cmake-build-debug";
    fs::create_directories(project);
    WriteFileText(project / "CMakeLists.txt",
                  "cmake_minimum_required(VERSION 3.20)\nproject(firmware NONE)\n" + recipe);
    WriteFileText(project / "blink.asm", blinkWithBoard);
    WriteFileText(project / "board.asm", equate + "\r\n");
    RunResult configure = RunProgram(cmake, {"-S", ".", "-B", "cmake-build-debug", "-G", generator,
                                             "-DCROSSZ80=" + kCrossZ80},
                                     project);
    ASSERT_EQ(configure.exitStatus, 0) << configure.output << configure.errors;
    auto runBuild = [&] { return RunProgram(cmake, {"--build", "cmake-build-debug"}, project); };
    // Newer than anything the last build wrote, whatever the clock's step.
    auto changed = [&](const std::string& name, const std::string& text) {
      WriteFileText(project / name, text);
      fs::last_write_time(project / name,
                          fs::last_write_time(build / "blink.built") + std::chrono::seconds(2));
    };
    RunResult built = runBuild();
    EXPECT_EQ(built.exitStatus, 0) << built.output << built.errors;
    const std::string object = ReadFileText(build / "BLINK.OBJ");
    EXPECT_TRUE(EndsWithEndRecord(object));
    EXPECT_TRUE(fs::exists(build / "BLINK.LST"));
    const auto assembled = fs::last_write_time(build / "BLINK.OBJ");
    built = runBuild();
    EXPECT_EQ(built.exitStatus, 0) << built.output << built.errors;
    EXPECT_EQ(fs::last_write_time(build / "BLINK.OBJ"), assembled) << "assembled though up to date";

    changed("board.asm", "        .EQU    PORT,20H\r\n");
    built = runBuild();
    EXPECT_EQ(built.exitStatus, 0) << built.output << built.errors;
    const std::string moved = ReadFileText(build / "BLINK.OBJ");
    EXPECT_NE(moved, object) << "a change to the included file did not assemble again";
    EXPECT_NE(IntelDataHex(moved).find("AFD320"), std::string::npos) << "XOR A, OUT (20H),A";

    fs::remove(project / "board.asm");
    changed("blink.asm", blink);
    for (int attempt = 0; attempt < 2; ++attempt) {
      built = runBuild();
      EXPECT_EQ(built.exitStatus, 0) << attempt << built.output << built.errors;
      EXPECT_EQ(ReadFileText(build / "BLINK.OBJ"), object) << attempt;
    }

    changed("blink.asm", "\r\n\tBOGUS\r\n" + blink);
    const std::string fault = (project / "blink.asm").string() + ":2:13: warning: undefined opcode [20]";
    for (int attempt = 0; attempt < 2; ++attempt) {
      RunResult failed = runBuild();
      EXPECT_NE(failed.exitStatus, 0) << attempt;
      EXPECT_NE((failed.output + failed.errors).find(fault), std::string::npos)
          << attempt << failed.output << failed.errors;
    }
  }
}

}  // namespace
