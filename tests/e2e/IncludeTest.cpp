// Projects of many files: .INCLUDE and .INCBIN, the folders searched, the faults each can
// meet, where the diagnostic forms place a fault in an included file, the dependency file of
// --deps, and GNU make, vim and Emacs reading what the programs write.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/HostProcess.h"
#include "tests/e2e/ProgramRunner.h"

namespace fs = std::filesystem;

namespace {

// A project of files in a scratch folder, sources written with the line end given.
struct Project {
  ScratchFolder scratch;
  std::string lineEnd = "\r\n";
  void Source(const std::string& name, const std::vector<std::string>& lines,
              bool lastLineEnd = true) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
      text += lines[i];
      if (i + 1 < lines.size() || lastLineEnd) text += lineEnd;
    }
    Data(name, text);
  }
  void Data(const std::string& name, const std::string& bytes) {
    fs::create_directories((scratch.dir / name).parent_path());
    WriteFileText(scratch.dir / name, bytes);
  }
  RunResult Run(const std::string& program, std::vector<std::string> args) const {
    return RunProgram(program, args, scratch.dir);
  }
  std::string Read(const std::string& name) const { return scratch.Read(name); }
};

// The source named "main" on the command line, as the editor forms name it on both hosts: as
// its folder holds it.
std::string MainSource() { return "main.asm"; }

// The lines a listing gives the source text of, and the marks around each included file.
std::vector<std::string> ListedTexts(const std::string& listing) {
  std::vector<std::string> texts;
  for (std::string line : SplitLines(listing, "\n")) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 29 && line[0] != ' ') texts.push_back(line.substr(29));
    if (line.rfind(std::string(29, ' ') + "; ", 0) == 0) texts.push_back(line.substr(29));
  }
  return texts;
}

// Nested includes in sub-folders, each path relative to its including file, and the same lines
// pasted into one file: the same object and symbol file, whichever line ends the files use.
TEST(Include, NestedFilesAssembleAsTheSameLinesInOneFile) {
  for (const std::string& program : kEachProgram) {
    for (const std::string lineEnd : {"\r\n", "\n"}) {
      SCOPED_TRACE(program + (lineEnd == "\n" ? " LF" : " CR LF"));
      Project project;
      project.lineEnd = lineEnd;
      project.Source("main.asm", {"START:\tNOP", "\t.INCLUDE \"inc/equates.asm\"",
                                  "\t.DW\tPORT, LATE", "\t.INCLUDE \"inc/more/data.asm\"",
                                  "LATE:\t.DB\tMASK"});
      project.Source("inc/equates.asm", {"\t.EQU\tPORT, 10H", "\t.INCLUDE \"more/mask.asm\""});
      // The last line of an included file needs no line end.
      project.Source("inc/more/mask.asm", {"\t.EQU\tMASK, 0FH", "MASKED:\t.DB\tMASK"}, false);
      project.Source("inc/more/data.asm", {"TABLE:\t.DB\t1, 2, 3"});
      project.Source("ONE.ASM", {"START:\tNOP", "\t.EQU\tPORT, 10H", "\t.EQU\tMASK, 0FH",
                                 "MASKED:\t.DB\tMASK", "\t.DW\tPORT, LATE", "TABLE:\t.DB\t1, 2, 3",
                                 "LATE:\t.DB\tMASK"});
      RunResult run = project.Run(program, {"main", "+D", "--quiet"});
      EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
      EXPECT_EQ(run.output, "");
      RunResult one = project.Run(program, {"ONE", "+D", "--quiet"});
      EXPECT_EQ(one.exitStatus, 0);
      EXPECT_EQ(project.Read("MAIN.OBJ"), project.Read("ONE.OBJ"));
      EXPECT_EQ(project.Read("MAIN.sym"), project.Read("ONE.sym"));
      EXPECT_NE(project.Read("MAIN.sym").find("MASKED"), std::string::npos);
      EXPECT_EQ(ListedTexts(project.Read("MAIN.LST")),
                (std::vector<std::string>{
                    "START:\tNOP", "\t.INCLUDE \"inc/equates.asm\"",
                    "; file inc/equates.asm", "\t.EQU\tPORT, 10H",
                    "\t.INCLUDE \"more/mask.asm\"", "; file inc/more/mask.asm",
                    "\t.EQU\tMASK, 0FH", "MASKED:\t.DB\tMASK",
                    "; end of file inc/more/mask.asm", "; end of file inc/equates.asm",
                    "\t.DW\tPORT, LATE", "\t.INCLUDE \"inc/more/data.asm\"",
                    "; file inc/more/data.asm", "TABLE:\t.DB\t1, 2, 3",
                    "; end of file inc/more/data.asm", "LATE:\t.DB\tMASK"}));
    }
  }
}

