/*
 * Two stages share the DocExample records: FindDocExamples splits Markdown text into lines and
 * lets Scanner turn them into examples and faults, then CheckDocExample writes one example's files
 * to a scratch directory, runs the program there and compares what came out. All comparing goes
 * through ComparableLine on both sides, so line ends and trailing blanks play no part in a match.
 * The link and heading functions stand apart from this and share only the walk over lines outside
 * fenced blocks. Malformed examples are recorded as faults and left out of the result.
 */
#include "tests/e2e/DocExamples.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

#include "tests/e2e/ProgramRunner.h"

namespace fs = std::filesystem;

namespace {

// Each kind other than console and stderr needs a row in kShownFiles, because CheckDocExample
// finds the file to read there; the message for an unknown block kind lists the kinds by hand.
const std::vector<std::string> kShownKinds = {"listing", "console", "stderr", "object", "symbols",
                                              "image", "com", "equ", "sld"};
// The files the file kinds show; image and com as `hexdump -C` shows them.
const struct {
  const char* kind;
  const char* file;
  bool dumped;
} kShownFiles[] = {{"listing", "TEST.LST", false}, {"object", "TEST.OBJ", false},
                   {"symbols", "TEST.sym", false}, {"image", "TEST.BIN", true},
                   {"com", "TEST.COM", true},      {"equ", "TEST.EQU", false},
                   {"sld", "TEST.SLD", false}};
// The fault text in ReadExample names these programs too, so the two change together.
const std::vector<std::string> kPrograms = {"crossz80", "cross85"};

// A project file's bytes: source lines with CR LF ends, or the bytes of pairs of hex digits.
std::string FileBytes(bool hex, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) {
    if (!hex) {
      bytes += line + "\r\n";
      continue;
    }
    // Pairs must be separated by blanks: `3E 01` becomes the two bytes 3E and 01. std::stoi throws
    // on a word that does not begin with a hex digit.
    std::istringstream in(line);
    for (std::string pair; in >> pair;) bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
  }
  return bytes;
}

bool IsShownKind(const std::string& info) {
  return std::find(kShownKinds.begin(), kShownKinds.end(), info) != kShownKinds.end();
}

// Only blanks and tabs go, not CR; a line of nothing else gives an empty string, which
// SkipBlankLines relies on.
std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool IsFence(const std::string& line) { return Trim(line).rfind("```", 0) == 0; }

// The scanner over one file's lines; `at` is the index of the next line to read.
struct Scanner {
  // A reference, so the string passed in must outlive the scanner.
  const std::string& file;
  std::vector<std::string> lines;
  size_t at = 0;
  DocScan scan;

