// The language server end to end, through the program's standard input and output: its
// diagnostics against the batch program's editor form, unsaved buffers, the answers drawn
// from the assembly, the lifecycle and the inputs it must survive.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "LspClient.h"

namespace fs = std::filesystem;

#ifndef CROSS8_LANGUAGE_SERVER
// Stands in for the tests that need the server when CROSS8_LANGUAGE_SERVER is not defined: the run
// then reports a skip with its reason, so a build without the server can be told from one whose
// tests passed.
TEST(LanguageServer, Built) { GTEST_SKIP() << "built without nlohmann-json: no --lsp"; }
#else

namespace {

// TEST_SOURCE_DIR has to be a folder directly below the repository root, since the paths built
// from this one begin with "examples" and "tests/".
const fs::path kRepository = fs::path(TEST_SOURCE_DIR).parent_path();

// A source of the repository, the program that assembles it and its long options.
struct CheckedSource {
  fs::path folder;        // copied whole into the scratch folder
  std::string main;       // the main source, relative to the folder
  std::string program;
  std::vector<std::string> options;
};

// Gathers the pairs of source and program for the comparison with the batch form. A source that
// suits both processors is listed twice, once for each program, and a project is listed with and
// without a --define, so one file can give several entries.
std::vector<CheckedSource> EverySource() {
  std::vector<CheckedSource> sources;
  // Searches the whole text of a source for the marker ;@undocumented and turns it into the option
  // --undocumented. The option travels in the entry, so the batch run and the server get the same
  // one; a source with the marker would otherwise be judged by two different rule sets.
  auto add = [&sources](const fs::path& file, const std::string& program) {
    std::vector<std::string> options;
    if (ReadFileText(file).find(";@undocumented") != std::string::npos) options.push_back("--undocumented");
    sources.push_back({file.parent_path(), file.filename().string(), program, options});
  };
  for (const auto& entry : fs::directory_iterator(kRepository / "examples")) {
    // The comparison is case-sensitive, so a file ending in .ASM would be passed over here. The
    // projects below are therefore given by the name of their main source and not found by
    // extension.
    if (entry.path().extension() != ".asm") continue;
    // The processor is read from the file's name without its extension: "85" anywhere in it picks
    // the 8085 program, anything else the Z80 one. An example whose name holds "85" for another
    // reason would go to the wrong assembler.
    const bool is85 = entry.path().stem().string().find("85") != std::string::npos;
    add(entry.path(), is85 ? kCross85 : kCrossZ80);
  }
  for (const char* folder : {"common", "z80", "i8085"}) {
    for (const auto& entry : fs::directory_iterator(kRepository / "tests/golden" / folder)) {
      if (entry.path().extension() != ".asm") continue;
      const std::string kind = folder;
      // The two tests overlap on purpose: "common" passes both and is added for both programs,
      // "z80" passes this one alone and "i8085" the next one alone.
      if (kind != "i8085") add(entry.path(), kCrossZ80);
      if (kind != "z80") add(entry.path(), kCross85);
    }
  }
  for (const auto& entry : fs::directory_iterator(kRepository / "tests/regress")) {
    if (entry.path().extension() != ".asm") continue;
    add(entry.path(), kCrossZ80);
    add(entry.path(), kCross85);
  }
  // Each entry of this folder is taken for a project without a check, so a new one has to be a
  // folder with its main source named MAIN.ASM in capitals.
  for (const auto& entry : fs::directory_iterator(kRepository / "tests/projects")) {
    for (const std::string& program : kEachProgram) {
      sources.push_back({entry.path(), "MAIN.ASM", program, {}});
      // The same project once more with BOARD defined from outside, which shows that a definition
      // given to the server in its settings has the effect it has on the batch command line.
      sources.push_back({entry.path(), "MAIN.ASM", program, {"--define=BOARD=2"}});
    }
  }
  return sources;
}

// Picks the diagnostics out of the batch program's error output. A line counts when the whole of
// it has the form "file(line): error 36: text" or "file(line,column): warning 36: text"; other
// lines are dropped. The result is sorted, because the server groups its diagnostics by file and
// the order of the two need not agree.
std::vector<std::string> BatchEditorLines(const std::string& errors) {
  // Static, so the expression is compiled once and not again for each source compared.
  static const std::regex kLine(R"(^.*\(\d+(,\d+)?\): (error|warning) \d+: .*$)");
  std::vector<std::string> lines;
  for (const std::string& line : SplitLines(errors, "\n")) {
    if (std::regex_match(line, kLine)) lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Rebuilds the batch program's lines from what the server published. In the protocol a
// publishDiagnostics message replaces the whole earlier list of its file, so the lists are kept by
// file and a later message overwrites an earlier one. Adding them up would count a fault once for
// each time it was published.
std::vector<std::string> ServerEditorLines(const LspTranscript& transcript, const fs::path& dir) {
  std::map<fs::path, json> last;
  for (const json& message : transcript.received) {
    if (message.value("method", "") != "textDocument/publishDiagnostics") continue;
    last[PathOfFileUri(message["params"]["uri"])] = message["params"]["diagnostics"];
  }
  std::vector<std::string> lines;
  for (const auto& [file, diagnostics] : last) {
    // VcLineOf is given the scratch folder as well as the file, so that the line can be matched
    // with one written by a program that was started in that folder.
    for (const json& diagnostic : diagnostics) lines.push_back(VcLineOf(diagnostic, file, dir));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The shape in which options reach the server at initialization: an object whose "arguments" is a
// list of command line words. Without options the list is there but empty.
json Arguments(const std::vector<std::string>& options) { return {{"arguments", options}}; }

// The parameters of the requests that ask about a whole document and so carry no position, such as
// documentSymbol and foldingRange.
json DocumentParams(const fs::path& file) {
  json params = json::object();
  params["textDocument"]["uri"] = FileUri(file);
  return params;
}

// Runs each source through both forms of the same program and demands equal sets of diagnostics.
// Both runs start in the same scratch copy with the same options, so a difference can come only
// from the way the program is used. A failure names the program and the path in the repository, as
// a source may be run under several programs.
TEST(LanguageServer, DiagnosticsAreTheBatchEditorForm) {
  int compared = 0;
  for (const CheckedSource& source : EverySource()) {
    ScratchFolder scratch;
    // The whole folder is copied, not just the main source, so that files included from beside it
    // are found and nothing the programs write lands in the repository.
    fs::copy(source.folder, scratch.dir, fs::copy_options::recursive);
    std::vector<std::string> args = source.options;
    args.insert(args.end(), {"--diagnostic-format=vc", "--quiet", "--source=" + source.main});
    const RunResult batch = RunProgram(source.program, args, scratch.dir);
    LspScript script;
    script.Initialize(Arguments(source.options));
    script.Open(scratch.dir / source.main, ReadFileText(scratch.dir / source.main));
    // The answer is not looked at. The request puts a question about the symbols between the
    // opening of the source and the shutdown.
    script.Request("workspace/symbol", {{"query", ""}});
    script.Shutdown();
    const LspTranscript served = RunLsp(source.program, scratch.dir, script);
    EXPECT_EQ(served.run.exitStatus, 0) << source.main;
    EXPECT_TRUE(served.framesWhole) << source.main;
    EXPECT_EQ(ServerEditorLines(served, scratch.dir), BatchEditorLines(batch.errors))
        << source.program << " " << (source.folder / source.main).string();
    ++compared;
  }
  // Guards against a comparison that passes because it compared nothing: if the folders were moved
  // or emptied of sources, the loop would run few times or not at all and report no failure.
  EXPECT_GT(compared, 30);
}

// A project of three files: includes, a macro with a .LOCAL name, an equate, a .SET name and a
// branch not taken.
struct SmallProject {
  // Has to stay the first member: members are initialized in the order of their declaration, and
  // the three paths below are made from scratch.dir.
  ScratchFolder scratch;
  fs::path main = scratch.dir / "main.asm";
  fs::path defs = scratch.dir / "defs.asm";
  fs::path macros = scratch.dir / "macros.asm";
  // The numbers beside the lines count from 0, as positions in the protocol do, and the tests
  // refer to them. A line added or a column shifted here changes the positions and ranges expected
  // in each test that uses this project.
  const std::string mainText =
      "        .INCLUDE \"defs.asm\"\n"        // 0
      "        .INCLUDE \"macros.asm\"\n"      // 1
      "        .ORG    BASE\n"                 // 2
      "START:  LD      A,COUNT\n"              // 3
      "        PUT     COUNT\n"                // 4
      "        .IF     0\n"                    // 5
      "        JP      START\n"                // 6
      "        .ENDIF\n"                       // 7
      "LOOP:   JP      START\n"                // 8
      "        .END    START\n";               // 9
  const std::string defsText =
      "        .EQU    BASE, 100H\n"
      "        .EQU    COUNT, 5\n"
      "        .SET    STEP, 1\n";
  const std::string macrosText =
      "        .MACRO  PUT, VALUE\n"
      "        .LOCAL  HERE\n"
      "HERE:   .DB     VALUE\n"
      "        .ENDM\n";
  // Puts the three texts on disk, where an include finds a file that the editor has not opened.
  // The texts are already set at this point, since member initializers run before the body of the
  // constructor.
  SmallProject() {
    scratch.Write("main.asm", mainText);
    scratch.Write("defs.asm", defsText);
    scratch.Write("macros.asm", macrosText);
  }
};

std::string RangeText(const json& range) {
  return std::to_string(range["start"]["line"].get<int>()) + ":" +
         std::to_string(range["start"]["character"].get<int>()) + "-" +
         std::to_string(range["end"]["line"].get<int>()) + ":" +
         std::to_string(range["end"]["character"].get<int>());
}

// The path is made relative by its text alone, without asking the file system. The folder is
// normalized first, because a "." or ".." left in it would be compared as a part of the path. The
// result has forward slashes on each platform, so one expected text serves everywhere.
std::string LocationText(const json& location, const fs::path& dir) {
  return PathOfFileUri(location["uri"]).lexically_relative(dir.lexically_normal()).generic_string() +
         " " + RangeText(location["range"]);
}

// Anything but an array, such as a null result, gives an empty list, so a test that expects places
// fails on the comparison and not on a JSON exception. The texts are sorted, which leaves the
// order of the server's answer untested.
std::vector<std::string> LocationTexts(const json& locations, const fs::path& dir) {
  std::vector<std::string> texts;
  if (!locations.is_array()) return texts;
  for (const json& location : locations) texts.push_back(LocationText(location, dir));
  std::sort(texts.begin(), texts.end());
  return texts;
}

// The hover on an instruction gives its time beside its bytes (both values of a conditional
// form, a macro use the sum of its expansion's), and on a label the sum from it to the next
// label, as --cycles lists them; the server's --cycles=m1 chooses that table.
TEST(LanguageServer, HoverGivesInstructionTimesAndLabelSums) {
  ScratchFolder scratch;
  const fs::path main = scratch.dir / "loop.asm";
  const std::string text =
      "        .MACRO  TWICE\n"         // 0
      "        NOP\n"                   // 1
      "        NOP\n"                   // 2
      "        .ENDM\n"                 // 3
      "DELAY:  LD      B,20\n"          // 4
      "WAIT:   TWICE\n"                 // 5
      "        DJNZ    WAIT\n"          // 6
      "DONE:   RET\n";                  // 7
  scratch.Write("loop.asm", text);
  // The two rounds differ by the option alone. With --cycles=m1 each opcode fetch costs one
  // T-state more: NOP goes from 4 to 5, so the two of TWICE from 8 to 10, and DJNZ from 13/8 to
  // 14/9.
  for (bool waited : {false, true}) {
    LspScript script;
    script.Initialize();
    script.Open(main, text);
    const int loop = script.At("textDocument/hover", main, 6, 10);
    // Character 6 is in the blanks between "WAIT:" and "TWICE". There the hover speaks of the
    // statement; on a macro's name it would describe the macro, and on the label its value and
    // sum.
    const int use = script.At("textDocument/hover", main, 5, 6);
    const int label = script.At("textDocument/hover", main, 5, 2);
    script.Shutdown();
    const LspTranscript served = RunLsp(kCrossZ80, scratch.dir, script, waited ? std::vector<std::string>{"--cycles=m1"} : std::vector<std::string>{});
    // DJNZ stands at 4, after two bytes of LD and two NOPs. Its distance counts from the next
    // instruction at 6 back to WAIT at 2, which is -4 or FC.
    EXPECT_EQ(served.ResponseTo(loop)["result"]["contents"]["value"],
              waited ? "address 0004H, bytes 10 FC, 14/9 T-states" : "address 0004H, bytes 10 FC, 13/8 T-states");
    EXPECT_EQ(served.ResponseTo(use)["result"]["contents"]["value"],
              waited ? "address 0002H, bytes 00 00, 10 T-states" : "address 0002H, bytes 00 00, 8 T-states");
    const std::string labelHover = served.ResponseTo(label)["result"]["contents"]["value"];
    // The sum from WAIT to DONE is that of the macro use and DJNZ: 8 + 13/8 = 21/16, or 10 + 14/9
    // = 24/19 with the wait states. It is searched for and not compared whole, as a label's hover
    // also gives other facts.
    EXPECT_NE(labelHover.find(waited ? "24/19 T-states to the next label" : "21/16 T-states to the next label"),
              std::string::npos)
        << labelHover;
  }
}

// A hover on a statement or a .REPT line finds the one of its editor line, whatever the line
// ends, in an included file too; two statements on one editor line (parted by a page break)
// are shown as one.
TEST(LanguageServer, HoverFindsTheStatementOfItsEditorLine) {
  for (const char* end : {"\n", "\r\n", "\r"}) {
    // Turns the line end into a number that a failure can print: the code of its first character
    // plus its length, which is 11 for LF, 15 for CR LF and 14 for CR, so the three can be told
    // apart.
    SCOPED_TRACE(static_cast<int>(end[0]) + static_cast<int>(std::string(end).size()));
    ScratchFolder scratch;
    const fs::path main = scratch.dir / "main.asm";
    const fs::path part = scratch.dir / "part.asm";
    const std::string e = end;
    const std::string mainText = "        NOP" + e + "        .INCLUDE \"part.asm\"" + e + "        LD A,5" + e;
    const std::string partText = "        INC A" + e + "        LD B,7\f LD C,8" + e + "        RET" + e +
                                 "        .REPT 2" + e + "        NOP" + e + "        .ENDR" + e;
    scratch.Write("main.asm", mainText);
    scratch.Write("part.asm", partText);
    LspScript script;
    script.Initialize();
    script.Open(main, mainText);
    script.Open(part, partText);
    const int inPart = script.At("textDocument/hover", part, 1, 10);
    const int after = script.At("textDocument/hover", main, 2, 10);
    const int last = script.At("textDocument/hover", part, 2, 10);
    const int repeat = script.At("textDocument/hover", part, 3, 10);
    script.Shutdown();
    const LspTranscript served = RunLsp(kCrossZ80, scratch.dir, script);
    // Both loads in one answer: the bytes follow each other and the times add up, 7 + 7 = 14. The
    // address is 2 because the NOP of main.asm and the INC A come before them.
    EXPECT_EQ(served.ResponseTo(inPart)["result"]["contents"]["value"], "address 0002H, bytes 06 07 0E 08, 14 T-states");
    EXPECT_EQ(served.ResponseTo(last)["result"]["contents"]["value"], "address 0006H, bytes C9, 10 T-states");
    // The address takes in the whole included file: NOP at 0, INC A at 1, the two loads from 2 to
    // 5, RET at 6 and the two repeated NOPs at 7 and 8, which leaves 9 for this line.
    EXPECT_EQ(served.ResponseTo(after)["result"]["contents"]["value"], "address 0009H, bytes 3E 05, 7 T-states");
    EXPECT_EQ(served.ResponseTo(repeat)["result"]["contents"]["value"], "the body assembled 2 times");
  }
}

// A hover's times belong to the assembly it reads: after an edit, the new instruction's time
// and the label's new sum, never those kept from before.
TEST(LanguageServer, HoverTimesFollowAnEdit) {
  ScratchFolder scratch;
  const fs::path main = scratch.dir / "main.asm";
  // The file on disk keeps this text to the end of the test. The answers after the change can
  // therefore come only from the buffer sent by the client.
  const std::string before = "LOOP:   LD      A,5\nDONE:   RET\n";
  scratch.Write("main.asm", before);
  LspScript script;
  script.Initialize();
  script.Open(main, before);
  // The same two positions are asked before and after the change, in one session. LD A,5 takes 7
  // T-states and LD BC,5 takes 10, so a time kept from the first assembly shows itself in either
  // answer.
  const int label = script.At("textDocument/hover", main, 0, 2);
  const int statement = script.At("textDocument/hover", main, 0, 10);
  script.ChangeWhole(main, "LOOP:   LD      BC,5\nDONE:   RET\n", 2);
  const int labelAfter = script.At("textDocument/hover", main, 0, 2);
  const int statementAfter = script.At("textDocument/hover", main, 0, 10);
  script.Shutdown();
  const LspTranscript served = RunLsp(kCrossZ80, scratch.dir, script);
  const std::string labelText = "**LOOP** label\n\nvalue 0000H (0)\n\ndefined in main.asm line 1\n\n";
  EXPECT_EQ(served.ResponseTo(label)["result"]["contents"]["value"], labelText + "7 T-states to the next label");
  EXPECT_EQ(served.ResponseTo(statement)["result"]["contents"]["value"], "address 0000H, bytes 3E 05, 7 T-states");
  EXPECT_EQ(served.ResponseTo(labelAfter)["result"]["contents"]["value"], labelText + "10 T-states to the next label");
  EXPECT_EQ(served.ResponseTo(statementAfter)["result"]["contents"]["value"],
            "address 0000H, bytes 01 05 00, 10 T-states");
}

// The times are those of the bytes the published assembly read: an included file changed on
// disk after it and before the hover is read as it was. A shell holds the hover back until the
// first answer is out, then changes the file.
TEST(LanguageServer, HoverTimesAreThoseOfTheAssembledSnapshot) {
  const std::string shell = FindOnPath("sh");
  if (shell.empty()) GTEST_SKIP() << "no POSIX shell to change a file between two messages";
  ScratchFolder scratch;
  const fs::path main = scratch.dir / "main.asm";
  const std::string mainText = "        .INCLUDE \"part.asm\"\n";
  scratch.Write("main.asm", mainText);
  scratch.Write("part.asm", "        LD      A,5\n");
  scratch.Write("changed.asm", "        LD      BC,5\n");
  LspScript first;
  first.Initialize();
  first.Open(main, mainText);
  // This request serves as the signal: once its answer is out, the server has assembled main.asm
  // with the first contents of part.asm. Its number is what the shell looks for.
  const int symbols = first.Request("textDocument/documentSymbol", DocumentParams(main));
  LspScript second;
  // Both scripts go to one server, so the second continues the numbering of the first. If it began
  // again, two requests would share a number and their answers could not be told apart.
  second.nextId = first.nextId;
  // part.asm is not opened in either script, so its text comes from the disk, which is the case in
  // question; for an open file the buffer would count.
  const int hover = second.At("textDocument/hover", scratch.dir / "part.asm", 0, 10);
  second.Shutdown();
  scratch.Write("first.lsp", first.Bytes());
  scratch.Write("second.lsp", second.Bytes());
  // The pattern for grep, in single quotes for the shell. The comma at the end keeps number 2 from
  // matching 21, and it needs the server to write another member after "id" without a space.
  const std::string answered = "'\"id\":" + std::to_string(symbols) + ",'";
  // The braces feed the server from one pipe that stays open during the wait. The loop looks every
  // 0.05 seconds and gives up after 600 rounds, some 30 seconds, so a server that does not answer
  // cannot hang the test. The option -s of grep keeps it quiet while out.lsp does not exist yet.
  // The exit status of the pipeline is that of its last command, the server.
  const RunResult run = RunProgram(
      shell,
      {"-c", "{ cat first.lsp; i=0; until grep -qs " + answered + " out.lsp || [ $i -ge 600 ]; do "
             "sleep 0.05; i=$((i+1)); done; cp changed.asm part.asm; cat second.lsp; } | '" +
                 kCrossZ80 + "' --lsp > out.lsp"},
      scratch.dir);
  // The server's output went to out.lsp and not to the captured stream. It is put into a copy of
  // the result, so that TranscriptOf can read it like that of an ordinary run.
  RunResult output = run;
  output.output = scratch.Read("out.lsp");
  const LspTranscript served = TranscriptOf(output);
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_FALSE(served.ResponseTo(symbols).is_null());
  EXPECT_EQ(served.ResponseTo(hover)["result"]["contents"]["value"], "address 0000H, bytes 3E 05, 7 T-states");
}

TEST(LanguageServer, AnswersFromTheAssembly) {
  for (const std::string& program : {kCrossZ80}) {
    SmallProject project;
    LspScript script;
    script.Initialize();
    script.Open(project.main, project.mainText);
    const int toEquate = script.At("textDocument/definition", project.main, 3, 20);
    const int toMacro = script.At("textDocument/definition", project.main, 4, 9);
    const int usesOfStart = script.At("textDocument/references", project.main, 3, 2,
                                      {{"context", {{"includeDeclaration", true}}}});
    // Without the declaration the .EQU line in defs.asm is left out, and the two uses in main.asm
    // remain, one of them the argument of a macro.
    const int usesOfCount = script.At("textDocument/references", project.main, 4, 17,
                                      {{"context", {{"includeDeclaration", false}}}});
    const int hoverCount = script.At("textDocument/hover", project.main, 3, 20);
    const int hoverMacro = script.At("textDocument/hover", project.main, 4, 9);
    const int highlight = script.At("textDocument/documentHighlight", project.main, 8, 17);
    const int symbols = script.Request("textDocument/documentSymbol", DocumentParams(project.main));
    const int defsSymbols = script.Request("textDocument/documentSymbol", DocumentParams(project.defs));
    const int workspace = script.Request("workspace/symbol", {{"query", "co"}});
    const int nothing = script.At("textDocument/hover", project.main, 50, 0);
    const int statement = script.At("textDocument/hover", project.main, 3, 9);
    // Character 2 is in the blanks before PUT, so this asks about the statement, while the hover
    // at character 9 of the same line asks about the macro's name.
    const int use = script.At("textDocument/hover", project.main, 4, 2);
    // A position within the file name of an .INCLUDE line leads to the file itself, given as the
    // empty range at its very beginning.
    const int toFile = script.At("textDocument/definition", project.main, 0, 20);
    script.Shutdown();
    const LspTranscript served = RunLsp(program, project.scratch.dir, script);
    const fs::path& dir = project.scratch.dir;

    EXPECT_EQ(LocationTexts(served.ResponseTo(toEquate)["result"], dir),
              std::vector<std::string>{"defs.asm 1:16-1:21"});
    EXPECT_EQ(LocationTexts(served.ResponseTo(toMacro)["result"], dir),
              std::vector<std::string>{"macros.asm 0:16-0:19"});
    // The use in the branch not taken is none.
    EXPECT_EQ(LocationTexts(served.ResponseTo(usesOfStart)["result"], dir),
              (std::vector<std::string>{"main.asm 3:0-3:5", "main.asm 8:16-8:21", "main.asm 9:16-9:21"}));
    EXPECT_EQ(LocationTexts(served.ResponseTo(usesOfCount)["result"], dir),
              (std::vector<std::string>{"main.asm 3:18-3:23", "main.asm 4:16-4:21"}));
    const std::string countHover = served.ResponseTo(hoverCount)["result"]["contents"]["value"];
    EXPECT_NE(countHover.find("**COUNT** equate"), std::string::npos) << countHover;
    EXPECT_NE(countHover.find("0005H (5)"), std::string::npos) << countHover;
    EXPECT_NE(countHover.find("defs.asm line 2"), std::string::npos) << countHover;
    const std::string macroHover = served.ResponseTo(hoverMacro)["result"]["contents"]["value"];
    EXPECT_NE(macroHover.find("**PUT** macro(VALUE)"), std::string::npos) << macroHover;
    const json highlights = served.ResponseTo(highlight)["result"];
    ASSERT_TRUE(highlights.is_array());
    EXPECT_EQ(highlights.size(), 3u);

    std::vector<std::string> names;
    // The list is held in a variable of its own before the loop. A loop directly over a part of a
    // temporary would read it after the temporary is gone.
    const json mainSymbols = served.ResponseTo(symbols)["result"];
    for (const json& symbol : mainSymbols) names.push_back(symbol["name"]);
    // The names are not sorted first, so the order of the answer is checked as well. HERE is
    // missing from the list: a .LOCAL name of a macro is no symbol of the file that uses the
    // macro.
    EXPECT_EQ(names, (std::vector<std::string>{"START", "LOOP"}));
    names.clear();
    const json defsList = served.ResponseTo(defsSymbols)["result"];
    for (const json& symbol : defsList) {
      names.push_back(symbol["name"].get<std::string>() + " " + symbol.value("detail", ""));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"BASE 0100H (256)", "COUNT 0005H (5)", "STEP 0001H (1)"}));
    names.clear();
    const json found = served.ResponseTo(workspace)["result"];
    for (const json& symbol : found) names.push_back(symbol["name"]);
    // The query is in small letters and the symbol in capitals, so the search has to disregard
    // case. No other symbol of the project holds "co".
    EXPECT_EQ(names, std::vector<std::string>{"COUNT"});
    EXPECT_TRUE(served.ResponseTo(nothing)["result"].is_null());
    EXPECT_EQ(served.ResponseTo(statement)["result"]["contents"]["value"], "address 0100H, bytes 3E 05, 7 T-states");
    // A macro use: the bytes of its expansion.
    EXPECT_EQ(served.ResponseTo(use)["result"]["contents"]["value"], "address 0102H, bytes 05");
    EXPECT_EQ(LocationTexts(served.ResponseTo(toFile)["result"], dir),
              std::vector<std::string>{"defs.asm 0:0-0:0"});
    EXPECT_EQ(served.run.exitStatus, 0);
  }
}

std::vector<std::string> Labels(const json& items) {
  std::vector<std::string> labels;
  for (const json& item : items) labels.push_back(item["label"]);
  return labels;
}

// The completion lists are long and depend on the instruction set, so the tests ask for single
// entries, present or absent, and do not compare whole lists.
bool Has(const std::vector<std::string>& labels, const std::string& label) {
  return std::find(labels.begin(), labels.end(), label) != labels.end();
}

// Covers the answers an editor needs while a source is being written: rename, completion,
// signature help, folding and the greying of code. The server only proposes a rename's edits and
// the script does not apply them, so each request sees the same unchanged text.
TEST(LanguageServer, EditingAnswers) {
  SmallProject project;
  const fs::path& dir = project.scratch.dir;
  LspScript script;
  script.Initialize();
  script.Open(project.main, project.mainText);
  const int prepare = script.At("textDocument/prepareRename", project.main, 3, 2);
  struct Refusal {
    int line, character;
    const char* newName;
    const char* message;
  };
  // The first three fail for what stands at the position, the other four for the new name given to
  // LOOP. COUNT is defined in defs.asm, so a clash is found across files, and the message repeats
  // the new name as it was typed.
  const Refusal refusals[] = {
      {3, 9, "X", "LD is a reserved word and cannot be renamed"},
      {3, 16, "X", "A is a register and cannot be renamed"},
      {2, 9, "X", ".ORG is a directive and cannot be renamed"},
      {8, 1, "COUNT", "COUNT would be the same name as COUNT: names count to their first 8 characters, in either case"},
      {8, 1, "count", "count would be the same name as COUNT: names count to their first 8 characters, in either case"},
      {8, 1, "JP", "JP is a reserved word"},
      {8, 1, "1X", "a name begins with a letter, '.' or '_'"},
  };
  std::vector<int> refused;
  for (const Refusal& refusal : refusals) {
    refused.push_back(script.At("textDocument/rename", project.main, refusal.line, refusal.character,
                                {{"newName", refusal.newName}}));
  }
  const int renamed = script.At("textDocument/rename", project.main, 3, 2, {{"newName", "BEGIN"}});
  const int operation = script.At("textDocument/completion", project.main, 4, 9);
  const int operands = script.At("textDocument/completion", project.main, 3, 18);
  const int label = script.At("textDocument/completion", project.main, 3, 2);
  const int signature = script.At("textDocument/signatureHelp", project.main, 4, 16);
  const int folds = script.Request("textDocument/foldingRange", DocumentParams(project.main));
  const int macroFolds = script.Request("textDocument/foldingRange", DocumentParams(project.macros));
  const int tokens = script.Request("textDocument/semanticTokens/full", DocumentParams(project.main));
  script.Shutdown();
  const LspTranscript served = RunLsp(kCrossZ80, dir, script);

  json prepared = served.ResponseTo(prepare)["result"];
  EXPECT_EQ(RangeText(prepared["range"]), "3:0-3:5");
  EXPECT_EQ(prepared["placeholder"], "START");
  // The numbers in refused stand in the order of the table, so one index finds both the answer and
  // the message expected for it.
  for (size_t i = 0; i < refused.size(); ++i) {
    json answer = served.ResponseTo(refused[i]);
    EXPECT_EQ(answer["error"]["message"], refusals[i].message) << answer.dump();
  }
  json edits = served.ResponseTo(renamed)["result"]["changes"][FileUri(project.main)];
  std::vector<std::string> ranges;
  for (const json& edit : edits) {
    ranges.push_back(RangeText(edit["range"]));
    EXPECT_EQ(edit["newText"], "BEGIN");
  }
  EXPECT_EQ(ranges, (std::vector<std::string>{"3:0-3:5", "8:16-8:21", "9:16-9:21"}));

  // What is offered depends on the field of the line. In the place of the operation these are
  // instructions, directives and macros, but no register and no equate.
  const std::vector<std::string> forOperation = Labels(served.ResponseTo(operation)["result"]["items"]);
  EXPECT_TRUE(Has(forOperation, "LD") && Has(forOperation, ".ORG") && Has(forOperation, "PUT"));
  EXPECT_FALSE(Has(forOperation, "A") || Has(forOperation, "COUNT"));
  const std::vector<std::string> forOperands = Labels(served.ResponseTo(operands)["result"]["items"]);
  EXPECT_TRUE(Has(forOperands, "A") && Has(forOperands, "HL") && Has(forOperands, "COUNT") && Has(forOperands, "START"));
  // IXH is half of an index register, usable through undocumented Z80 instructions; this server
  // was started without --undocumented.
  EXPECT_FALSE(Has(forOperands, "LD") || Has(forOperands, "PUT") || Has(forOperands, "IXH"));
  // In the label field a new name is being written, so there is nothing to propose.
  EXPECT_TRUE(served.ResponseTo(label)["result"]["items"].empty());

  json help = served.ResponseTo(signature)["result"];
  EXPECT_EQ(help["signatures"][0]["label"], "PUT VALUE");
  EXPECT_EQ(help["activeParameter"], 0);
  EXPECT_EQ(served.ResponseTo(folds)["result"], json::parse(R"([{"startLine":5,"endLine":7}])"));
  EXPECT_EQ(served.ResponseTo(macroFolds)["result"], json::parse(R"([{"startLine":0,"endLine":3}])"));
  // The line of the branch not taken, greyed as a comment.
  EXPECT_EQ(served.ResponseTo(tokens)["result"]["data"], json::parse("[6,0,21,0,0]"));
}

TEST(LanguageServer, UnsavedBuffersAreAssembled) {
  SmallProject project;
  // On disk the included file is whole; its unsaved buffer has a fault, and the main file's
  // buffer uses a name only the buffer defines.
  LspScript script;
  script.Initialize();
  script.Open(project.defs, project.defsText + "        .DB     300\n");
  std::string mainText = project.mainText;
  mainText.insert(mainText.rfind("        .END"), "        .EQU    EXTRA, COUNT\n");
  script.Open(project.main, mainText);
  const int hover = script.At("textDocument/hover", project.main, 9, 18);
  script.Shutdown();
  const LspTranscript served = RunLsp(kCrossZ80, project.scratch.dir, script);
  const json defs = served.LastDiagnostics(project.defs);
  ASSERT_TRUE(defs.is_array());
  ASSERT_EQ(defs.size(), 1u) << defs.dump();
  EXPECT_EQ(defs[0]["code"], 36);
  EXPECT_EQ(defs[0]["range"]["start"]["line"], 3);
  EXPECT_EQ(defs[0]["source"], "crossz80");
  // The included file is checked through the main source: the chain names its .INCLUDE line.
  ASSERT_TRUE(defs[0].contains("relatedInformation"));
  EXPECT_EQ(PathOfFileUri(defs[0]["relatedInformation"][0]["location"]["uri"]), project.main.lexically_normal());
  const json main = served.LastDiagnostics(project.main);
  // No faults can show in two ways: no list was published for the file, or the last one is empty.
  // Either will do.
  EXPECT_TRUE(main.is_null() || main.empty()) << main.dump();
  const std::string text = served.ResponseTo(hover)["result"]["contents"]["value"];
  EXPECT_NE(text.find("**EXTRA** equate"), std::string::npos) << text;
}

// Follows a fault from its appearance to its repair in an included file while the main source
// stays untouched. The question after each edit asks for the state at that point, so the faulty
// text is answered for before the next edit mends it.
TEST(LanguageServer, AFaultTypedAndMended) {
  SmallProject project;
  LspScript script;
  script.Initialize();
  script.Open(project.main, project.mainText);
  script.At("textDocument/hover", project.main, 0, 0);
  // If the server took this text, defs.asm would be empty and BASE and COUNT undefined, which
  // would add to the lists counted below.
  script.ChangeWhole(project.defs, "", 2);   // not open: a logged note, nothing more
  script.Open(project.defs, project.defsText);
  // Typed: an incremental change that makes COUNT an undefined name.
  script.Notify("textDocument/didChange",
                {{"textDocument", {{"uri", FileUri(project.defs)}, {"version", 2}}},
                 {"contentChanges", json::array({{{"range", {{"start", {{"line", 1}, {"character", 16}}},
                                                              {"end", {{"line", 1}, {"character", 17}}}}},
                                                  {"text", "K"}}})}});
  const int typed = script.At("textDocument/hover", project.main, 3, 20);
  script.Notify("textDocument/didChange",
                {{"textDocument", {{"uri", FileUri(project.defs)}, {"version", 3}}},
                 {"contentChanges", json::array({{{"range", {{"start", {{"line", 1}, {"character", 16}}},
                                                              {"end", {{"line", 1}, {"character", 17}}}}},
                                                  {"text", "C"}}})}});
  const int mended = script.At("textDocument/hover", project.main, 3, 20);
  script.Shutdown();
  const LspTranscript served = RunLsp(kCrossZ80, project.scratch.dir, script);
  // The published lists of main.asm: the fault at its two uses, then an empty list.
  std::vector<size_t> sizes;
  for (const json& message : served.received) {
    if (message.value("method", "") == "textDocument/publishDiagnostics" &&
        PathOfFileUri(message["params"]["uri"]) == project.main.lexically_normal()) {
      sizes.push_back(message["params"]["diagnostics"].size());
    }
  }
  // The list begins with the faulty state: no list for main.asm was published while it had no
  // faults. The empty list at the end is needed, as an editor shows the old faults until they are
  // replaced.
  EXPECT_EQ(sizes, (std::vector<size_t>{2, 0})) << served.run.output;
  EXPECT_TRUE(served.ResponseTo(typed)["result"]["contents"]["value"].get<std::string>().find("undefined") !=
              std::string::npos);
  EXPECT_NE(served.ResponseTo(mended)["result"]["contents"]["value"].get<std::string>().find("0005H"),
            std::string::npos);
  EXPECT_NE(served.run.errors.find("not open"), std::string::npos) << served.run.errors;
}

// The options that change what a source means: from the command line, then from the client.
TEST(LanguageServer, OptionsAndSettings) {
  ScratchFolder scratch;
  // The folder has to exist before the file is written into it. As lib.asm lies in sub and not
  // beside main.asm, it is found only once an include folder is given.
  fs::create_directories(scratch.dir / "sub");
  scratch.Write("sub/lib.asm", "        .EQU    WIDTH, 40\n");
  const fs::path main = scratch.dir / "main.asm";
  const std::string text = "        .INCLUDE \"lib.asm\"\n        .DB     WIDTH, LIMIT\n";
  scratch.Write("main.asm", text);
  LspScript script;
  script.Initialize();
  script.Open(main, text);
  const int before = script.At("textDocument/hover", main, 1, 17);
  // Here the arguments stand under the key "cross8"; the notification further down gives them
  // directly under "settings". The server has to look in both places, since the second is expected
  // to be read and refused.
  script.Notify("workspace/didChangeConfiguration",
                {{"settings", {{"cross8", {{"arguments", {"--include-dir=sub"}}}}}}});
  const int after = script.At("textDocument/hover", main, 1, 17);
  // An option that does not exist: the server has to refuse the settings, write a note to its
  // error output and go on. The last list published has to stay empty, so the include folder set
  // before must not be lost.
  script.Notify("workspace/didChangeConfiguration", {{"settings", {{"arguments", {"--no-such-option"}}}}});
  script.Shutdown();
  const LspTranscript served = RunLsp(kCrossZ80, scratch.dir, script, {"--define=LIMIT=7"});
  EXPECT_EQ(served.run.exitStatus, 0);
  EXPECT_TRUE(served.ResponseTo(before)["result"]["contents"]["value"].get<std::string>().find("undefined") != std::string::npos);
  EXPECT_NE(served.ResponseTo(after)["result"]["contents"]["value"].get<std::string>().find("0028H (40)"),
            std::string::npos);
  // Diagnostic 57 while lib.asm was not found, none once the settings named its folder; the
  // --define of the command line held throughout.
  std::vector<size_t> sizes;
  for (const json& message : served.received) {
    if (message.value("method", "") == "textDocument/publishDiagnostics") sizes.push_back(message["params"]["diagnostics"].size());
  }
  ASSERT_FALSE(sizes.empty());
  EXPECT_EQ(sizes.back(), 0u);
  EXPECT_NE(served.run.errors.find("settings not taken"), std::string::npos) << served.run.errors;
  // Switches and a source name have no place beside --lsp.
  EXPECT_EQ(RunLsp(kCrossZ80, scratch.dir, script, {"main.asm"}).run.exitStatus, 2);
}

// The order of the messages is the subject here. A request before initialize gets -32002, an
// unknown method -32601, and a request after shutdown -32600. The exit status tells whether the
// client said goodbye properly: 0 for an exit that follows shutdown, 1 for an exit without it or
// for input that simply ends.
TEST(LanguageServer, Lifecycle) {
  ScratchFolder scratch;
  LspScript early;
  const int before = early.Request("textDocument/hover", json::object());
  early.Initialize();
  const int unknown = early.Request("textDocument/unheardOf", json::object());
  early.Request("shutdown", nullptr);
  const int after = early.Request("textDocument/hover", json::object());
  early.Notify("exit", nullptr);
  const LspTranscript served = RunLsp(kCrossZ80, scratch.dir, early);
  EXPECT_EQ(served.ResponseTo(before)["error"]["code"], -32002);
  EXPECT_EQ(served.ResponseTo(unknown)["error"]["code"], -32601);
  EXPECT_EQ(served.ResponseTo(after)["error"]["code"], -32600);
  EXPECT_EQ(served.run.exitStatus, 0);

  LspScript exitAlone;
  exitAlone.Initialize();
  exitAlone.Notify("exit", nullptr);
  EXPECT_EQ(RunLsp(kCross85, scratch.dir, exitAlone).run.exitStatus, 1);
  LspScript endOfInput;
  endOfInput.Initialize();
  const LspTranscript ended = RunLsp(kCross85, scratch.dir, endOfInput);
  EXPECT_EQ(ended.run.exitStatus, 1);
  EXPECT_TRUE(ended.framesWhole);
  // Exactly one message: a banner written as a message, or a notification nobody asked for, would
  // make it two.
  EXPECT_EQ(ended.received.size(), 1u);   // the answer to initialize, no banner
}

// Mixes sound messages with broken ones in a single stream. The server has to answer the sound
// ones that come after, end with status 0 and keep its own output in whole frames throughout.
TEST(LanguageServer, SurvivesBadInput) {
  SmallProject project;
  LspScript start;
  start.Initialize();
  start.Open(project.main, project.mainText);
  // Two buffers that include each other.
  start.Open(project.scratch.dir / "a.asm", " .INCLUDE \"b.asm\"\n");
  start.Open(project.scratch.dir / "b.asm", " .INCLUDE \"a.asm\"\n");
  // From here on the input is put together as raw bytes, since a script writes correct frames and
  // could not produce these.
  std::string input = start.Bytes();
  // The frame is right, nine bytes as announced, and its contents are not JSON. This calls for the
  // error -32700.
  input += "Content-Length: 9\r\n\r\nnot json!";
  // The length is too small: five bytes cover {"jso and the rest of the body lies loose in the
  // stream. The server has to pass over it and the garbage after it to the next header. Number 90
  // is for a shutdown that must not take effect, or the requests that follow would be refused.
  input += "Content-Length: 5\r\n\r\n{\"jsonrpc\":\"2.0\",\"id\":90,\"method\":\"shutdown\"}";
  input += "garbage between messages\r\n";
  LspScript rest;
  // Starts well above the numbers already used by the first script and the 90 above, so each
  // answer belongs to one request.
  rest.nextId = 100;
  const int pastEnd = rest.At("textDocument/hover", project.main, 5000, 5000);
  // Both members have the wrong type, a number for the document and a text for the position.
  // Result or error is left open, but the request must be answered.
  const int badParams = rest.Request("textDocument/hover", {{"textDocument", 7}, {"position", "x"}});
  // A comment line of 10 << 20 characters, that is 10 MiB, and a faulty line behind it. The
  // diagnostic expected at the end shows that the buffer was read past its long line.
  rest.Open(project.scratch.dir / "big.asm", std::string(10 << 20, ';') + "\n .DB 300\n");
  // Asks about the first project once more, to show that the other files opened since have not
  // taken the place of its assembly.
  const int afterBig = rest.At("textDocument/hover", project.main, 3, 20);
  rest.Shutdown();
  input += rest.Bytes();
  const LspTranscript served = RunLsp(kCrossZ80, project.scratch.dir, input);
  EXPECT_EQ(served.run.exitStatus, 0) << served.run.errors;
  EXPECT_TRUE(served.framesWhole);
  bool parseError = false;
  for (const json& message : served.received) {
    if (message.contains("error") && message["error"]["code"] == -32700) parseError = true;
  }
  EXPECT_TRUE(parseError);
  EXPECT_TRUE(served.ResponseTo(pastEnd)["result"].is_null());
  const json answer = served.ResponseTo(badParams);
  EXPECT_TRUE(answer.contains("result") || answer.contains("error")) << answer.dump();
  EXPECT_NE(served.ResponseTo(afterBig)["result"]["contents"]["value"].get<std::string>().find("0005H"),
            std::string::npos);
  // a.asm is the main source, opened first; the fault stands on b.asm's .INCLUDE line.
  const json cycle = served.LastDiagnostics(project.scratch.dir / "b.asm");
  ASSERT_TRUE(cycle.is_array());
  ASSERT_FALSE(cycle.empty());
  EXPECT_EQ(cycle[0]["code"], 59);
  const json big = served.LastDiagnostics(project.scratch.dir / "big.asm");
  ASSERT_TRUE(big.is_array());
  EXPECT_FALSE(big.empty());
}

TEST(LanguageServer, MemoryStaysFlatOverManyEdits) {
#if defined(__SANITIZE_ADDRESS__)
  // GCC announces AddressSanitizer by defining a macro, Clang through __has_feature, so both have
  // to be asked.
  constexpr bool kQuarantine = true;
#elif defined(__has_feature)
  constexpr bool kQuarantine = __has_feature(address_sanitizer);
#else
  constexpr bool kQuarantine = false;
#endif
  // AddressSanitizer keeps freed memory aside to catch late uses, so a server built with it
  // grows by what it freed.
  if (kQuarantine) GTEST_SKIP() << "AddressSanitizer holds freed memory back; the release build checks this";
  SmallProject project;
  // Starts a new server for the given number of edits and returns its peak memory with the size of
  // the input sent. The peak of a process does not go down again, so each count needs a process of
  // its own.
  auto peakAfter = [&project](int edits) {
    LspScript script;
    script.Initialize();
    script.Open(project.main, project.mainText);
    for (int i = 0; i < edits; ++i) {
      // Each change sends the whole text with a new label, so names kept from earlier versions
      // would pile up. The remainder keeps the value at 199 or less, within a byte, and the
      // versions go on from 2.
      script.ChangeWhole(project.main, project.mainText + "X" + std::to_string(i) + ": .DB " +
                                           std::to_string(i % 200) + "\n", i + 2);
      // A label's hover shows its time: the snapshot is assembled again, and kept until the next.
      script.At("textDocument/hover", project.main, 3, 2);
    }
    script.Shutdown();
    const LspTranscript served = RunLsp(kCrossZ80, project.scratch.dir, script);
    EXPECT_EQ(served.run.exitStatus, 0);
    return std::make_pair(served.run.peakRssKiB, script.Bytes().size());
  };
  const auto [few, fewBytes] = peakAfter(100);
  const auto [many, manyBytes] = peakAfter(2000);
  // Zero stands for a host that gives no figure; comparing two zeros would pass without having
  // tested anything.
  if (few == 0) GTEST_SKIP() << "this host does not report a child's peak memory";
  // What grows is the input held before it is read, no more.
  const long inputKiB = static_cast<long>((manyBytes - fewBytes) / 1024);
  EXPECT_LT(many - few, 2 * inputKiB + 4096) << few << " KiB after 100 edits, " << many << " after 2000";
}

// A rename's edits as "file range=text", sorted.
std::vector<std::string> EditTexts(const json& answer, const fs::path& dir) {
  std::vector<std::string> texts;
  // A refused rename has no result. The whole answer is then returned as the one text, so the
  // failed comparison prints the server's message.
  if (!answer.contains("result")) return {answer.dump()};
  for (const auto& [uri, edits] : answer["result"]["changes"].items()) {
    for (const json& edit : edits) {
      texts.push_back(LocationText({{"uri", uri}, {"range", edit["range"]}}, dir) + "=" +
                      edit["newText"].get<std::string>());
    }
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

// A local label is renamed by its part after the @, given with its @ or without, in every
// file and in both ways of writing it; another local of its scope is the name it must not
// meet. Renaming its scope's label renames the scope part of the full names.
TEST(LanguageServer, RenamesLocalLabels) {
  // Both programs have to give the same answers, so the source keeps to NOP, .DW and .INCLUDE,
  // which both of them assemble.
  for (const std::string& program : kEachProgram) {
    ScratchFolder scratch;
    const fs::path main = scratch.dir / "main.asm";
    const fs::path part = scratch.dir / "part.asm";
    const std::string mainText =
        "PRINT:  NOP\n"                        // 0
        "@LOOP:  .DW     @LOOP\n"              // 1
        "@NEXTPART1: NOP\n"                    // 2
        "OTHER:  .DW     PRINT@LOOP\n"         // 3
        "@LOOP:  .DW     @LOOP\n"              // 4
        "        .INCLUDE \"part.asm\"\n";     // 5
    // The names are in small letters here and in capitals in main.asm. They count as the same, so
    // the renames have to reach this file, which is not opened in the editor.
    const std::string partText = "        .DW     print@loop,PRINT\n";
    scratch.Write("main.asm", mainText);
    scratch.Write("part.asm", partText);
    LspScript script;
    script.Initialize();
    script.Open(main, mainText);
    const int prepareShort = script.At("textDocument/prepareRename", main, 1, 2);
    // In PRINT@LOOP, which begins at character 16, the position decides which name is meant: 23
    // lies in LOOP and 17 in PRINT. The @ at 21 belongs to neither range.
    const int prepareFull = script.At("textDocument/prepareRename", main, 3, 23);
    const int prepareScope = script.At("textDocument/prepareRename", main, 3, 17);
    const int withMark = script.At("textDocument/rename", main, 1, 18, {{"newName", "@AGAIN"}});
    const int withoutMark = script.At("textDocument/rename", main, 3, 23, {{"newName", "AGAIN"}});
    const int otherScope = script.At("textDocument/rename", main, 4, 2, {{"newName", "nextpart2"}});
    struct Refusal {
      const char* newName;
      const char* message;
    };
    // nextpart2 and NEXTPART1 differ in the ninth character and in case, and neither counts. An @
    // at the front is taken off before the rest is checked: @1X fails on its digit, a lone @
    // leaves no name, and a second part as in OTHER@X is not allowed.
    const Refusal refusals[] = {
        {"nextpart2", "@nextpart2 would be the same name as @NEXTPART1 in its scope: names count to their first 8 characters, in either case"},
        {"@1X", "a name begins with a letter, '.' or '_'"},
        {"OTHER@X", "a name holds letters, digits, '.' and '_' only"},
        {"@", "a name begins with a letter, '.' or '_'"},
    };
    std::vector<int> refused;
    for (const Refusal& refusal : refusals) {
      refused.push_back(script.At("textDocument/rename", main, 1, 2, {{"newName", refusal.newName}}));
    }
    const int scope = script.At("textDocument/rename", main, 0, 2, {{"newName", "SHOW"}});
    const int scopeFromFull = script.At("textDocument/rename", main, 3, 17, {{"newName", "SHOW"}});
    script.Shutdown();
    const LspTranscript served = RunLsp(program, scratch.dir, script);
    const fs::path& dir = scratch.dir;

    json prepared = served.ResponseTo(prepareShort)["result"];
    EXPECT_EQ(RangeText(prepared["range"]), "1:1-1:5") << program;
    EXPECT_EQ(prepared["placeholder"], "LOOP");
    prepared = served.ResponseTo(prepareFull)["result"];
    EXPECT_EQ(RangeText(prepared["range"]), "3:22-3:26");
    EXPECT_EQ(prepared["placeholder"], "LOOP");
    prepared = served.ResponseTo(prepareScope)["result"];
    EXPECT_EQ(RangeText(prepared["range"]), "3:16-3:21");
    EXPECT_EQ(prepared["placeholder"], "PRINT");

    const std::vector<std::string> again = {"main.asm 1:1-1:5=AGAIN", "main.asm 1:17-1:21=AGAIN",
                                            "main.asm 3:22-3:26=AGAIN", "part.asm 0:22-0:26=AGAIN"};
    EXPECT_EQ(EditTexts(served.ResponseTo(withMark), dir), again) << program;
    EXPECT_EQ(EditTexts(served.ResponseTo(withoutMark), dir), again) << program;
    EXPECT_EQ(EditTexts(served.ResponseTo(otherScope), dir),
              (std::vector<std::string>{"main.asm 4:1-4:5=nextpart2", "main.asm 4:17-4:21=nextpart2"}));
    for (size_t i = 0; i < refused.size(); ++i) {
      EXPECT_EQ(served.ResponseTo(refused[i])["error"]["message"], refusals[i].message) << program;
    }
    // The scope's name is replaced in its label and wherever it is written, alone or before an @.
    // The short @LOOP forms stay as they are, since they do not spell it out.
    const std::vector<std::string> show = {"main.asm 0:0-0:5=SHOW", "main.asm 3:16-3:21=SHOW",
                                           "part.asm 0:16-0:21=SHOW", "part.asm 0:27-0:32=SHOW"};
    EXPECT_EQ(EditTexts(served.ResponseTo(scope), dir), show) << program;
    EXPECT_EQ(EditTexts(served.ResponseTo(scopeFromFull), dir), show) << program;
  }
}

}  // namespace

#endif

namespace {

// Local labels resolve within their scope: each routine's @LOOP leads to its own; a hover
// on a .REPT line tells how many times its body is assembled.
// A folder given to the server as a relative --include-dir is the one below the folder it was
// started in: a file found there is named by its full address, and its unsaved buffer is what
// the assembly reads.
TEST(LanguageServer, FilesOfARelativeIncludeFolderAreTheEditorsBuffers) {
  ScratchFolder scratch;
  const fs::path main = scratch.dir / "main.asm";
  const fs::path delay = scratch.dir / "lib" / "delay.asm";
  const std::string text = " .INCLUDE \"delay.asm\"\n CALL DELAY\n";
  scratch.Write("main.asm", text);
  fs::create_directories(scratch.dir / "lib");
  scratch.Write("lib/delay.asm", "DELAY: RET\n");
  LspScript script;
  script.Initialize();
  script.Open(main, text);
  // The buffer differs from the file on disk: FOO is no instruction, while the RET on disk has no
  // fault. The one diagnostic expected below can therefore come only from the buffer.
  script.Open(delay, "DELAY: FOO\n");
  const int toDelay = script.At("textDocument/definition", main, 1, 8);
  script.Shutdown();
  const LspTranscript served = RunLsp(kCrossZ80, scratch.dir, script, {"--include-dir=lib"});
  const json found = served.ResponseTo(toDelay)["result"];
  ASSERT_TRUE(found.is_array() && found.size() == 1u) << found.dump();
  // The address must be the one the editor itself uses for the file. With a relative one the
  // editor would not connect the answer with its open buffer.
  EXPECT_EQ(found[0]["uri"], FileUri(delay));
  const json faults = served.LastDiagnostics(delay);
  ASSERT_TRUE(faults.is_array() && faults.size() == 1u) << faults.dump();
  EXPECT_EQ(faults[0]["code"], 20);
}

// Two routines have a label written @LOOP, and each use has to lead to the one of its own routine:
// the nearest label without an @ above a line sets its scope. A full name such as FIRST@LOOP
// reaches into another scope.
TEST(LanguageServer, LocalLabelsResolveWithinTheirScope) {
  ScratchFolder scratch;
  const fs::path main = scratch.dir / "main.asm";
  const std::string text =
      "FIRST:  NOP\n"                 // 0
      "@LOOP:  JR      @LOOP\n"        // 1
      "SECOND: NOP\n"                 // 2
      "@LOOP:  DJNZ    @LOOP\n"        // 3
      "        JP      FIRST@LOOP\n"   // 4
      "        .REPT   3\n"           // 5
      "        NOP\n"                 // 6
      "        .ENDR\n";              // 7
  scratch.Write("main.asm", text);
  LspScript script;
  script.Initialize();
  script.Open(main, text);
  const int toSecond = script.At("textDocument/definition", main, 3, 17);
  const int toFirst = script.At("textDocument/definition", main, 4, 20);
  const int usesOfFirst = script.At("textDocument/references", main, 1, 2,
                                    {{"context", {{"includeDeclaration", true}}}});
  const int repeatHover = script.At("textDocument/hover", main, 5, 10);
  script.Shutdown();
  const LspTranscript served = RunLsp(kCrossZ80, scratch.dir, script);
  EXPECT_EQ(LocationTexts(served.ResponseTo(toSecond)["result"], scratch.dir),
            std::vector<std::string>{"main.asm 3:0-3:5"});
  EXPECT_EQ(LocationTexts(served.ResponseTo(toFirst)["result"], scratch.dir),
            std::vector<std::string>{"main.asm 1:0-1:5"});
  // The ranges take in the @ and, for the full name, the scope as well, 16 to 26. The @LOOP in
  // SECOND is not among them, although it is written the same.
  EXPECT_EQ(LocationTexts(served.ResponseTo(usesOfFirst)["result"], scratch.dir),
            (std::vector<std::string>{"main.asm 1:0-1:5", "main.asm 1:16-1:21",
                                      "main.asm 4:16-4:26"}));
  EXPECT_EQ(served.ResponseTo(repeatHover)["result"]["contents"]["value"],
            "the body assembled 3 times");
}

}  // namespace