// Beside the including file first, then each --include-dir in the order given; an absolute
// path as it stands; any byte but the quote in a name.
TEST(Include, FilesAreFoundBesideTheIncluderThenInTheFoldersInOrder) {
  Project project;
  project.Source("src/main.asm", {"\t.INCLUDE \"a.asm\"", "\t.INCLUDE \"b.asm\"",
                                  "\t.INCLUDE \"c.asm\""});
  project.Source("src/a.asm", {"\t.DB 1"});
  project.Source("first/a.asm", {"\t.DB 2"});
  project.Source("first/b.asm", {"\t.DB 3"});
  project.Source("second/b.asm", {"\t.DB 4"});
  project.Source("second/c.asm", {"\t.DB 5"});
  const std::string absolute = (project.scratch.dir / "my files" / "x y.asm").string();
  project.Source("my files/x y.asm", {"\t.DB 6"});
  project.Source("abs.asm", {"\t.INCLUDE \"" + absolute + "\"", "\t.INCLUDE \"my files/x y.asm\""});
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    RunResult run = project.Run(program, {"--source=src/main.asm", "--include-dir=first",
                                          "--include-dir", "second", "--quiet", "-L"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(IntelDataHex(project.Read("MAIN.OBJ")), "010305");
    run = project.Run(program, {"--source=src/main.asm", "--include-dir=second",
                                "--include-dir=first", "--quiet", "-L"});
    EXPECT_EQ(IntelDataHex(project.Read("MAIN.OBJ")), "010405");
    run = project.Run(program, {"abs", "--quiet", "-L"});
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(IntelDataHex(project.Read("ABS.OBJ")), "0606");
  }
}

// A backslash separates folders on Windows and is part of a name on Linux; names match as the
// host matches them.
TEST(Include, BackslashesAndCaseAreTheHosts) {
  Project project;
  project.Source("main.asm", {"\t.INCLUDE \"sub\\part.asm\"", "\t.INCLUDE \"SUB/PART.ASM\""});
  project.Source("sub/part.asm", {"\t.DB 1"});
  if (!Host().caseSensitiveNames) {
    RunResult run = project.Run(kCrossZ80, {"main", "--quiet", "-L"});
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(IntelDataHex(project.Read("MAIN.OBJ")), "0101");
    return;
  }
  project.Source("sub\\part.asm", {"\t.DB 2"});
  RunResult run = project.Run(kCrossZ80, {"main", "--quiet", "-L"});
  EXPECT_EQ(run.output, " ***** file not found: \"SUB/PART.ASM\" in line      3,column= 11\n");
  EXPECT_EQ(IntelDataHex(project.Read("MAIN.OBJ")), "02");
}

// Each fault is a numbered diagnostic on the directive's line, and the run goes on to the
// lines after it; --fail-on-errors counts them as any other.
TEST(Include, FaultsAreDiagnosticsAndTheRunGoesOn) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string console;
  };
  const std::vector<Case> cases = {
      {"missing", {"\t.INCLUDE \"no such file.asm\""},
       " ***** file not found: \"no such file.asm\" in line      1,column= 11\n"},
      {"a folder", {"\t.INCLUDE \"sub\""},
       " ***** cannot read file: \"sub\" in line      1,column= 11\n"},
      {"no quotes", {"\t.INCLUDE part.asm"},
       " ***** file name in double quotes expected in line      1,column= 11\n"},
      {"no closing quote", {"\t.INCLUDE \"part.asm"},
       " ***** file name in double quotes expected in line      1,column= 11\n"},
      {"itself", {"\t.INCLUDE \"cycle.asm\""},
       " ***** file is already being included: \"cycle.asm\" in line      3,column= 11\n"},
      {"left over", {"\t.INCLUDE \"sub/part.asm\" 5"},
       " ***** unnecessary expressions in line      1,column= 26\n"},
  };
  for (const std::string& program : kEachProgram) {
    for (const Case& c : cases) {
      SCOPED_TRACE(program + " " + c.what);
      Project project;
      std::vector<std::string> lines = c.lines;
      lines.push_back("\t.DB 7");
      project.Source("main.asm", lines);
      project.Source("cycle.asm", {"\t.DB 1", "\t.INCLUDE \"cycle.asm\""});
      project.Source("sub/part.asm", {"\t.DB 1"});
      RunResult run = project.Run(program, {"main", "--quiet", "--fail-on-errors"});
      EXPECT_EQ(run.exitStatus, 1);
      EXPECT_EQ(run.output, c.console);
      EXPECT_EQ(IntelDataHex(project.Read("MAIN.OBJ")).substr(0, 2),
                std::string(c.what) == "itself" || std::string(c.what) == "left over" ? "01" : "07");
    }
  }
}