  // Takes an index counted from 0 and reports a line number counted from 1.
  void Fault(size_t index, const std::string& what) {
    scan.faults.push_back(file + ":" + std::to_string(index + 1) + ": " + what);
  }
  void SkipBlankLines() {
    while (at < lines.size() && Trim(lines[at]).empty()) ++at;
  }
  // Reads the fenced block whose opening fence is lines[at]; false when it has no closing fence.
  bool ReadBlock(std::string& info, std::vector<std::string>& body) {
    size_t opening = at;
    info = Trim(Trim(lines[at]).substr(3));
    body.clear();
    for (++at; at < lines.size(); ++at) {
      // Only a bare fence closes the block; three backticks followed by a word stay in the body.
      // `at` moves past the fence, so the caller goes on with the line after the block.
      if (Trim(lines[at]) == "```") {
        ++at;
        return true;
      }
      body.push_back(lines[at]);
    }
    Fault(opening, "fenced block without a closing fence");
    return false;
  }
  // Entered with `at` just past the check comment. Each early return records a fault, here or in
  // ReadBlock, and drops the example; `at` stays where reading stopped, and Run resumes there.
  void ReadExample(size_t commentIndex, const std::vector<std::string>& words) {
    DocExample example;
    example.file = file;
    example.line = static_cast<int>(commentIndex) + 1;
    // words[0] is `check`, so the program is words[1] and the rest are its arguments.
    if (words.size() < 2 ||
        std::find(kPrograms.begin(), kPrograms.end(), words[1]) == kPrograms.end()) {
      Fault(commentIndex, "check comment without a program (crossz80 or cross85)");
      return;
    }
    example.program = words[1];
    example.arguments.assign(words.begin() + 2, words.end());
    SkipBlankLines();
    std::string info;
    if (at >= lines.size() || !IsFence(lines[at])) {
      Fault(commentIndex, "check comment not followed by an asm block");
      return;
    }
    size_t sourceIndex = at;
    if (!ReadBlock(info, example.source)) return;
    if (info != "asm") {
      Fault(sourceIndex, "check comment followed by a `" + info + "` block, not an asm block");
      return;
    }
    // Takes fenced blocks as long as only blank lines separate them. The first other line, such as
    // prose or the next check comment, ends the example and is left for Run.
    for (;;) {
      SkipBlankLines();
      if (at >= lines.size() || !IsFence(lines[at])) break;
      size_t blockIndex = at;
      ShownOutput shown;
      if (!ReadBlock(info, shown.lines)) return;
      // The blank after the word matters: info is trimmed, so a second plain `asm` block does not
      // match and is reported as an unknown kind. For `hex DATA.BIN` the name is `DATA.BIN`, and
      // the first letter selects the hex reading.
      if (info.rfind("asm ", 0) == 0 || info.rfind("hex ", 0) == 0) {
        example.files.emplace_back(Trim(info.substr(4)), FileBytes(info[0] == 'h', shown.lines));
        continue;
      }
      if (!IsShownKind(info)) {
        Fault(blockIndex, "unknown block kind `" + info +
                              "` in the example (listing, console, stderr, object, symbols, "
                              "image, com or equ)");
        return;
      }
      shown.kind = info;
      shown.line = static_cast<int>(blockIndex) + 1;
      example.shown.push_back(shown);
    }
    // Without a shown block there would be nothing to compare, and the example would pass whatever
    // the program did.
    if (example.shown.empty()) {
      Fault(commentIndex, "example shows no output block after its source");
      return;
    }
    scan.examples.push_back(example);
  }
  void Run() {
    while (at < lines.size()) {
      size_t index = at;
      std::string line = Trim(lines[at]);
      if (IsFence(line)) {
        std::string info;
        std::vector<std::string> body;
        // An unclosed block has taken all remaining lines, so there is nothing left to scan.
        if (!ReadBlock(info, body)) return;
        // ReadExample consumes the blocks of its example itself, so an output block met here
        // belongs to none.
        if (IsShownKind(info)) {
          Fault(index, "a `" + info + "` block that no check comment introduces");
        }
        continue;
      }
      // Must come before ReadExample, which expects `at` to be past the comment.
      ++at;
      if (line.rfind("<!--", 0) != 0) continue;
      std::string inside = line.substr(4);
      // For `<!-- check crossz80 -->` the text after the opening mark ends in `-->`, which is cut
      // off before the split into words. The size test keeps the subtraction from wrapping.
      bool closed = inside.size() >= 3 && inside.compare(inside.size() - 3, 3, "-->") == 0;
      if (closed) inside.erase(inside.size() - 3);
      std::vector<std::string> words = Words(inside);
      if (words.empty() || words[0] != "check") continue;
      if (!closed) {
        Fault(index, "check comment not closed on its own line");
        continue;
      }
      ReadExample(index, words);
    }
  }
};

std::vector<std::string> ComparableLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(ComparableLine(line));
  return lines;
}

std::string Quote(const std::string& line) { return "`" + line + "`"; }

