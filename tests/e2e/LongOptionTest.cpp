// The long options beside the switches: help and version, unknown options, quiet runs,
// failing builds, the editor diagnostic formats, and the Makefile example that uses them.
#include <cstring>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/HostProcess.h"
#include "tests/e2e/ProgramRunner.h"

namespace fs = std::filesystem;

namespace {

using Scratch = ScratchFolder;

std::string NameOf(const std::string& program) { return fs::path(program).stem().string(); }

// A pass-one diagnostic, a pass-two one and one at column 0 of each pass, on lines that lone
// LF line ends would merge with the line before them.
std::string FaultySource(const std::string& lineEnd) {
  std::string text;
  for (const char* line : {"\tNOP", "", "\tFOO", "", "", "\tJP NOWHERE", "", "", "",
                           "\t.DB 300", "\t.DB LATER", "\t.ORG 400H", "LATER:\tNOP"}) {
    text += line + lineEnd;
  }
  return text;
}

// Both programs know NOP, JP and the data directives.
// GNU columns are screen columns, with a tab to the next tab stop of 8; Visual Studio's count
// a tab as one.
const char* const kGnuLines =
    "TEST.ASM:3:11: warning: undefined opcode [20]\n"
    "TEST.ASM:10: warning: expression must be in range -128 to 255 [36]\n"
    "TEST.ASM:6:12: warning: undefined symbol on second pass [40]\n"
    "TEST.ASM:11: warning: expression must be in range -128 to 255 [36]\n";
const char* const kVcLines =
    "TEST.ASM(3,4): warning 20: undefined opcode\n"
    "TEST.ASM(10): warning 36: expression must be in range -128 to 255\n"
    "TEST.ASM(6,5): warning 40: undefined symbol on second pass\n"
    "TEST.ASM(11): warning 36: expression must be in range -128 to 255\n";

TEST(HelpAndVersion, AnswerAtOnceWithoutPromptingOrAssembling) {
  for (const std::string& program : kEachProgram) {
    const std::string name = NameOf(program);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"TEST", "--help", "+D"}, {"--version", "--help"}}) {
      Scratch scratch;
      scratch.Write("TEST.ASM", "\tNOP\n");
      RunResult run = RunProgram(program, args, scratch.dir);
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(run.errors, "");
      EXPECT_EQ(run.output.rfind("Usage: " + name + " [long options] [switches] filename", 0), 0u)
          << run.output;
      for (const char* part : {"+-Hdd", "+-Pdev:", "--quiet", "--fail-on-errors",
                               "--diagnostic-format=gnu", "--diagnostic-format=vc", "NAME.LST",
                               "NAME.OBJ", "NAME.sym", "Exit status", "  2  "}) {
        EXPECT_NE(run.output.find(part), std::string::npos) << part;
      }
      std::string last = "\nFull manual: man " + name +
                         ", and docs/manual.md; the diagnostics one by one:\n"
                         "docs/diagnostics.md (both installed in share/doc/cross8).\n";
      ASSERT_GE(run.output.size(), last.size());
      EXPECT_EQ(run.output.substr(run.output.size() - last.size()), last);
      EXPECT_EQ(run.output.find("source file name"), std::string::npos);
      // A terminal of 80 columns shows every line whole.
      for (size_t start = 0, end; start < run.output.size(); start = end + 1) {
        end = run.output.find('\n', start);
        EXPECT_LE(end - start, 80u) << run.output.substr(start, end - start);
      }
      EXPECT_FALSE(scratch.Has("TEST.OBJ"));
      EXPECT_FALSE(scratch.Has("TEST.sym"));
    }
    Scratch scratch;
    RunResult version = RunProgram(program, {"--version"}, scratch.dir);
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.output, name + " " + CROSS8_VERSION +
                                  "\nCopyright (c) the cross8 authors. MIT License: free "
                                  "software, no warranty.\n");
    EXPECT_EQ(version.errors, "");
  }
}