// 32 files may be open below the source; the 33rd level is refused and nothing loops.
TEST(Include, NestingStopsAtThirtyTwoFiles) {
  Project project;
  project.Source("main.asm", {"\t.INCLUDE \"f1.asm\""});
  for (int i = 1; i <= 33; ++i) {
    project.Source("f" + std::to_string(i) + ".asm",
                   {"\t.DB " + std::to_string(i), "\t.INCLUDE \"f" + std::to_string(i + 1) + ".asm\""});
  }
  RunResult run = project.Run(kCross85, {"main", "--quiet", "--diagnostic-format=gnu"});
  EXPECT_EQ(run.exitStatus, 0);
  const std::vector<std::string> lines = SplitLines(run.errors, "\n");
  ASSERT_EQ(lines.size(), 33u) << run.errors;
  EXPECT_EQ(lines[0], "In file included from f31.asm:2,");
  EXPECT_EQ(lines[1], "                 from f30.asm:2,");
  EXPECT_EQ(lines[31], "                 from " + MainSource() + ":1:");
  EXPECT_EQ(lines[32], "f32.asm:2:18: error: includes nested deeper than 32 files [60]");
  EXPECT_EQ(ParseIntelHex(project.Read("MAIN.OBJ")).bytes.size(), 32u);
}

// .END in an included file ends the assembly; a Ctrl-Z ends only the file it stands in.
TEST(Include, EndEndsTheAssemblyAndCtrlZOnlyItsFile) {
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    Project project;
    project.Source("main.asm", {"\t.DB 1", "\t.INCLUDE \"z.asm\"", "\t.DB 2",
                                "\t.INCLUDE \"end.asm\"", "\t.DB 3"});
    project.Source("z.asm", {"\t.DB 10H", "\x1A\t.DB 11H"});
    project.Source("end.asm", {"\t.DB 20H", "\t.END", "\t.DB 21H"});
    RunResult run = project.Run(program, {"main", "--quiet"});
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(IntelDataHex(project.Read("MAIN.OBJ")), "01100220");
    const std::vector<std::string> texts = ListedTexts(project.Read("MAIN.LST"));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "\t.END");
  }
}

// A fault in an included file: the console and the listing count every line assembled; the
// editor forms name the file, its own line and column, and GNU's names the includes above.
TEST(Include, AFaultIsPlacedInItsOwnFileInEveryForm) {
  Project project;
  project.lineEnd = "\n";
  project.Source("main.asm", {"\tNOP", "", "\t.INCLUDE \"lib/outer.asm\"", "\tNOP"});
  project.Source("lib/outer.asm", {"\tNOP", "\t.INCLUDE \"inner.asm\""});
  project.Source("lib/inner.asm", {"\tNOP", "\tNOP\tFOO", "\t.DW\tNOWHERE"});
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    RunResult run = project.Run(program, {"main", "--quiet"});
    EXPECT_EQ(run.output,
              " ***** unnecessary expressions in line      6,column=  8\n"
              "undefined symbol on second pass on line:000007 column:6\n");
    run = project.Run(program, {"main", "--quiet", "--diagnostic-format=gnu"});
    EXPECT_EQ(run.errors,
              "In file included from lib/outer.asm:2,\n"
              "                 from " + MainSource() + ":3:\n"
              "lib/inner.asm:2:19: warning: unnecessary expressions [7]\n"
              "In file included from lib/outer.asm:2,\n"
              "                 from " + MainSource() + ":3:\n"
              "lib/inner.asm:3:17: warning: undefined symbol on second pass [40]\n");
    run = project.Run(program, {"main", "--quiet", "--diagnostic-format=vc"});
    EXPECT_EQ(run.errors,
              "lib/inner.asm(2,8): warning 7: unnecessary expressions\n"
              "lib/inner.asm(3,6): warning 40: undefined symbol on second pass\n");
  }
}