// A binary file as `hexdump -C` shows it: 16 bytes a line, a run of lines like the one before
// as one `*`, and the length at the end.
std::string HexDump(const std::string& bytes) {
  std::string dump;
  bool starred = false;
  char field[32];
  for (size_t at = 0; at < bytes.size(); at += 16) {
    size_t count = std::min<size_t>(16, bytes.size() - at);
    // Compares with the 16 bytes just before, so a shorter last line is always printed in full. 48
    // equal bytes give the line at 00000000, one `*` and the length 00000030.
    if (at > 0 && count == 16 && bytes.compare(at, 16, bytes, at - 16, 16) == 0) {
      if (!starred) dump += "*\n";
      starred = true;
      continue;
    }
    starred = false;
    std::snprintf(field, sizeof field, "%08zx  ", at);
    dump += field;
    std::string text;
    for (size_t i = 0; i < 16; ++i) {
      if (i < count) {
        unsigned char byte = static_cast<unsigned char>(bytes[at + i]);
        std::snprintf(field, sizeof field, "%02x ", byte);
        dump += field;
        text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
      } else {
        // Pads a short last line so that its text column stays aligned.
        dump += "   ";
      }
      if (i == 7) dump += " ";
    }
    dump += " |" + text + "|\n";
  }
  if (!bytes.empty()) {
    std::snprintf(field, sizeof field, "%08zx", bytes.size());
    dump += std::string(field) + "\n";
  }
  return dump;
}

// Where the shown lines differ from the actual ones; empty when they match (as an excerpt, or
// whole).
std::string FirstDifference(const std::vector<std::string>& expected,
                            const std::vector<std::string>& actual, bool whole) {
  if (whole) {
    // Runs to the longer of the two lists, so surplus lines on either side count as a difference.
    for (size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
      if (i >= expected.size()) return "the file goes on after the shown lines with " + Quote(actual[i]);
      if (i >= actual.size()) return "line " + std::to_string(i + 1) + " " + Quote(expected[i]) + ": the file ends before it";
      if (expected[i] != actual[i]) {
        return "line " + std::to_string(i + 1) + ": shown " + Quote(expected[i]) + ", got " + Quote(actual[i]);
      }
    }
    return "";
  }
  size_t bestStart = 0, bestLength = 0;
  for (size_t start = 0; start < actual.size(); ++start) {
    size_t length = 0;
    while (length < expected.size() && start + length < actual.size() &&
           actual[start + length] == expected[length]) {
      ++length;
    }
    if (length == expected.size()) return "";
    if (length > bestLength) bestStart = start, bestLength = length;
  }
  // An empty block matches even empty output, where the loop never runs; this also guards
  // expected[0] below.
  if (expected.empty()) return "";
  if (bestLength == 0) return "line 1 " + Quote(expected[0]) + " is not in the output";
  size_t at = bestStart + bestLength;
  return "line " + std::to_string(bestLength + 1) + ": shown " + Quote(expected[bestLength]) +
         (at < actual.size() ? ", got " + Quote(actual[at]) : ", but the output ends there");
}

}  // namespace

// CR goes before the trailing blanks are cut, so `A`, a blank and a CR come out as `A`.
std::string ComparableLine(const std::string& line) {
  std::string result;
  for (char c : line) {
    if (c != '\r' && c != '\f') result += c;
  }
  while (!result.empty() && (result.back() == ' ' || result.back() == '\t')) result.pop_back();
  return result;
}

DocScan FindDocExamples(const std::string& file, const std::string& text) {
  Scanner scanner{file, {}, 0, {}};
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Trim keeps CR, so without this a closing fence in a file with CR LF ends would not be
    // recognised.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    scanner.lines.push_back(line);
  }
  scanner.Run();
  return scanner.scan;
}