TEST(UnknownLongOption, IsNamedOnStandardErrorAndEndsWithStatusTwo) {
  for (const std::string& program : kEachProgram) {
    const std::string name = NameOf(program);
    for (const auto& [args, named] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--frobnicate"}, "--frobnicate"},
             {{"TEST", "--diagnostic-format=xml"}, "--diagnostic-format=xml"},
             {{"--quiet=yes", "TEST", "--help"}, "--quiet=yes"},
             {{"--", "TEST"}, "--"},
             {{"--diagnostic-format", "xml", "TEST"}, "--diagnostic-format xml"}}) {
      Scratch scratch;
      scratch.Write("TEST.ASM", "\tNOP\n");
      RunResult run = RunProgram(program, args, scratch.dir);
      EXPECT_EQ(run.exitStatus, 2) << named;
      EXPECT_EQ(run.output, "") << named;
      EXPECT_EQ(run.errors, name + ": unknown option " + named + " (" + name +
                                " --help lists the options)\n");
      EXPECT_FALSE(scratch.Has("TEST.OBJ"));
    }
  }
}

// A name within two edits of exactly one option, or the beginning of only one option's name,
// gets that option suggested, its value kept.
TEST(UnknownLongOption, ACloseNameGetsTheOptionSuggested) {
  for (const std::string& program : kEachProgram) {
    const std::string name = NameOf(program);
    for (const auto& [given, suggestion] : std::vector<std::pair<std::string, std::string>>{
             {"--undocumneted", ", did you mean --undocumented?"},
             {"--quite", ", did you mean --quiet?"},
             {"--diagnostic-formt=gnu", ", did you mean --diagnostic-format=gnu?"},
             {"--fil=0", ", did you mean --fill=0?"},
             // The beginning of one option's name, however far from it.
             {"--include=lib", ", did you mean --include-dir=lib?"},
             {"--bin", ", did you mean --binary?"},
             {"--diag", ", did you mean --diagnostic-format?"},
             // The beginning of several: none suggested, unless one is close.
             {"--image=8K", ""},
             {"--dep", ", did you mean --deps?"},
             {"--frobnicate", ""}}) {
      Scratch scratch;
      RunResult run = RunProgram(program, {given, "TEST"}, scratch.dir);
      EXPECT_EQ(run.exitStatus, 2) << given;
      EXPECT_EQ(run.errors, name + ": unknown option " + given + suggestion + " (" + name +
                                " --help lists the options)\n");
    }
  }
}

// Long options are taken out wherever they stand; the rest is joined as before, so TE and ST
// still make the name TEST, and +D after them still applies.
TEST(LongOptionPlacement, BeforeBetweenAndAfterTheSwitches) {
  for (const std::vector<std::string>& args : {
           std::vector<std::string>{"--quiet", "--fail-on-errors", "--diagnostic-format=gnu",
                                    "TEST", "+D"},
           {"TE", "--quiet", "ST", "--diagnostic-format=gnu", "+D", "--fail-on-errors"},
           {"TEST", "+D", "--diagnostic-format=vc", "--quiet", "--fail-on-errors",
            "--diagnostic-format=gnu"},
       }) {
    for (const std::string& program : kEachProgram) {
      Scratch scratch;
      scratch.Write("TEST.ASM", FaultySource("\r\n"));
      RunResult run = RunProgram(program, args, scratch.dir);
      EXPECT_EQ(run.exitStatus, 1) << program << " " << args[1];
      EXPECT_EQ(run.output, "") << program << " " << args[1];
      EXPECT_EQ(run.errors, kGnuLines) << program << " " << args[1];
      EXPECT_TRUE(scratch.Has("TEST.sym")) << program << " " << args[1];
    }
  }
}

// Typed at the prompt, a long option is switch text like any other.
TEST(LongOptionPlacement, APromptAnswerIsScannedAsBefore) {
  Scratch scratch;
  scratch.Write("TEST.ASM", "\tNOP\n");
  std::string input = "TEST --quiet\nTEST\n";
  RunResult run = RunProgram(kCrossZ80, {"--quiet"}, scratch.dir, &input);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output,
            "Usage [+-A +-Hdd +-L +-Md +-O +-Pdev: +-S +-Tdev: +-Wdd filename]\n"
            "source file name [.ASM assumed]: \n"
            "invalid switch option\n"
            "Usage [+-A +-Hdd +-L +-Md +-O +-Pdev: +-S +-Tdev: +-Wdd filename]\n"
            "source file name [.ASM assumed]: \n");
}

struct Outputs {
  RunResult run;
  std::string object, listing;
};

Outputs Assemble(const std::string& program, const std::string& source,
                 const std::vector<std::string>& args) {
  Scratch scratch;
  scratch.Write("TEST.ASM", source);
  Outputs outputs;
  outputs.run = RunProgram(program, args, scratch.dir);
  outputs.object = scratch.Read("TEST.OBJ");
  outputs.listing = scratch.Read("TEST.LST");
  return outputs;
}