// A block of .IF ends with the file that opened it: one left open in an included file is a
// fault there, and the including file's own blocks go on; an .INCLUDE in a branch not taken
// is not opened, so a missing file there is no fault. The editor forms name the file and line
// of the .IF.
TEST(Include, ConditionalBlocksEndWithTheirFile) {
  Project project;
  project.Source("main.asm", {"\t.IF 1", "\t.INCLUDE \"open.asm\"", "\t.IF 0",
                              "\t.INCLUDE \"missing.asm\"", "\t.ENDIF", "\tNOP", "\t.ENDIF"});
  project.Source("open.asm", {"\t.IF 0", "\tDB\tBAD"});
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    RunResult run = project.Run(program, {"main", "--quiet", "--diagnostic-format=gnu"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.errors, "In file included from " + MainSource() + ":2:\n"
                          "open.asm:3: error: .IF without .ENDIF, opened in line open.asm:1 [65]\n");
    EXPECT_EQ(project.Read("MAIN.OBJ"), ":0100000000FF\r\n:00000001FF\r\n");
    run = project.Run(program, {"main", "--quiet"});
    EXPECT_EQ(run.output, " ***** .IF without .ENDIF, opened in line 3 in line      4,column=  0\n");
  }
}

// The lines of an included file cannot go on or close a block of the file that includes it,
// and a block it leaves open is a fault at its own end, not at the source's. The editor forms
// name each .IF by its own file and line; the console counts the lines of every file.
TEST(Include, AnIncludedFileCannotCloseTheIncludersBlock) {
  Project project;
  project.Source("main.asm", {"\t.IF 1", "\t.INCLUDE \"part.inc\"", "\tNOP", "\t.ENDIF"});
  project.Source("part.inc", {"\tNOP", "\t.IF 1", "\t.ENDIF", "\t.ELSE", "\t.ENDIF", "\t.IF 1"});
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    RunResult run = project.Run(program, {"main", "--quiet"});
    EXPECT_EQ(run.output,
              " ***** .ELSEIF, .ELSE or .ENDIF without .IF in line      6,column=  2\n"
              " ***** .ELSEIF, .ELSE or .ENDIF without .IF in line      7,column=  2\n"
              " ***** .IF without .ENDIF, opened in line 8 in line      8,column=  0\n");
    EXPECT_EQ(IntelDataHex(project.Read("MAIN.OBJ")), "0000");
    run = project.Run(program, {"main", "--quiet", "--diagnostic-format=gnu"});
    const std::string chain = "In file included from " + MainSource() + ":2:\n";
    EXPECT_EQ(run.errors, chain + "part.inc:4:9: error: .ELSEIF, .ELSE or .ENDIF without .IF [63]\n" +
                              chain + "part.inc:5:9: error: .ELSEIF, .ELSE or .ENDIF without .IF [63]\n" +
                              chain + "part.inc:7: error: .IF without .ENDIF, opened in line part.inc:6 [65]\n");
    run = project.Run(program, {"main", "--quiet", "--diagnostic-format=vc"});
    EXPECT_EQ(run.errors, "part.inc(4,2): error 63: .ELSEIF, .ELSE or .ENDIF without .IF\n"
                          "part.inc(5,2): error 63: .ELSEIF, .ELSE or .ENDIF without .IF\n"
                          "part.inc(7): error 65: .IF without .ENDIF, opened in line part.inc:6\n");
  }
}