std::string CheckDocExample(const DocExample& example, const std::string& programPath) {
  fs::path dir = MakeScratchDir();
  std::string source;
  for (const std::string& line : example.source) source += line + "\r\n";
  WriteFileText(dir / "TEST.ASM", source);
  for (const auto& [name, bytes] : example.files) {
    // A name may contain a directory, which has to exist before the file is written.
    fs::create_directories((dir / name).parent_path());
    WriteFileText(dir / name, bytes);
  }
  // The source name comes first, without extension; the names in kShownFiles are built on the same
  // TEST.
  std::vector<std::string> args = {"TEST"};
  args.insert(args.end(), example.arguments.begin(), example.arguments.end());
  RunResult run = RunProgram(programPath, args, dir);
  std::ostringstream report;
  for (const ShownOutput& shown : example.shown) {
    std::string actual;
    bool present = true;
    if (shown.kind == "console") {
      actual = run.output;
    } else if (shown.kind == "stderr") {
      actual = run.errors;
    } else {
      for (const auto& [kind, file, dumped] : kShownFiles) {
        if (shown.kind != kind) continue;
        present = fs::exists(dir / file);
        if (present) actual = dumped ? HexDump(ReadFileText(dir / file)) : ReadFileText(dir / file);
      }
    }
    std::vector<std::string> expected;
    for (const std::string& line : shown.lines) expected.push_back(ComparableLine(line));
    // Listing, console and stderr blocks may be excerpts; the other kinds must show the file from
    // its first line to its last.
    std::string difference =
        present ? FirstDifference(expected, ComparableLines(actual),
                                  shown.kind != "listing" && shown.kind != "console" &&
                                      shown.kind != "stderr")
                : "the run wrote no such file";
    if (difference.empty()) continue;
    report << example.file << ":" << example.line << ": example (" << example.program;
    for (const std::string& arg : args) report << " " << arg;
    report << "): its " << shown.kind << " block at line " << shown.line << ", " << difference
           << "\nthe run gave:\n" << actual << (actual.empty() || actual.back() == '\n' ? "" : "\n");
    // Only the first mismatch is reported. Leaving the loop rather than returning lets the scratch
    // directory be removed below.
    break;
  }
  RemoveScratchDir(dir);
  return report.str();
}

namespace {

// Calls visit(lineIndex, line) for every line outside fenced blocks.
template <typename Visit>
void ForEachProseLine(const std::string& text, Visit visit) {
  std::istringstream in(text);
  bool fenced = false;
  int index = 0;
  // The index also advances over fenced lines, so it remains the position in the whole text.
  for (std::string line; std::getline(in, line); ++index) {
    if (IsFence(line)) {
      fenced = !fenced;
    } else if (!fenced) {
      visit(index, line);
    }
  }
}

}  // namespace

std::vector<DocLink> FindDocLinks(const std::string& text) {
  std::vector<DocLink> links;
  ForEachProseLine(text, [&](int index, const std::string& line) {
    for (size_t at = line.find("]("); at != std::string::npos; at = line.find("](", at + 2)) {
      size_t end = line.find(')', at + 2);
      if (end == std::string::npos) break;
      std::string target = line.substr(at + 2, end - at - 2);
      size_t hash = target.find('#');
      // With no `#`, hash is npos and substr takes the whole target. `A.md#top` gives the file
      // `A.md` and the anchor `top`; `#top` gives an empty file.
      std::string file = target.substr(0, hash);
      bool markdown = file.size() > 3 && file.compare(file.size() - 3, 3, ".md") == 0;
      if (!markdown && !file.empty()) continue;
      // Leaves out the empty target of `[text]()`.
      if (file.empty() && hash == std::string::npos) continue;
      links.push_back({index + 1, file, hash == std::string::npos ? "" : target.substr(hash + 1)});
    }
  });
  return links;
}

std::vector<std::string> HeadingAnchors(const std::string& text) {
  std::vector<std::string> anchors;
  ForEachProseLine(text, [&](int, const std::string& line) {
    size_t marks = line.find_first_not_of('#');
    // Skips lines that do not start with `#`, lines of nothing but `#`, and those without a blank
    // after the marks.
    if (marks == 0 || marks == std::string::npos || line[marks] != ' ') return;
    std::string anchor;
    for (char c : Trim(line.substr(marks))) {
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') {
        anchor += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      } else if (c == ' ') {
        // Each blank gives its own `-`, with no merging: `A & B` becomes `a--b`.
        anchor += '-';
      }
    }
    anchors.push_back(anchor);
  });
  return anchors;
}
