// The debug map that --sld writes: its exact records for both programs, and a reader of the SLD
// format of its own (it shares nothing with the writer) that checks every record against the
// listing, the source lines, the object file and z80dasm's instruction boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/HostProcess.h"
#include "tests/e2e/ProgramRunner.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kVersionLine = "|SLD.data.version|1";
constexpr const char* kModelLine =
    "TEST.ASM|1||0|-1|-1|Z|pages.size:65536,pages.count:32,slots.count:1,slots.adr:0";

// One record as the format defines it.
struct SldRecord {
  std::string file;
  long line = 0;
  long column = 0;  // 0 when the line field has none
  std::string definitionFile;
  long definitionLine = 0;
  long page = 0;
  long value = 0;
  std::string type;
  std::string data;
};

struct SldMap {
  std::string fault;  // empty for a well-formed file
  std::vector<SldRecord> records;
};

bool ReadNumber(const std::string& text, long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return *end == '\0';
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t from = 0;
  for (size_t bar; (bar = line.find('|', from)) != std::string::npos; from = bar + 1) {
    fields.push_back(line.substr(from, bar - from));
  }
  fields.push_back(line.substr(from));
  return fields;
}

// Reads an SLD file of version 1: LF line ends, the version line first, then comments (the
// first two fields empty) and records of eight fields, the memory model first of them.
SldMap ReadSld(const std::string& text) {
  SldMap map;
  if (text.find('\r') != std::string::npos) map.fault = "a CR in the file";
  if (text.empty() || text.back() != '\n') map.fault = "the last line has no LF";
  std::vector<std::string> lines = SplitLines(text, "\n");
  if (lines.empty() || lines[0] != kVersionLine) map.fault = "no version line";
  for (size_t i = 1; i < lines.size() && map.fault.empty(); ++i) {
    std::vector<std::string> fields = Fields(lines[i]);
    if (fields.size() >= 2 && fields[0].empty() && fields[1].empty()) continue;
    SldRecord record;
    std::string place = fields.size() > 1 ? fields[1] : "";
    size_t colon = place.find(':');
    bool good = fields.size() == 8 && !fields[0].empty() && fields[6].size() == 1 &&
                ReadNumber(place.substr(0, colon), record.line) &&
                (colon == std::string::npos || ReadNumber(place.substr(colon + 1), record.column)) &&
                ReadNumber(fields[3], record.definitionLine) && ReadNumber(fields[4], record.page) &&
                ReadNumber(fields[5], record.value);
    if (!good) {
      map.fault = "line " + std::to_string(i + 1) + " is no record: " + lines[i];
      break;
    }
    record.file = fields[0];
    record.definitionFile = fields[2];
    record.type = fields[6];
    record.data = fields[7];
    if ((record.type == "Z") != map.records.empty()) map.fault = "the memory model is not first";
    map.records.push_back(record);
  }
  return map;
}

// A listing line by its line number: the address field and the code bytes (as hex).
struct ListedLine {
  long address = -1;
  std::string code;
};

std::map<long, ListedLine> ListedLines(const std::string& listing) {
  std::map<long, ListedLine> lines;
  for (const std::string& line : SplitLines(listing)) {
    if (line.size() < 12 || !std::all_of(line.begin(), line.begin() + 6, ::isdigit)) continue;
    ListedLine& listed = lines[std::stol(line.substr(0, 6))];
    if (line[7] != ' ') listed.address = std::stol(line.substr(7, 4), nullptr, 16);
    std::string code = line.size() > 12 ? line.substr(12, 16) : "";
    listed.code = code.substr(0, code.find(' '));
  }
  return lines;
}

// The screen column of a line's first character that is no blank, a tab to the next stop of 8.
long StatementColumn(const std::string& line) {
  long column = 1;
  for (char ch : line) {
    if (ch == '\t') {
      column = (column - 1) / 8 * 8 + 9;
    } else if (ch == ' ') {
      ++column;
    } else {
      return column;
    }
  }
  return 0;
}

std::string Upper(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return text;
}