// More files than a 16-bit index can number, each included once: every one is found and named
// by its own path, in the editor forms, in the dependency file and in the listing's marks, and
// a file already in the table is found again at once (no search through the table per file).
TEST(IncludeLimits, MoreFilesThanSixteenBitsCanNumber) {
  // The file table is the shared core's, the same on every host; under wine opening 65,600
  // files takes many minutes, so a host with drive letters leaves this to the others.
  if (Host().driveLetters) GTEST_SKIP() << "65,600 files are too slow to open on this host; the file table is checked on Linux";
  constexpr int kFiles = 65600;
  Project project;
  std::string main;
  main.reserve(kFiles * 28);
  fs::create_directories(project.scratch.dir / "f");
  char name[32];
  for (int i = 1; i <= kFiles; ++i) {
    std::snprintf(name, sizeof name, "f/%05d.inc", i);
    main += "\t.INCLUDE \"" + std::string(name) + "\"\n";
    WriteFileText(project.scratch.dir / name, i == kFiles ? "\tFOO\n" : "; " + std::to_string(i) + "\n");
  }
  main += "\t.INCLUDE \"f/00001.inc\"\n";
  project.Data("main.asm", main);
  // The file table is the shared core's: one program shows it.
  {
    RunResult run = project.Run(kCrossZ80, {"main", "--quiet", "--deps", "--diagnostic-format=gnu"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.errors, "In file included from " + MainSource() + ":65600:\n"
                          "f/65600.inc:1:11: warning: undefined opcode [20]\n");
    const std::vector<std::string> rule = SplitLines(project.Read("MAIN.D"));
    ASSERT_EQ(rule.size(), 2u + kFiles + 2u * kFiles) << "one prerequisite and one target each";
    EXPECT_EQ(rule[kFiles + 1], " f/65600.inc");
    const std::string listing = project.Read("MAIN.LST");
    EXPECT_NE(listing.find("; file f/65600.inc\r\n"), std::string::npos);
    EXPECT_NE(listing.find("; end of file f/65600.inc\r\n"), std::string::npos);
  }
}

// More noted diagnostics than a 16-bit number can count: each names its own file, on the
// console in pass one and in the listing.
TEST(IncludeLimits, EveryNotedDiagnosticNamesItsOwnFile) {
  constexpr int kMissing = 65540;
  Project project;
  std::string main;
  for (int i = 1; i <= kMissing; ++i) main += " .INCLUDE \"m" + std::to_string(i) + "\"\n";
  project.Data("main.asm", main);
  RunResult run = project.Run(kCrossZ80, {"main", "--quiet"});
  const std::vector<std::string> console = SplitLines(run.output, "\n");
  ASSERT_EQ(console.size(), static_cast<size_t>(kMissing));
  EXPECT_EQ(console[65534], " ***** file not found: \"m65535\" in line  65535,column= 11");
  EXPECT_EQ(console[65535], " ***** file not found: \"m65536\" in line  65536,column= 11");
  EXPECT_EQ(console.back(), " ***** file not found: \"m65540\" in line  65540,column= 11");
  const std::string listing = project.Read("MAIN.LST");
  for (const char* last : {"\"m65535\"", "\"m65536\"", "\"m65540\""}) {
    EXPECT_EQ(CountMatches(listing, std::string("file not found: ") + last + "\r\n"), 1) << last;
  }
}

// Macros defined in an included file and used in the main file and in another included file:
// the listing shows each expansion, a fault on an expanded line is shown at the use, in the
// use's file with its include chain, with a note at the body line in the defining file, and
// the debug map names the use and the body line. An .INCLUDE inside an expansion is a fault.
TEST(Include, MacrosDefinedInAnIncludedFileAreLocatedInBothFiles) {
  Project project;
  project.lineEnd = "\n";
  project.Source("main.asm", {"\tNOP", "\t.INCLUDE \"lib/macs.asm\"", "HERE:\tPAIR\t1, 2",
                              "\t.INCLUDE \"lib/use.asm\""});
  project.Source("lib/macs.asm", {"; a byte and an instruction", "\t.MACRO\tPAIR, X, Y",
                                  "\t.DB\tX", "\tNOP\tY", "\t.ENDM", "\t.MACRO\tBAD",
                                  "\t.INCLUDE \"main.asm\"", "\t.ENDM"});
  project.Source("lib/use.asm", {"\tPAIR\tNOWHERE, 3", "\tBAD"});
  const std::string main = MainSource();
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    RunResult run = project.Run(program, {"main", "--quiet", "-S", "--sld"});
    EXPECT_EQ(IntelDataHex(project.Read("MAIN.OBJ")), "0001000000");
    EXPECT_EQ(run.output,
              " ***** unnecessary expressions in line     13,column=  6\n"
              " ***** unnecessary expressions in line     17,column=  6\n"
              " ***** .INCLUDE inside a macro expansion in line     19,column=  9\n"
              "undefined symbol on second pass on line:000016 column:6\n");
    // The listing copies each line with its own line end.
    std::vector<std::string> listing = SplitLines(project.Read("MAIN.LST"), "\n");
    for (std::string& line : listing) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    for (const std::string line : {"000011 0001                  HERE:\tPAIR\t1, 2",
                                   "000012+0001 01               \t.DB\t1",
                                   "000013+0002 00               \tNOP\t2",
                                   "000015 0003                  \tPAIR\tNOWHERE, 3",
                                   "000016+0003 00               \t.DB\tNOWHERE",
                                   "000017+0004 00               \tNOP\t3",
                                   "000019+0005                  \t.INCLUDE \"main.asm\""}) {
      EXPECT_NE(std::find(listing.begin(), listing.end(), line), listing.end()) << line;
    }
    EXPECT_EQ(project.Read("MAIN.SLD"),
              "|SLD.data.version|1\n" + main +
                  "|1||0|-1|-1|Z|pages.size:65536,pages.count:32,slots.count:1,slots.adr:0\n" +
                  main + "|1:9||0|0|0|T|\n" + main + "|3:1||0|0|1|L|,HERE,\n" + main +
                  "|3:9|lib/macs.asm|4|0|2|T|\n"
                  "lib/use.asm|1:9|lib/macs.asm|4|0|4|T|\n");
    const std::string chain = "In file included from " + main + ":4:\n";
    run = project.Run(program, {"main", "--quiet", "--diagnostic-format=gnu"});
    EXPECT_EQ(run.errors, main + ":3:9: warning: unnecessary expressions [7]\n"
                          "lib/macs.asm:4: note: in the body of macro PAIR\n" +
                          chain + "lib/use.asm:1:9: warning: unnecessary expressions [7]\n"
                          "lib/macs.asm:4: note: in the body of macro PAIR\n" +
                          chain + "lib/use.asm:2:9: error: .INCLUDE inside a macro expansion [79]\n"
                          "lib/macs.asm:7: note: in the body of macro BAD\n" +
                          chain + "lib/use.asm:1:9: warning: undefined symbol on second pass [40]\n"
                          "lib/macs.asm:3: note: in the body of macro PAIR\n");
    run = project.Run(program, {"main", "--quiet", "--diagnostic-format=vc"});
    EXPECT_EQ(run.errors, main + "(3,7): warning 7: unnecessary expressions\n"
                          "lib/macs.asm(4): note: in the body of macro PAIR\n"
                          "lib/use.asm(1,2): warning 7: unnecessary expressions\n"
                          "lib/macs.asm(4): note: in the body of macro PAIR\n"
                          "lib/use.asm(2,2): error 79: .INCLUDE inside a macro expansion\n"
                          "lib/macs.asm(7): note: in the body of macro BAD\n"
                          "lib/use.asm(1,2): warning 40: undefined symbol on second pass\n"
                          "lib/macs.asm(3): note: in the body of macro PAIR\n");
  }
}