TEST(QuietAndFailing, ChangeOnlyTheConsoleAndTheStatus) {
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    const std::string source = FaultySource("\r\n");
    Outputs plain = Assemble(program, source, {"TEST"});
    ASSERT_EQ(plain.run.exitStatus, 0);
    const std::string diagnostics =
        " ***** undefined opcode in line      3,column=  4\n"
        " ***** expression must be in range -128 to 255 in line     10,column=  0\n"
        "undefined symbol on second pass on line:000006 column:5\n"
        "expression must be in range -128 to 255 on line:000011 column:0\n";

    Outputs quiet = Assemble(program, source, {"TEST", "--quiet"});
    EXPECT_EQ(quiet.run.exitStatus, 0);
    EXPECT_EQ(quiet.run.output, diagnostics);
    EXPECT_EQ(quiet.run.errors, "");

    Outputs failing = Assemble(program, source, {"--fail-on-errors", "TEST"});
    EXPECT_EQ(failing.run.exitStatus, 1);
    EXPECT_EQ(failing.run.output, plain.run.output);
    EXPECT_NE(plain.run.output.find("     4 Errors detected\n"), std::string::npos);

    for (const Outputs* run : {&quiet, &failing}) {
      EXPECT_EQ(run->object, plain.object);
      EXPECT_EQ(run->listing, plain.listing);
    }
    Outputs clean = Assemble(program, "\tNOP\n", {"--fail-on-errors", "--quiet", "TEST"});
    EXPECT_EQ(clean.run.exitStatus, 0);
    EXPECT_EQ(clean.run.output, "");
    EXPECT_NE(clean.object, "(missing)");
  }
}

// The editor's line numbers, whatever the line ends: lone LF (where the assembler's own count
// merges an empty line with the line before), CR LF and lone CR.
TEST(EditorDiagnostics, NameTheFileTheEditorLineAndTheCaretColumn) {
  for (const std::string& program : kEachProgram) {
    for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
      for (const auto& [format, expected] : {std::pair<std::string, std::string>{"gnu", kGnuLines},
                                             {"vc", kVcLines}}) {
        SCOPED_TRACE(program + " " + format + " " + std::to_string(lineEnd[0]));
        const std::string source = FaultySource(lineEnd);
        Outputs plain = Assemble(program, source, {"TEST"});
        Outputs editor = Assemble(program, source, {"TEST", "--diagnostic-format=" + format});
        EXPECT_EQ(editor.run.exitStatus, 0);
        EXPECT_EQ(editor.run.errors, expected);
        // The console keeps everything but the diagnostic lines; the files are unchanged.
        std::string console = plain.run.output;
        for (const std::string& line : SplitLines(console, "\n")) {
          if (line.find(" ***** ") == 0 || line.find(" on line:") != std::string::npos) {
            console.erase(console.find(line + "\n"), line.size() + 1);
          }
        }
        EXPECT_EQ(editor.run.output, console);
        EXPECT_EQ(editor.listing, plain.listing);
        EXPECT_EQ(editor.object, plain.object);
      }
    }
  }
}

// The same through a source of many reader blocks, whose boundaries fall anywhere in a line
// or between the two bytes of a CR LF: every fault keeps its editor line, in both passes.
TEST(EditorDiagnostics, LineNumbersHoldAcrossTheReadersBlocks) {
  for (const char* lineEnd : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(static_cast<int>(lineEnd[0]) + static_cast<int>(std::strlen(lineEnd)));
    std::string source, passOne, passTwo;
    for (int line = 1; line <= 5000; ++line) {
      if (line % 97 == 5) {
        source += "\tFOO ;" + std::string(line % 13, '=');
        passOne += "TEST.ASM(" + std::to_string(line) + ",4): warning 20: undefined opcode\n";
      } else if (line % 89 == 7) {
        source += "\tJP NOWHERE";
        passTwo += "TEST.ASM(" + std::to_string(line) + ",5): warning 40: undefined symbol on second pass\n";
      } else {
        source += "\tNOP ;" + std::string(line % 37, 'x');
      }
      source += lineEnd;
    }
    Outputs run = Assemble(kCrossZ80, source, {"TEST", "-L", "--diagnostic-format=vc"});
    EXPECT_EQ(run.run.exitStatus, 0);
    EXPECT_EQ(run.run.errors, passOne + passTwo);
  }
}