// Every record of the map against a source of CR LF lines: the instruction starts at the
// listing's address of a line with code, labels at the listing's
// address (or value, for an equate), each at the column where its line's statement begins,
// on a line that names it. One line per mismatch.
std::string CheckAgainstListing(const SldMap& map, const std::string& source,
                                const std::string& listing) {
  std::string faults = map.fault;
  const std::vector<std::string> lines = SplitLines(source);
  std::map<long, ListedLine> listed = ListedLines(listing);
  for (const SldRecord& record : map.records) {
    if (record.type == "Z") continue;
    std::string where = record.type + " record at line " + std::to_string(record.line) + ": ";
    if (record.line < 1 || record.line > static_cast<long>(lines.size())) {
      faults += where + "no such line\n";
      continue;
    }
    const std::string& text = lines[record.line - 1];
    if (record.file != "TEST.ASM" || !record.definitionFile.empty() || record.definitionLine != 0) {
      faults += where + "names another file or a definition\n";
    }
    if (record.column != StatementColumn(text)) faults += where + "not at the statement\n";
    const ListedLine& at = listed[record.line];
    if (record.type == "T") {
      if (at.code.empty() || record.value != at.address || record.page != 0) {
        faults += where + "no instruction listed at " + std::to_string(record.value) + "\n";
      }
    } else if (record.type == "L") {
      std::string name = record.data.substr(1, record.data.find(',', 1) - 1);
      bool equate = record.data.find(",+equ") != std::string::npos;
      if (record.data.substr(0, name.size() + 2) != "," + name + "," ||
          Upper(text).find(name) == std::string::npos) {
        faults += where + "the line does not name " + record.data + "\n";
      }
      if (record.value != at.address || record.page != (equate ? -1 : 0)) {
        faults += where + record.data + " is not at the listed " + std::to_string(at.address) + "\n";
      }
    } else {
      faults += where + "unknown type\n";
    }
  }
  return faults;
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string Lf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

struct Assembly {
  RunResult run;
  std::string sld, listing, object;
};

Assembly Assemble(const std::string& program, const std::string& source,
                  std::vector<std::string> args = {"--sld"}) {
  ScratchFolder scratch;
  scratch.Write("TEST.ASM", source);
  args.insert(args.begin(), "TEST");
  args.push_back("--quiet");
  Assembly made;
  made.run = RunProgram(program, args, scratch.dir);
  made.sld = scratch.Read("TEST.SLD");
  made.listing = scratch.Read("TEST.LST");
  made.object = scratch.Read("TEST.OBJ");
  return made;
}

// Labels, an equate of a label list, equates known in pass one and only in pass two, data
// lines without instruction starts, a line whose operation is unknown (its label stays, no
// instruction) and one whose operand is out of range (still an instruction).
struct MapCase {
  const std::string* program;
  std::vector<std::string> source;
  std::vector<std::string> records;
};

const MapCase kMapCases[] = {
    {&kCrossZ80,
     {"N:      .CEQU   5", "        .EQU    SIZE, 3", "        .EQU    LATER, LAST+1",
      "START:  LD      A,SIZE", "        JR      START", "        LD      B,LATER",
      "TABLE:  .DB     1,2,3", "        .DW     START", "BUF:    .DS     2", "BAD:    FOO",
      "        LD      A,300", "LAST:   NOP"},
     {"TEST.ASM|1:1||0|-1|5|L|,N,,+equ", "TEST.ASM|2:9||0|-1|3|L|,SIZE,,+equ,+used",
      "TEST.ASM|3:9||0|-1|19|L|,LATER,,+equ,+used", "TEST.ASM|4:1||0|0|0|L|,START,,+used",
      "TEST.ASM|4:1||0|0|0|T|", "TEST.ASM|5:9||0|0|2|T|", "TEST.ASM|6:9||0|0|4|T|",
      "TEST.ASM|7:1||0|0|6|L|,TABLE,", "TEST.ASM|9:1||0|0|11|L|,BUF,",
      "TEST.ASM|10:1||0|0|13|L|,BAD,", "TEST.ASM|11:9||0|0|16|T|",
      "TEST.ASM|12:1||0|0|18|L|,LAST,,+used", "TEST.ASM|12:1||0|0|18|T|"}},
    {&kCross85,
     {"N:      .CEQU   5", "        .EQU    SIZE, 3", "        .EQU    LATER, LAST+1",
      "START:  MVI     A,SIZE", "        JMP     START", "        MVI     B,LATER",
      "TABLE:  .DB     1,2,3", "        .DW     START", "BUF:    .DS     2", "BAD:    FOO",
      "        MVI     A,300", "LAST:   NOP"},
     {"TEST.ASM|1:1||0|-1|5|L|,N,,+equ", "TEST.ASM|2:9||0|-1|3|L|,SIZE,,+equ,+used",
      "TEST.ASM|3:9||0|-1|20|L|,LATER,,+equ,+used", "TEST.ASM|4:1||0|0|0|L|,START,,+used",
      "TEST.ASM|4:1||0|0|0|T|", "TEST.ASM|5:9||0|0|2|T|", "TEST.ASM|6:9||0|0|5|T|",
      "TEST.ASM|7:1||0|0|7|L|,TABLE,", "TEST.ASM|9:1||0|0|12|L|,BUF,",
      "TEST.ASM|10:1||0|0|14|L|,BAD,", "TEST.ASM|11:9||0|0|17|T|",
      "TEST.ASM|12:1||0|0|19|L|,LAST,,+used", "TEST.ASM|12:1||0|0|19|T|"}},
};

TEST(SldFile, RecordsOfEachProgram) {
  for (const MapCase& test : kMapCases) {
    const std::string source = CrLf(test.source);
    Assembly made = Assemble(*test.program, source);
    EXPECT_EQ(made.run.exitStatus, 0) << made.run.output;
    std::vector<std::string> expected = {kVersionLine, kModelLine};
    expected.insert(expected.end(), test.records.begin(), test.records.end());
    EXPECT_EQ(made.sld, Lf(expected)) << *test.program;
    EXPECT_EQ(CheckAgainstListing(ReadSld(made.sld), source, made.listing), "") << made.sld;
  }
}

// The map changes nothing else: the listing, the object file and the console are those of a
// run without it, and such a run leaves no map.
TEST(SldFile, OtherOutputsStayAsTheyWere) {
  for (const MapCase& test : kMapCases) {
    const std::string source = CrLf(test.source);
    Assembly with = Assemble(*test.program, source);
    Assembly without = Assemble(*test.program, source, {});
    EXPECT_EQ(without.sld, "(missing)");
    EXPECT_EQ(with.listing, without.listing);
    EXPECT_EQ(with.object, without.object);
    EXPECT_EQ(with.run.output, without.run.output);
    EXPECT_EQ(with.run.exitStatus, without.run.exitStatus);
  }
}

TEST(SldFile, EmptyProgramHasOnlyTheModel) {
  for (const std::string& program : kEachProgram) {
    for (const std::string& source : {std::string(), std::string("\r\n; nothing\r\n")}) {
      Assembly made = Assemble(program, source);
      EXPECT_EQ(made.sld, Lf({kVersionLine, kModelLine})) << program;
    }
  }
}

// Segments with a load offset: the map gives the addresses the program runs at, those the
// listing shows, as a debugger's program counter holds them; the object file adds the offset
// only where it loads the bytes. Each instruction's first byte is loaded at its address plus
// the segment's offset.
TEST(SldFile, SegmentsAtTheirRunAddresses) {
  const std::vector<std::string> lines = {"        .SEGMENT DATA, 1000H", "        LD      A,1",
                                          "        DATA", "COUNT:  .DB     0", "NEXT:   LD      A,(COUNT)",
                                          "        .CODE", "        LD      (COUNT),A"};
  const std::string source = CrLf(lines);
  Assembly made = Assemble(kCrossZ80, source);
  EXPECT_EQ(made.sld, Lf({kVersionLine, kModelLine, "TEST.ASM|2:9||0|0|0|T|",
                          "TEST.ASM|4:1||0|0|0|L|,COUNT,,+used",
                          "TEST.ASM|5:1||0|0|1|L|,NEXT,", "TEST.ASM|5:1||0|0|1|T|",
                          "TEST.ASM|7:9||0|0|2|T|"}));
  EXPECT_EQ(CheckAgainstListing(ReadSld(made.sld), source, made.listing), "") << made.sld;
  ObjectBytes loaded = ParseIntelHex(made.object);
  ASSERT_TRUE(loaded.ok);
  std::map<long, int> byteAt;
  for (uint32_t entry : loaded.bytes) byteAt[entry >> 8] = static_cast<int>(entry & 0xFF);
  std::map<long, ListedLine> listed = ListedLines(made.listing);
  SldMap map = ReadSld(made.sld);
  ASSERT_EQ(map.fault, "");
  for (const SldRecord& record : map.records) {
    if (record.type != "T") continue;
    // The lines of DATA (3 to 5) load at 1000H beyond their addresses.
    const long offset = record.line >= 3 && record.line <= 5 ? 0x1000 : 0;
    ASSERT_EQ(byteAt.count(record.value + offset), 1u) << record.value << " is not loaded";
    EXPECT_EQ(byteAt[record.value + offset],
              std::stoi(listed[record.line].code.substr(0, 2), nullptr, 16));
  }
}

// Lines and columns are those of the gnu diagnostics: lone LF line ends with empty lines (which
// the assembler's own numbering folds into the line before), and tabs.
TEST(SldFile, LinesAndColumnsAsTheEditorShowsThem) {
  const std::string source = "X:\tNOP\n\n\n  \tX:\tNOP\n\n\tHALT\n";
  Assembly made = Assemble(kCrossZ80, source, {"--sld", "--diagnostic-format=gnu"});
  EXPECT_EQ(made.run.errors, "TEST.ASM:4:9: warning: attempt to redefine symbol [12]\n");
  EXPECT_EQ(made.sld, Lf({kVersionLine, kModelLine, "TEST.ASM|1:1||0|0|0|L|,X,",
                          "TEST.ASM|1:1||0|0|0|T|", "TEST.ASM|4:9||0|0|1|T|",
                          "TEST.ASM|6:9||0|0|2|T|"}));
}

// A program of three files: each record names the file that holds its line, by the name the
// program opened, and the line in that file.
TEST(SldFile, RecordsNameTheIncludedFiles) {
  ScratchFolder scratch;
  scratch.Write("MAIN.ASM", CrLf({"START:  NOP", "        .INCLUDE \"a.inc\"", "        JP START"}));
  scratch.Write("a.inc", CrLf({"        .EQU SIZE, 3", "AL:     LD A,SIZE", "        .INCLUDE \"b.inc\"",
                               "        HALT"}));
  scratch.Write("b.inc", CrLf({"BL:     .DB 1", "        RET"}));
  RunResult run = RunProgram(kCrossZ80, {"MAIN", "--sld", "--quiet"}, scratch.dir);
  EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
  const std::string map = scratch.Read("MAIN.SLD");
  EXPECT_EQ(ReadSld(map).fault, "");
  EXPECT_EQ(map, Lf({kVersionLine,
                     "MAIN.ASM|1||0|-1|-1|Z|pages.size:65536,pages.count:32,slots.count:1,slots.adr:0",
                     "MAIN.ASM|1:1||0|0|0|L|,START,,+used", "MAIN.ASM|1:1||0|0|0|T|",
                     "a.inc|1:9||0|-1|3|L|,SIZE,,+equ,+used", "a.inc|2:1||0|0|1|L|,AL,",
                     "a.inc|2:1||0|0|1|T|", "b.inc|1:1||0|0|3|L|,BL,", "b.inc|2:9||0|0|4|T|",
                     "a.inc|4:9||0|0|5|T|", "MAIN.ASM|3:9||0|0|6|T|"}));
}

// Where the map goes: beside the other outputs, in the --output-dir folder, or the file named.
TEST(SldFile, NamedAndPlaced) {
  ScratchFolder scratch;
  scratch.Write("PROG.ASM", "\tNOP\r\n");
  fs::create_directory(scratch.dir / "out");
  RunResult placed = RunProgram(kCross85, {"prog", "--sld", "--output-dir=out", "--quiet"}, scratch.dir);
  EXPECT_EQ(placed.exitStatus, 0) << placed.errors;
  EXPECT_TRUE(scratch.Has("out/PROG.SLD"));
  RunResult named = RunProgram(kCross85, {"prog", "--sld=map.sld", "--output-dir=out", "--quiet"}, scratch.dir);
  EXPECT_EQ(named.exitStatus, 0) << named.errors;
  EXPECT_EQ(scratch.Read("map.sld"), Lf({kVersionLine, "PROG.ASM|1||0|-1|-1|Z|pages.size:65536,"
                                         "pages.count:32,slots.count:1,slots.adr:0",
                                         "PROG.ASM|1:9||0|0|0|T|"}));
  // A map that would be the source is refused as any such output.
  RunResult overwriting = RunProgram(kCross85, {"prog", "--sld=PROG.ASM", "--no-prompt"}, scratch.dir);
  EXPECT_EQ(overwriting.exitStatus, 2);
  EXPECT_EQ(overwriting.errors,
            "cross85: refused: the debug map PROG.ASM would overwrite the source PROG.ASM\n");
  EXPECT_EQ(scratch.Read("PROG.ASM"), "\tNOP\r\n");
  // A folder in the map's place ends the run as any output that cannot be created.
  fs::create_directory(scratch.dir / "PROG.SLD");
  RunResult refused = RunProgram(kCross85, {"prog", "--sld", "--quiet"}, scratch.dir);
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_NE(refused.errors.find("PROG.SLD"), std::string::npos) << refused.errors;
}

// z80dasm, disassembling the --binary image from the lowest instruction start, finds an
// instruction beginning at every address the map names as one.
TEST(IndependentTools, Z80dasmFindsEveryInstructionStart) {
  const std::string disassembler = FindOnPath("z80dasm");
  if (disassembler.empty()) GTEST_SKIP() << "z80dasm (package z80dasm) is not installed";
  const std::string source = CrLf(
      {"        .ORG    100H", "START:  LD      SP,0FFFFH", "        LD      IX,TABLE",
       "LOOP:   LD      A,(IX+2)", "        BIT     3,A", "        JR      Z,SKIP",
       "        LDIR", "        IM      1", "SKIP:   DJNZ    LOOP", "        SET     7,(IY-1)",
       "        OUT     (10H),A", "        CALL    START", "        JP      (HL)",
       "        HALT", "TABLE:  .DB     1,2,3"});
  ScratchFolder scratch;
  scratch.Write("TEST.ASM", source);
  RunResult run = RunProgram(kCrossZ80, {"TEST", "--sld", "--binary", "--quiet"}, scratch.dir);
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  SldMap map = ReadSld(scratch.Read("TEST.SLD"));
  ASSERT_EQ(map.fault, "");
  std::set<long> starts;
  for (const SldRecord& record : map.records) {
    if (record.type == "T") starts.insert(record.value);
  }
  ASSERT_EQ(starts.size(), 13u);
  ChildProgram child;
  child.program = disassembler;
  child.args = {"-a", "-g", std::to_string(*starts.begin()), "TEST.BIN"};
  child.directory = scratch.dir.string();
  child.watchdogSeconds = 20;
  ChildOutcome listed = RunChildProgram(child);
  ASSERT_EQ(listed.exitStatus, 0) << listed.errors;
  // Each instruction line ends in a comment with its address in hexadecimal.
  std::set<long> boundaries;
  for (const std::string& line : SplitLines(listed.output, "\n")) {
    size_t semicolon = line.rfind(';');
    if (semicolon == std::string::npos || line[0] == ';') continue;
    boundaries.insert(std::stol(line.substr(semicolon + 1), nullptr, 16));
  }
  for (long start : starts) EXPECT_EQ(boundaries.count(start), 1u) << start << "\n" << listed.output;
}

}  // namespace