// A use on an included file's last line, without a line end, expands before the file ends;
// a body still open where its file ends is a fault there, and the including file goes on.
TEST(Include, MacroBodiesAndUsesAtTheEndOfAnIncludedFile) {
  Project project;
  project.lineEnd = "\n";
  project.Source("main.asm", {"\t.INCLUDE \"a.asm\"", "\tTWO", "\t.INCLUDE \"b.asm\"", "\t.DB 9"});
  project.Source("a.asm", {"\t.MACRO TWO", "\t.DB 1", "\t.DB 2", "\t.ENDM", "\tTWO"}, false);
  project.Source("b.asm", {"\t.MACRO OPEN", "\t.DB 5"});
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(program);
    RunResult run = project.Run(program, {"main", "--quiet", "--diagnostic-format=gnu"});
    EXPECT_EQ(run.errors, "In file included from " + MainSource() + ":3:\n"
                          "b.asm:3: error: macro body not ended by .ENDM [71]\n");
    EXPECT_EQ(IntelDataHex(project.Read("MAIN.OBJ")), "0102010209");
  }
}

// The bytes of a file, whole, from an offset, or a stretch of it, placed as .DB places them;
// a range outside the file places nothing.
TEST(Incbin, PlacesTheFilesBytesOrNothing) {
  struct Case {
    const char* operands;
    const char* data;      // the object's bytes, .DB 0 before and .DB 45H after
    const char* listed;    // the .INCBIN line's address and code fields
  };
  const std::string outside =
      " ***** offset or length outside the file: \"data/font.bin\" (10 bytes) in line      2,column= 10\n";
  const Case cases[] = {
      {"", "004142434445464748494A45", "0001 4142434445464748"},
      {", 3", "004445464748494A45", "0001 4445464748494A  "},
      {", 3, 2", "00444545", "0001 4445            "},
      {", 10", "0045", "0001                 "},
      {", 10, 0", "0045", "0001                 "},
      {", 11", "0045", nullptr},
      {", 4, 7", "0045", nullptr},
      {", -1", "0045", nullptr},
      {", 0, -1", "0045", nullptr},
  };
  for (const std::string& program : kEachProgram) {
    for (const Case& c : cases) {
      SCOPED_TRACE(program + " .INCBIN" + c.operands);
      Project project;
      project.Data("data/font.bin", std::string("ABCDEFGHIJ"));
      const std::string line = std::string("\t.INCBIN \"data/font.bin\"") + c.operands;
      project.Source("main.asm", {"\t.DB 0", line, "\t.DB 45H"});
      RunResult run = project.Run(program, {"main", "--quiet"});
      EXPECT_EQ(run.output, c.listed != nullptr ? "" : outside);
      EXPECT_EQ(IntelDataHex(project.Read("MAIN.OBJ")), c.data);
      if (c.listed != nullptr) {
        const std::string expected = std::string("000002 ") + c.listed + " " + line + "\r\n";
        EXPECT_NE(project.Read("MAIN.LST").find(expected), std::string::npos)
            << expected << project.Read("MAIN.LST");
      }
    }
  }
  // The operands must be known in pass one.
  Project project;
  project.Data("font.bin", "AB");
  project.Source("main.asm", {"\t.INCBIN \"font.bin\", LATER", "LATER:\t.DB 1"});
  RunResult run = project.Run(kCrossZ80, {"main", "--quiet"});
  EXPECT_EQ(run.output,
            " ***** opcode requires expression be evaluated on first pass in line      1,column= 28\n");
  EXPECT_EQ(IntelDataHex(project.Read("MAIN.OBJ")), "01");
}

}  // namespace

