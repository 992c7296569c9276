// Golden sources: each line of a source under tests/golden carries, in its comment, the
// bytes it must assemble to (= HH HH) and the diagnostics it must draw (!N or !N@column).
// The runner assembles the file, reads the listing and the object file back, and checks
// both directions. A file marked ;@twin is assembled again with its ;@def lines moved to
// the end, so that the same operands become forward references; one marked ;@undocumented
// is assembled with --undocumented.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "core/channels/Diagnostics.h"

namespace fs = std::filesystem;

namespace {

// Both sides of the comparison use this type: ParseMarkers fills it with what a line must draw,
// ReadListing with what was printed. The -1 is a wildcard on the wanted side; a listed diagnostic
// without a caret line gets column 0.
struct ExpectedDiagnostic {
  int code = 0;
  int column = -1;   // -1: any column
};

struct GoldenLine {
  std::string text;                        // the source line without its marker comment's effect
  std::vector<int> bytes;
  std::vector<ExpectedDiagnostic> diagnostics;
  bool definition = false;                 // ;@def
};

struct GoldenSource {
  std::vector<GoldenLine> lines;
  bool twin = false;
  bool undocumented = false;
  std::string error;                       // a malformed marker comment
};

// What the listing shows for one source line, gathered from its numbered line and the continuation
// and banner lines below it. Bytes and addresses grow together, so index k in one belongs to index
// k in the other.
struct ListedLine {
  std::vector<int> bytes;
  std::vector<int> addresses;              // one per byte
  std::vector<ExpectedDiagnostic> diagnostics;
  bool seen = false;
};

bool IsHexPair(const std::string& word) {
  return word.size() == 2 && std::isxdigit(static_cast<unsigned char>(word[0])) &&
         std::isxdigit(static_cast<unsigned char>(word[1]));
}

// The marker comment is the last ';' of the line whose remainder opens with a marker; a
// line's only comment without one is rejected so that notes go after "--".
std::string ParseMarkers(const std::string& line, GoldenLine& out) {
  // Searching from the right steps over a ';' inside a string: in .DB ";" ; = 3B the quoted one is
  // passed by. It also means that the bytes, diagnostics and @def of a line must share its last
  // comment.
  size_t semicolon = line.rfind(';');
  if (semicolon == std::string::npos) return "";
  size_t start = line.find_first_not_of(" \t", semicolon + 1);
  std::string rest = start == std::string::npos ? "" : line.substr(start);
  bool marker = !rest.empty() && (rest[0] == '=' || rest[0] == '!' || rest[0] == '@' ||
                                  rest.rfind("--", 0) == 0);
  if (!marker) {
    // In .DB ";" the lone ';' follows a quote, so it is taken for an operand and accepted. In LD
    // A,5 ; 3E 05 it follows a blank, so it is a comment whose = is missing and is rejected.
    bool onlyComment = line.find(';') == semicolon;
    bool startsComment = semicolon == 0 || line[semicolon - 1] == ' ' || line[semicolon - 1] == '\t';
    if (onlyComment && startsComment) return "comment without a marker (write ; -- text)";
    return "";
  }
  std::istringstream words(rest);
  std::string word;
  bool inBytes = false;
  while (words >> word) {
    if (word.rfind("--", 0) == 0) break;
    if (word == "=") {
      // Hex pairs count as bytes from here to the next marker. In = 3E 5 the 5 is no pair and
      // matches no other marker, so the line is rejected.
      inBytes = true;
    } else if (inBytes && IsHexPair(word)) {
      out.bytes.push_back(std::stoi(word, nullptr, 16));
    } else if (word[0] == '!' && word.size() > 1 && std::isdigit(static_cast<unsigned char>(word[1]))) {
      inBytes = false;
      ExpectedDiagnostic d;
      size_t at = word.find('@');
      d.code = std::stoi(word.substr(1, at == std::string::npos ? std::string::npos : at - 1));
      if (at != std::string::npos) {
        if (at + 1 >= word.size() || !std::isdigit(static_cast<unsigned char>(word[at + 1])))
          return "bad column in marker " + word;
        d.column = std::stoi(word.substr(at + 1));
      }
      out.diagnostics.push_back(d);
    } else if (word == "@def") {
      inBytes = false;
      out.definition = true;
    } else if (word == "@twin" || word == "@undocumented") {
      inBytes = false;
    } else {
      return "unknown marker '" + word + "'";
    }
  }
  return "";
}

GoldenSource ReadGolden(const fs::path& path) {
  GoldenSource source;
  std::istringstream text(ReadFileText(path));
  std::string line;
  int number = 0;
  while (std::getline(text, line)) {
    ++number;
    // getline leaves the CR of a CR LF ending; CheckAssembly adds its own, so one kept here would
    // be doubled.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    GoldenLine g;
    g.text = line;
    std::string error = ParseMarkers(line, g);
    if (!error.empty() && source.error.empty())
      source.error = std::string("line ") + std::to_string(number) + ": " + error;
    // Looked up in the raw line because ParseMarkers reads the last comment alone: in ; -- text
    // ;@twin ;@undocumented it meets just the second flag. The spelling must be exact, with no
    // blank after the ';'.
    if (line.find(";@twin") != std::string::npos) source.twin = true;
    if (line.find(";@undocumented") != std::string::npos) source.undocumented = true;
    // Blank and comment lines are kept too: the index plus one is the line number that
    // CheckAssembly looks up in the listing.
    source.lines.push_back(std::move(g));
  }
  return source;
}

// Compares whole words in upper case before the first ';', so .end and a labelled .END count,
// while .ENDIF or an .END in a comment does not.
bool IsEndLine(const std::string& text) {
  std::string upper;
  for (char c : text.substr(0, text.find(';'))) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::istringstream words(upper);
  std::string word;
  while (words >> word) {
    if (word == ".END") return true;
  }
  return false;
}

// The twin: every ;@def line moved to the end, before the .END line if there is one.
GoldenSource MakeTwin(const GoldenSource& source) {
  // Lines take their markers with them, so the same bytes and diagnostics are demanded at the new
  // place. X ;@def, A, .END, B becomes A, X, .END, B.
  GoldenSource twin;
  twin.undocumented = source.undocumented;
  std::vector<GoldenLine> moved, tail;
  bool endSeen = false;
  for (const GoldenLine& line : source.lines) {
    if (line.definition) moved.push_back(line);
    else if (endSeen || IsEndLine(line.text)) { endSeen = true; tail.push_back(line); }
    else twin.lines.push_back(line);
  }
  twin.lines.insert(twin.lines.end(), moved.begin(), moved.end());
  twin.lines.insert(twin.lines.end(), tail.begin(), tail.end());
  return twin;
}

// The listing prints text and not numbers, so the code is found by comparing with the messages in
// turn. The match must be exact; 0 means no such message.
int DiagnosticCodeOf(const std::string& message) {
  for (int code = 1; code <= kMessageCount; ++code) {
    if (MessageText(code) == message) return code;
  }
  return 0;
}

int HexValue(const std::string& text, size_t pos, size_t digits) {
  return std::stoi(text.substr(pos, digits), nullptr, 16);
}

// Reads the listing back: full lines, continuation lines, caret lines and banner lines.
std::string ReadListing(const std::string& listing, std::map<int, ListedLine>& lines) {
  // Both banners are 24 characters long, which lets the length of the first cut off either one
  // below.
  static const std::string kBanners[] = {"  ******  Error  ****** ", "  *****  Warning  ***** "};
  std::istringstream text(listing);
  std::string line;
  int current = 0;
  int pendingColumn = 0;
  while (std::getline(text, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    while (!line.empty() && line[0] == '\f') line.erase(0, 1);
    if (line.empty()) continue;
    bool numbered = line.size() >= 7 && line[6] == ' ' &&
                    line.find_first_not_of("0123456789") == 6;
    if (numbered) {
      current = std::stoi(line.substr(0, 6));
      ListedLine& listed = lines[current];
      listed.seen = true;
      pendingColumn = 0;
      // Column 7 is blank when the line has no address. A length of 29 keeps all eight byte
      // fields, indexes 12 to 27, inside the line.
      if (line.size() >= 29 && line[7] != ' ') {
        int address = HexValue(line, 7, 4);
        // A blank field ends the row early. With address 0100 and bytes 3E05 the entries are 0100H
        // and 0101H.
        for (int i = 0; i < 8 && line[12 + 2 * i] != ' '; ++i) {
          listed.bytes.push_back(HexValue(line, 12 + 2 * i, 2));
          listed.addresses.push_back(address + i);
        }
      }
      continue;
    }
    if (line.rfind(kBanners[0], 0) == 0 || line.rfind(kBanners[1], 0) == 0) {
      std::string message = line.substr(kBanners[0].size());
      int code = DiagnosticCodeOf(message);
      if (code == 0) return "unknown diagnostic text '" + message + "'";
      lines[current].diagnostics.push_back({code, pendingColumn});
      pendingColumn = 0;
      continue;
    }
    size_t caret = line.find('^');
    if (caret != std::string::npos && line.find_first_not_of(' ') == caret && caret + 1 == line.size()) {
      // The caret line comes before its banner, so the column waits here. Index 29 gives column 1,
      // the form that !20@1 asks for.
      pendingColumn = static_cast<int>(caret) - 28;
      continue;
    }
    if (line.size() >= 12 && line.compare(0, 7, "       ") == 0 && line[7] != ' ') {
      ListedLine& listed = lines[current];
      int address = HexValue(line, 7, 4);
      // A continuation line may end right after its bytes, so both digits are checked against its
      // length: at 18 characters i = 2 reads indexes 16 and 17, and i = 3 stops.
      for (int i = 0; i < 8 && 12 + 2 * i + 1 < static_cast<int>(line.size()) && line[12 + 2 * i] != ' '; ++i) {
        listed.bytes.push_back(HexValue(line, 12 + 2 * i, 2));
        listed.addresses.push_back(address + i);
      }
      continue;
    }
    // Blank lines aside, nothing is skipped silently: a changed listing layout fails the test
    // instead of hiding bytes or diagnostics.
    return "unexpected listing line '" + line + "'";
  }
  return "";
}

// Data bytes of an Intel hex object file, by address.
std::map<int, int> ReadIntelHex(const std::string& object) {
  std::map<int, int> bytes;
  std::istringstream text(object);
  std::string line;
  while (std::getline(text, line)) {
    // The shortest record has 11 characters: the colon, two for the count, four for the address,
    // two for the type and two for the checksum.
    if (line.size() < 11 || line[0] != ':') continue;
    int count = HexValue(line, 1, 2);
    int address = HexValue(line, 3, 4);
    if (HexValue(line, 7, 2) != 0) continue;
    // Data starts at index 9, two digits a byte. Addresses wrap at 64K, and a byte loaded twice
    // keeps its later value.
    for (int i = 0; i < count; ++i) bytes[(address + i) & 0xFFFF] = HexValue(line, 9 + 2 * i, 2);
  }
  return bytes;
}

std::string Hex(const std::vector<int>& bytes) {
  std::string text;
  char pair[4];
  for (int b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X ", b);
    text += pair;
  }
  return text.empty() ? "(none)" : text;
}

std::string Codes(const std::vector<ExpectedDiagnostic>& list) {
  std::string text;
  for (const ExpectedDiagnostic& d : list) text += std::string("!") + std::to_string(d.code) + std::string("@") + std::to_string(d.column) + " ";
  return text.empty() ? "(none)" : text;
}

// Compares the listing with the markers and the object file with the listing. A failed ASSERT ends
// the function, as nothing after it could be compared; the EXPECT checks let the remaining lines
// be reported as well.
void CheckAssembly(const std::string& program, const GoldenSource& source, const std::string& label) {
  fs::path dir = MakeScratchDir();
  std::string text;
  for (const GoldenLine& line : source.lines) text += line.text + "\r\n";
  WriteFileText(dir / "GOLDEN.ASM", text);
  std::vector<std::string> args = {"GOLDEN", "-S"};
  if (source.undocumented) args.insert(args.begin(), "--undocumented");
  RunResult run = RunProgram(program, args, dir);
  // Status 0 is demanded even of sources whose markers expect diagnostics: these show in the
  // listing and not in the exit status.
  ASSERT_EQ(run.exitStatus, 0) << label << run.output << run.errors;
  std::map<int, ListedLine> listed;
  std::string error = ReadListing(ReadFileText(dir / "GOLDEN.LST"), listed);
  ASSERT_EQ(error, "") << label;
  std::map<int, int> object = ReadIntelHex(ReadFileText(dir / "GOLDEN.OBJ"));
  bool checkObject = text.find("SEGMENT") == std::string::npos && text.find("segment") == std::string::npos;

  for (size_t i = 0; i < source.lines.size(); ++i) {
    const GoldenLine& want = source.lines[i];
    // operator[] adds an empty entry for a line the listing lacks, which then fails on seen.
    const ListedLine& got = listed[static_cast<int>(i + 1)];
    std::string where = label + std::string(" line ") + std::to_string(i + 1) + ": " + want.text;
    EXPECT_TRUE(got.seen) << where << " (not in the listing)";
    EXPECT_EQ(Hex(got.bytes), Hex(want.bytes)) << where;
    bool same = got.diagnostics.size() == want.diagnostics.size();
    for (size_t k = 0; same && k < want.diagnostics.size(); ++k) {
      same = got.diagnostics[k].code == want.diagnostics[k].code &&
             (want.diagnostics[k].column < 0 || got.diagnostics[k].column == want.diagnostics[k].column);
    }
    EXPECT_TRUE(same) << where << "\n  expected " << Codes(want.diagnostics) << "\n  listed   "
                      << Codes(got.diagnostics);
    if (checkObject) {
      for (size_t k = 0; k < got.bytes.size(); ++k) {
        auto at = object.find(got.addresses[k] & 0xFFFF);
        EXPECT_TRUE(at != object.end() && at->second == got.bytes[k])
            << where << " (object file differs at " << got.addresses[k] << ")";
      }
    }
  }
  RemoveScratchDir(dir);
}

struct GoldenCase {
  std::string program;
  fs::path path;
};

std::vector<GoldenCase> FindGoldenSources() {
  std::vector<GoldenCase> cases;
  fs::path root = fs::path(TEST_SOURCE_DIR) / "golden";
  auto add = [&](const std::string& folder, const std::vector<std::string>& programs) {
    if (!fs::is_directory(root / folder)) return;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(root / folder)) {
      if (entry.path().extension() == ".asm") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      for (const std::string& program : programs) cases.push_back({program, file});
    }
  };
  add("z80", {kCrossZ80});
  add("i8085", {kCross85});
  add("common", {kCrossZ80, kCross85});
  return cases;
}

class GoldenTest : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTest, BytesAndDiagnosticsMatchTheMarkers) {
  const GoldenCase& c = GetParam();
  GoldenSource source = ReadGolden(c.path);
  ASSERT_EQ(source.error, "") << c.path;
  CheckAssembly(c.program, source, c.path.filename().string() + " ");
  if (source.twin) CheckAssembly(c.program, MakeTwin(source), c.path.filename().string() + " (twin) ");
}