TEST(EditorDiagnostics, FileIsThePathAsOpenedWithTheExtensionFound) {
  Scratch scratch;
  fs::create_directory(scratch.dir / "Src");
  scratch.Write("Src/demo.asm", "\tNOP\n\n\tFOO\n");
  RunResult run = RunProgram(kCross85, {"src\\DEMO", "--diagnostic-format=gnu"}, scratch.dir);
  EXPECT_EQ(run.exitStatus, 0);
  // Each part as the folder holds it, on both hosts; the separator is the host's.
  const std::string file = Host().caseSensitiveNames ? "Src/demo.asm" : "Src\\demo.asm";
  EXPECT_EQ(run.errors, file + ":3:11: warning: undefined opcode [20]\n");
}

// The listing's caret wraps on lines longer than 255 characters; the editor column does not.
TEST(EditorDiagnostics, ColumnsOfLongLinesDoNotWrap) {
  std::string source = "\tNOP\n" + std::string(300, ' ') + "FOO\n\tNOP ;" + std::string(600, '-') +
                       "\n" + std::string(520, ' ') + "\t.TITLE 5\n";
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    Outputs run = Assemble(program, source, {"TEST", "--diagnostic-format=gnu"});
    EXPECT_EQ(run.run.errors,
              "TEST.ASM:2:303: warning: undefined opcode [20]\n"
              "TEST.ASM:4:536: warning: improper element in expression [17]\n");
    Outputs plain = Assemble(program, source, {"TEST"});
    EXPECT_NE(plain.run.output.find("undefined opcode in line      2,column= 47"),
              std::string::npos) << plain.run.output;
  }
}

// Pass two takes its columns from the expression list, whose entries keep only 8 bits of
// them; the full columns of long lines must survive the list spilling to its file, with
// expressions of every length moved to the next block and constant ones dropped in between. Lines of about
// 300 characters also cross the reader's blocks, and the blank lines between them (merged
// with the line before by the assembler) keep the editor's line count honest.
TEST(EditorDiagnostics, PassTwoColumnsOfLongLinesDoNotWrapWhenTheListSpills) {
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    std::string source, passOne, passTwo;
    int editorLine = 0;
    // The leading tab moves the screen column from 2 to 9.
    auto place = [](int line, size_t index, int code, const char* text) {
      return "TEST.ASM:" + std::to_string(line) + ":" + std::to_string(index + 1 + 7) +
             ": warning: " + text + " [" + std::to_string(code) + "]\n";
    };
    for (int i = 0; i < 700; ++i) {
      const std::string line = "\t.DW " + std::string(250 + i % 11, ' ') + "3/0," +
                               std::string(1 + i % 3, ' ') + (i % 5 ? "" : "-") + "NOWHERE" +
                               (i % 2 ? "+1" : "") +
                               ", 1/UNDEF" + std::to_string(i % 4);
      source += line + "\n";
      ++editorLine;
      passOne += place(editorLine, line.find("3/0") + 1, 13, "division by 0--1 substituted");
      passTwo += place(editorLine, line.find("NOWHERE"), 40, "undefined symbol on second pass");
      passTwo += place(editorLine, line.find("UNDEF"), 40, "undefined symbol on second pass");
      passTwo += place(editorLine, line.find("1/U") + 1, 13, "division by 0--1 substituted");
      if (i % 3 == 0) {
        source += "\n";
        ++editorLine;
      }
    }
    Outputs run = Assemble(program, source, {"TEST", "-L", "--diagnostic-format=gnu"});
    EXPECT_EQ(run.run.exitStatus, 0);
    EXPECT_EQ(run.run.errors, passOne + passTwo);
    EXPECT_EQ(CountMatches(run.run.output, "Errors"), 1);
  }
}

TEST(EditorDiagnostics, CommandLineFaultsStayOnTheConsole) {
  for (const std::string& program : kEachProgram) {
    Scratch scratch;
    scratch.Write("TEST.ASM", "\t.COMMAND +Q\n");
    std::string input = "TEST\n";
    RunResult run = RunProgram(program, {"TEST", "+Q", "--diagnostic-format=gnu", "--quiet"},
                               scratch.dir, &input);
    EXPECT_EQ(run.exitStatus, 0) << program;
    EXPECT_EQ(run.output.find("invalid switch option\nUsage ["), 0u) << run.output;
    EXPECT_EQ(run.errors, "TEST.ASM:1:19: error: invalid switch option [43]\n") << program;
  }
}