namespace {

// A project built by GNU make with the rule --deps writes: a change to an included file or to
// a data file makes make assemble again; a deleted include leaves make able to read the rule.
TEST(DepsOption, MakeRebuildsWhenAnIncludedFileChanges) {
  const std::string make = FindOnPath("make");
  if (make.empty()) GTEST_SKIP() << "GNU make is not on PATH";
  Project project;
  project.Source("main.asm", {"\t.INCLUDE \"inc/my equates.asm\"", "\t.INCBIN \"font.bin\"",
                              "\t.DB PORT"});
  project.Source("inc/my equates.asm", {"\t.EQU PORT, 10H"});
  project.Data("font.bin", "AB");
  project.Data("Makefile", "MAIN.OBJ: main.asm\n\t'" + kCrossZ80 +
                               "' --quiet --no-prompt --deps main\n-include MAIN.D\n");
  RunResult run = project.Run(kCrossZ80, {"main", "--quiet", "--deps", "+D", "--binary"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(project.Read("MAIN.D"),
            "MAIN.OBJ MAIN.sym MAIN.LST MAIN.BIN: \\\r\n main.asm \\\r\n inc/my\\ equates.asm \\\r\n"
            " font.bin\r\n\r\ninc/my\\ equates.asm:\r\n\r\nfont.bin:\r\n");
  run = project.Run(kCrossZ80, {"main", "--quiet", "--deps=out/rule.d", "-L"});
  EXPECT_EQ(run.exitStatus, 2) << "the folder out is missing";
  fs::create_directories(project.scratch.dir / "out");
  run = project.Run(kCrossZ80, {"main", "--quiet", "--deps=out/rule.d", "-L"});
  EXPECT_EQ(project.Read("out/rule.d").rfind("MAIN.OBJ: \\\r\n main.asm \\\r\n", 0), 0u);

  auto runMake = [&] { return RunProgram(make, {"-s"}, project.scratch.dir); };
  auto age = [&](const std::string& name) {
    fs::last_write_time(project.scratch.dir / name,
                        fs::last_write_time(project.scratch.dir / name) - std::chrono::hours(1));
  };
  for (const char* name : {"main.asm", "inc/my equates.asm", "font.bin"}) age(name);
  EXPECT_EQ(runMake().exitStatus, 0);
  fs::remove(project.scratch.dir / "MAIN.LST");
  EXPECT_EQ(runMake().exitStatus, 0);
  EXPECT_FALSE(project.scratch.Has("MAIN.LST")) << "make assembled a project that was up to date";
  for (const char* changed : {"inc/my equates.asm", "font.bin"}) {
    SCOPED_TRACE(changed);
    fs::remove(project.scratch.dir / "MAIN.LST");
    fs::last_write_time(project.scratch.dir / changed, fs::file_time_type::clock::now() +
                                                           std::chrono::seconds(2));
    EXPECT_EQ(runMake().exitStatus, 0);
    EXPECT_TRUE(project.scratch.Has("MAIN.LST")) << "make did not assemble again";
    age(changed);
    age("MAIN.OBJ");
    age("MAIN.OBJ");
  }
  // The include is gone from the disk and from the source: make still reads the old rule.
  fs::remove(project.scratch.dir / "inc/my equates.asm");
  project.Source("main.asm", {"\t.INCBIN \"font.bin\"", "\t.DB 10H"});
  run = runMake();
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(IntelDataHex(project.Read("MAIN.OBJ")), "414210");
}

// What vim's quickfix and Emacs's compilation mode make of a fault in an included file: the
// file, its line and the caret's screen column (a tab to the next stop of 8).

Project EditorProject() {
  Project project;
  project.Source("main.asm", {"\tNOP", "\t.INCLUDE \"inc/part.asm\""});
  project.Source("inc/part.asm", {"\tNOP", "\tNOP", "\tJP\tNOWHERE"});
  return project;
}

// The file, line and column the editor wrote down, whatever line ends it wrote them with.
std::string Landing(const Project& project) {
  std::string text = project.Read("where.txt");
  std::erase(text, '\r');
  return text;
}

TEST(EditorLanding, VimQuickfixOpensTheIncludedFileAtTheCaret) {
  const std::string vim = FindOnPath("vim");
  if (vim.empty()) GTEST_SKIP() << "vim is not on PATH";
  Project project = EditorProject();
  RunResult run = project.Run(kCrossZ80, {"main", "--quiet", "--diagnostic-format=gnu"});
  project.Data("errors.txt", run.errors);
  RunProgram(vim, {"-Nu", "NONE", "-i", "NONE", "-es",
                   "-c", "set errorformat^=%f:%l:%v:\\ %t%*[^:]:\\ %m\\ [%n],%f:%l:\\ %t%*[^:]:\\ %m\\ [%n]",
                   "-c", "cfile errors.txt",
                   "-c", "call writefile([expand('%'), line('.'), virtcol('.')], 'where.txt')",
                   "-c", "qa!"},
             project.scratch.dir);
  EXPECT_EQ(Landing(project), "inc/part.asm\n3\n17\n");
}

TEST(EditorLanding, EmacsNextErrorOpensTheIncludedFileAtTheCaret) {
  const std::string emacs = FindOnPath("emacs");
  if (emacs.empty()) GTEST_SKIP() << "Emacs is not on PATH";
  Project project = EditorProject();
  RunResult run = project.Run(kCrossZ80, {"main", "--quiet", "--diagnostic-format=gnu"});
  project.Data("errors.txt", run.errors);
  RunProgram(emacs, {"-Q", "--batch", "--eval",
                     "(progn (require 'compile)"
                     " (with-current-buffer (get-buffer-create \"*compilation*\")"
                     "  (insert-file-contents \"errors.txt\") (compilation-mode)"
                     "  (setq next-error-last-buffer (current-buffer)))"
                     " (let ((top default-directory)) (next-error 1)"
                     "  (with-current-buffer (window-buffer (selected-window))"
                     "   (write-region (format \"%s\\n%d\\n%d\\n\" (file-relative-name (buffer-file-name) top)"
                     "    (line-number-at-pos) (1+ (current-column))) nil (expand-file-name \"where.txt\" top)))))"},
             project.scratch.dir);
  EXPECT_EQ(Landing(project), "inc/part.asm\n3\n17\n");
}

}  // namespace