// googletest wants unique names of letters, digits and underscores. The folder is part of the name
// so that files with the same stem in z80 and common stay apart; a stem such as ld-a becomes ld_a.
std::string CaseName(const testing::TestParamInfo<GoldenCase>& info) {
  std::string name = fs::path(info.param.program).filename().string() + "_" +
                     info.param.path.parent_path().filename().string() + "_" +
                     info.param.path.stem().string();
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

// The runner itself must refuse what it cannot read, or a typo would pass silently.
TEST(GoldenMarkers, AreReadOrRejected) {
  struct Case {
    const char* line;
    const char* error;        // "" when accepted
    const char* bytes;
    const char* diagnostics;
  } cases[] = {
      {" LD A,5 ; = 3E 05", "", "3E 05 ", "(none)"},
      {" LD A,5 ; = 3e 05 -- note", "", "3E 05 ", "(none)"},
      {" FOO ; !20@1 = 00 00 00", "", "00 00 00 ", "!20@1 "},
      {" .DB \";\" ; = 3B", "", "3B ", "(none)"},
      {" LD A,5", "", "(none)", "(none)"},
      {"X .EQU 5 ;@def", "", "(none)", "(none)"},
      {"; -- text ;@twin ;@undocumented", "", "(none)", "(none)"},
      {" LD A,5 ; = 3E 05 ?", "unknown marker '?'", "", ""},
      {" LD A,5 ; 3E 05", "comment without a marker (write ; -- text)", "", ""},
      {" LD A,5 ; !20@x", "bad column in marker !20@x", "", ""},
      {" LD A,5 ; = 3E 5", "unknown marker '5'", "", ""},
  };
  for (const Case& c : cases) {
    GoldenLine line;
    EXPECT_EQ(ParseMarkers(c.line, line), c.error) << c.line;
    // A rejected line may have been read in part, as = 3E 05 ? has stored two bytes by the time of
    // its error, so its bytes and diagnostics are not compared.
    if (*c.error != 0) continue;
    EXPECT_EQ(Hex(line.bytes), c.bytes) << c.line;
    EXPECT_EQ(Codes(line.diagnostics), c.diagnostics) << c.line;
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, GoldenTest, testing::ValuesIn(FindGoldenSources()), CaseName);
// With no golden sources the list of cases is empty, and googletest would report a parameterized
// suite without tests as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoldenTest);

}  // namespace