// Directly after the directive name, a ';' is the one separating character like any other.
TEST(CommandDirective, SemicolonAfterTheNameIsSkippedLikeABlank) {
  for (const std::string& program : kEachProgram) {
    struct Case {
      std::string source;
      bool symbolFile;
      int diagnostics;
    };
    for (const Case& c : {Case{"\t.COMMAND;+D\n\tNOP\n", true, 0},
                          Case{"\t.COMMAND +D\n\tNOP\n", true, 0},
                          Case{"\t.COMMAND ;+D\n\tNOP\n", false, 0},
                          // A line end right after the name is kept: the next line is a
                          // statement of its own.
                          Case{"\t.COMMAND\n\t+D\n\tNOP\n", false, 1},
                          // So is the end of the source, as a character or as the file's end.
                          Case{"\tNOP\n\t.COMMAND\x1a+D\n", false, 0},
                          Case{"\tNOP\n\t.COMMAND", false, 0}}) {
      Scratch scratch;
      scratch.Write("TEST.ASM", c.source);
      RunResult run = RunProgram(program, {"TEST"}, scratch.dir);
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(scratch.Has("TEST.sym"), c.symbolFile) << c.source;
      EXPECT_EQ(ErrorsDetected(run.output), c.diagnostics) << c.source << run.output;
      EXPECT_EQ(CountMatches(run.output, "lines assembled"), 1) << c.source;
    }
  }
}

// 256 diagnostics a line, out-of-range bytes found in pass one.
std::string SourceWithDiagnostics(int lines) {
  std::string items = "300";
  for (int i = 1; i < 256; ++i) items += ",300";
  std::string text;
  for (int i = 0; i < lines; ++i) text += "\t.DB " + items + "\r\n";
  return text;
}

TEST(Summary, CountsDiagnosticsWithoutWrapping) {
  for (const auto& [lines, shown] :
       std::vector<std::pair<int, std::string>>{{128, " 32768"}, {777, "198912"}}) {
    Outputs run = Assemble(kCross85, SourceWithDiagnostics(lines),
                           {"TEST", "-L", "--diagnostic-format=gnu", "--fail-on-errors"});
    EXPECT_EQ(run.run.exitStatus, 1);
    EXPECT_EQ(CountMatches(run.run.errors, "\n"), lines * 256);
    EXPECT_NE(run.run.output.find("\n" + shown + " Errors detected\n"), std::string::npos)
        << run.run.output;
  }
}

TEST(MakefileExample, BuildsBothExamplesAndFailsOnAFaultySource) {
  std::string make = FindOnPath("make");
  if (make.empty()) GTEST_SKIP() << "make is not on the PATH";
  Scratch scratch;
  fs::path examples = fs::path(TEST_SOURCE_DIR) / ".." / "examples";
  for (const char* name : {"Makefile", "blink.asm", "blink85.asm"}) {
    fs::copy_file(examples / name, scratch.dir / name);
  }
  const std::vector<std::string> programs = {"CROSSZ80=" + kCrossZ80, "CROSS85=" + kCross85};
  std::vector<std::string> args = programs;
  args.insert(args.begin(), "--no-print-directory");
  RunResult run = RunProgram(make, args, scratch.dir);
  EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_EQ(run.errors, "");
  for (const char* file : {"BLINK.OBJ", "BLINK.LST", "BLINK85.OBJ", "BLINK85.LST"}) {
    EXPECT_TRUE(scratch.Has(file)) << file;
  }
  EXPECT_TRUE(EndsWithEndRecord(scratch.Read("BLINK.OBJ")));
  EXPECT_TRUE(EndsWithEndRecord(scratch.Read("BLINK85.OBJ")));

  // A fault makes the build fail, names its place, and leaves no object to be taken as built.
  std::string source = scratch.Read("blink85.asm");
  scratch.Write("blink85.asm", "\r\n\tBOGUS\r\n" + source);
  fs::last_write_time(scratch.dir / "blink85.asm",
                      fs::last_write_time(scratch.dir / "BLINK85.OBJ") + std::chrono::seconds(2));
  run = RunProgram(make, args, scratch.dir);
  EXPECT_NE(run.exitStatus, 0);
  EXPECT_NE(run.errors.find("blink85.asm:2:13: warning: undefined opcode [20]\n"),
            std::string::npos)
      << run.errors;
  EXPECT_FALSE(scratch.Has("BLINK85.OBJ"));
}

}  // namespace
