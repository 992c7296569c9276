// The instruction references cannot drift from the back-ends: every row of
// docs/instructions-z80.md and docs/instructions-8085.md is assembled by its program with sample
// values in its placeholders and the bytes compared, the rows of refused and misread forms with
// their diagnostics too, and the forms of the tables are compared with the golden sources that
// list every form each back-end accepts, so that a form missing from either side is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/ManualTimes.h"
#include "tests/e2e/ProgramRunner.h"

namespace fs = std::filesystem;

namespace {

const fs::path kDocsDir = DOCS_DIR;
const fs::path kGoldenDir = fs::path(TEST_SOURCE_DIR) / "golden";

// One table row: a form with the bytes it assembles to; for a row of refused or misread
// forms, also the diagnostics it draws.
struct ReferenceRow {
  int line = 0;
  std::string form;
  std::string bytes;                 // "" when nothing is written
  std::string time;                  // the T-states column of a form, "21/16" for two
  bool misread = false;              // from a table of refused or misread forms
  std::vector<int> diagnostics;
};

struct Reference {
  std::vector<ReferenceRow> rows;
  std::vector<std::string> faults;
};

// The placeholder values of one run: how each is written in the source and the bytes it gives.
struct Samples {
  std::string n, nn, d, e, b;
  int nByte, nnWord, dByte, eDistance, bit;
};
const Samples kSampleSets[] = {
    {"5AH", "1234H", "7", "*+7", "5", 0x5A, 0x1234, 0x07, 7, 5},
    {"0A5H", "0FEDCH", "-3", "*-3", "2", 0xA5, 0xFEDC, 0xFD, -3, 2},
};

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Unquoted(const std::string& cell) {
  std::string text = Trim(cell);
  if (text.size() >= 2 && text.front() == '`' && text.back() == '`') text = text.substr(1, text.size() - 2);
  return text;
}

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::string text = Trim(line);
  if (text.size() < 2 || text.front() != '|' || text.back() != '|') return cells;
  std::istringstream in(text.substr(1, text.size() - 2));
  for (std::string cell; std::getline(in, cell, '|');) cells.push_back(Trim(cell));
  return cells;
}

// The tables headed `| Form | Bytes |` and `| Written | Bytes | Diagnostics | Read as |`.
Reference ReadReference(const std::string& file, const std::string& text) {
  Reference reference;
  std::istringstream in(text);
  enum class Table { None, Forms, Misread } table = Table::None;
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells = Cells(line);
    if (cells.empty()) {
      table = Table::None;
      continue;
    }
    if (cells == std::vector<std::string>{"Form", "Bytes", "T-states"} ||
        cells == std::vector<std::string>{"Form", "Bytes", "States"}) {
      table = Table::Forms;
      continue;
    }
    if (cells == std::vector<std::string>{"Written", "Bytes", "Diagnostics", "Read as"}) {
      table = Table::Misread;
      continue;
    }
    if (table == Table::None || cells[0].rfind("---", 0) == 0) continue;
    std::string where = file + ":" + std::to_string(lineNumber) + ": ";
    ReferenceRow row;
    row.line = lineNumber;
    row.misread = table == Table::Misread;
    if (cells.size() != (row.misread ? 4u : 3u)) {
      reference.faults.push_back(where + "a row of " + std::to_string(cells.size()) + " cells");
      continue;
    }
    row.form = Unquoted(cells[0]);
    row.bytes = Unquoted(cells[1]);
    if (row.bytes == "none") row.bytes.clear();
    if (!row.misread) row.time = Unquoted(cells[2]);
    if (row.misread && cells[2] != "none") {
      std::istringstream numbers(cells[2]);
      for (std::string number; std::getline(numbers, number, ',');) {
        row.diagnostics.push_back(std::atoi(Trim(number).c_str()));
      }
    }
    reference.rows.push_back(row);
  }
  return reference;
}

// The form with the samples written in for its placeholders (lower-case whole words; the
// registers are upper case).
std::string SourceForm(const std::string& form, const Samples& samples) {
  std::string result;
  for (size_t at = 0; at < form.size();) {
    if (!std::islower(static_cast<unsigned char>(form[at]))) {
      result += form[at++];
      continue;
    }
    size_t end = at;
    while (end < form.size() && std::isalnum(static_cast<unsigned char>(form[end]))) ++end;
    std::string word = form.substr(at, end - at);
    result += word == "n" ? samples.n : word == "nn" ? samples.nn : word == "d" ? samples.d
            : word == "e" ? samples.e : word == "b" ? samples.b : word;
    at = end;
  }
  return result;
}

std::string Hex(int byte) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", byte & 0xFF);
  return text;
}

// The bytes of a row's template with the samples in place, as the listing shows them; ""
// with `fault` set when the template holds something no rule reads.
std::string ExpectedBytes(const std::string& bytes, const Samples& samples, std::string& fault) {
  std::istringstream in(bytes);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  std::string result;
  static const std::regex kBitByte("([0-9A-F]{2})\\+8b");
  for (const std::string& word : words) {
    std::smatch match;
    if (word.size() == 2 && std::isxdigit(static_cast<unsigned char>(word[0])) &&
        std::isxdigit(static_cast<unsigned char>(word[1])) && word == Hex(std::stoi(word, nullptr, 16))) {
      result += word;
    } else if (word == "n") {
      result += Hex(samples.nByte);
    } else if (word == "nn") {
      result += Hex(samples.nnWord) + Hex(samples.nnWord >> 8);
    } else if (word == "d") {
      result += Hex(samples.dByte);
    } else if (word == "e") {
      result += Hex(samples.eDistance - static_cast<int>(words.size()));
    } else if (std::regex_match(word, match, kBitByte)) {
      result += Hex(std::stoi(match[1].str(), nullptr, 16) + 8 * samples.bit);
    } else {
      fault = "the byte `" + word + "` follows no placeholder rule";
      return "";
    }
  }
  return result;
}

struct Listed {
  std::string bytes;
  std::string time;   // the time field of --cycles, without its brackets
  std::vector<int> diagnostics;
};

// Assembles one line per row and reads back, per line, the listing's code field and the
// numbers of the diagnostics on standard error.
std::map<int, Listed> AssembleRows(const std::string& program, const std::vector<std::string>& lines) {
  fs::path dir = MakeScratchDir();
  std::string source;
  for (const std::string& line : lines) source += " " + line + "\r\n";
  WriteFileText(dir / "TEST.ASM", source);
  RunResult run = RunProgram(program, {"TEST", "-S", "--quiet", "--diagnostic-format=gnu", "--cycles"}, dir);
  std::map<int, Listed> listed;
  for (const std::string& raw : SplitLines(ReadFileText(dir / "TEST.LST"))) {
    std::string line;
    for (char c : raw) {
      if (c != '\f') line += c;
    }
    if (line.size() < 12 || line[6] != ' ' ||
        !std::all_of(line.begin(), line.begin() + 6, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
      continue;
    }
    Listed& entry = listed[std::stoi(line.substr(0, 6))];
    entry.bytes = Trim(line.substr(12, std::min<size_t>(16, line.size() - 12)));
    std::string time = line.size() > 36 ? Trim(line.substr(29, 7)) : "";
    if (time.size() >= 2 && time.front() == '[' && time.back() == ']') entry.time = time.substr(1, time.size() - 2);
  }
  static const std::regex kGnuLine("TEST\\.ASM:([0-9]+):.*\\[([0-9]+)\\]");
  for (const std::string& line : SplitLines(run.errors, "\n")) {
    std::smatch match;
    if (std::regex_match(line, match, kGnuLine)) {
      listed[std::stoi(match[1].str())].diagnostics.push_back(std::stoi(match[2].str()));
    }
  }
  RemoveScratchDir(dir);
  return listed;
}

std::string Numbers(const std::vector<int>& numbers) {
  std::string text;
  for (int number : numbers) {
    if (!text.empty()) text += ", ";
    text += std::to_string(number);
  }
  return text.empty() ? "none" : text;
}

// The shape of a form: its operation word and each operand as a register or condition name,
// a memory operand of one, an indexed operand, a direct address or an expression, so that the
// tables' rows (with samples in their placeholders) and the goldens' operands compare.
struct Processor {
  std::string program;
  std::string reference;
  std::vector<std::string> goldens;         // files under tests/golden that list every form
  std::set<std::string> names;              // register and condition names
  std::map<std::string, std::string> same;  // spellings that name the same operand
};

std::string OperandShape(const Processor& processor, std::string operand) {
  operand.erase(std::remove_if(operand.begin(), operand.end(), [](char c) { return c == ' ' || c == '\t'; }),
                operand.end());
  for (char& c : operand) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto name = [&](const std::string& word) {
    auto same = processor.same.find(word);
    return same == processor.same.end() ? word : same->second;
  };
  if (processor.names.count(operand)) return name(operand);
  if (operand.size() >= 2 && operand.front() == '(' && operand.back() == ')') {
    std::string inside = operand.substr(1, operand.size() - 2);
    if (processor.names.count(inside)) return "(" + name(inside) + ")";
    for (const char* index : {"IX", "IY"}) {
      if (inside.rfind(index, 0) == 0 && inside.size() > 2 && (inside[2] == '+' || inside[2] == '-')) {
        return "(" + std::string(index) + "+#)";
      }
    }
    return "(#)";
  }
  return "#";
}

std::string FormShape(const Processor& processor, const std::string& form) {
  std::string text = Trim(form);
  size_t blank = text.find_first_of(" \t");
  std::string shape = text.substr(0, blank);
  for (char& c : shape) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (blank == std::string::npos) return shape;
  std::istringstream operands(text.substr(blank));
  const char* separator = " ";
  for (std::string operand; std::getline(operands, operand, ',');) {
    shape += separator + OperandShape(processor, operand);
    separator = ",";
  }
  return shape;
}

// The instruction lines of a golden source that assemble without a diagnostic, by shape, with
// the first line of each.
std::map<std::string, std::string> GoldenShapes(const Processor& processor) {
  std::map<std::string, std::string> shapes;
  static const std::regex kLine("^(?:[A-Za-z_.][A-Za-z0-9_.]*:)?[ \t]+([^;]*[^; \t])[ \t]*;[ \t]*=([^!]*)$");
  for (const std::string& golden : processor.goldens) {
    int lineNumber = 0;
    for (const std::string& line : SplitLines(ReadFileText(kGoldenDir / golden), "\n")) {
      ++lineNumber;
      std::smatch match;
      std::string text = line;
      if (!text.empty() && text.back() == '\r') text.pop_back();
      if (!std::regex_match(text, match, kLine) || match[1].str().front() == '.') continue;
      shapes.emplace(FormShape(processor, match[1].str()),
                     "tests/golden/" + golden + ":" + std::to_string(lineNumber) + " `" + Trim(match[1].str()) + "`");
    }
  }
  return shapes;
}

const Processor kZ80 = {
    kCrossZ80, "instructions-z80.md", {"z80/forms.asm"},
    {"A", "B", "C", "D", "E", "H", "L", "I", "R", "AF", "AF'", "BC", "DE", "HL", "SP", "IX", "IY",
     "NZ", "Z", "NC", "PO", "PE", "P", "M"},
    {}};
const Processor k8085 = {
    kCross85, "instructions-8085.md", {"i8085/registers.asm", "i8085/operands.asm"},
    {"A", "B", "C", "D", "E", "H", "L", "M", "SP", "PSW", "BC", "DE", "HL"},
    {{"BC", "B"}, {"DE", "D"}, {"HL", "H"}}};

class InstructionReference : public ::testing::TestWithParam<Processor> {};

TEST_P(InstructionReference, EveryRowAssemblesToItsBytes) {
  const Processor& processor = GetParam();
  std::string file = "docs/" + processor.reference;
  Reference reference = ReadReference(file, ReadFileText(kDocsDir / processor.reference));
  for (const std::string& fault : reference.faults) ADD_FAILURE() << fault;
  ASSERT_GT(reference.rows.size(), 100u) << file << ": too few rows found";
  for (const Samples& samples : kSampleSets) {
    std::vector<std::string> lines;
    std::vector<std::string> expected;
    for (const ReferenceRow& row : reference.rows) {
      lines.push_back(SourceForm(row.form, samples));
      std::string fault;
      expected.push_back(ExpectedBytes(row.bytes, samples, fault));
      if (!fault.empty()) ADD_FAILURE() << file << ":" << row.line << ": `" << row.form << "`: " << fault;
    }
    std::map<int, Listed> listed = AssembleRows(processor.program, lines);
    for (size_t i = 0; i < reference.rows.size(); ++i) {
      const ReferenceRow& row = reference.rows[i];
      const Listed& got = listed[static_cast<int>(i) + 1];
      EXPECT_EQ(got.bytes, expected[i]) << file << ":" << row.line << ": `" << row.form << "` written as `"
                                        << lines[i] << "`: the table gives these bytes, the program others";
      if (!row.misread) {
        EXPECT_EQ(got.time, row.time) << file << ":" << row.line << ": `" << row.form
                                      << "`: the table gives this time, the program another";
      }
      EXPECT_EQ(Numbers(got.diagnostics), Numbers(row.diagnostics))
          << file << ":" << row.line << ": `" << row.form << "` written as `" << lines[i]
          << "`: the diagnostics differ from the table's";
    }
  }
}

// The golden sources list every form the back-end accepts, each with its bytes; a form there
// that no row shows, or a row whose form is none of them, means the table and the back-end
// went apart.
TEST_P(InstructionReference, TheTablesHoldEveryAcceptedFormAndNoOther) {
  const Processor& processor = GetParam();
  std::string file = "docs/" + processor.reference;
  Reference reference = ReadReference(file, ReadFileText(kDocsDir / processor.reference));
  std::map<std::string, std::string> golden = GoldenShapes(processor);
  ASSERT_GT(golden.size(), 50u) << "too few forms read from the golden sources";
  std::set<std::string> shown;
  for (const ReferenceRow& row : reference.rows) {
    if (row.misread) continue;
    std::string shape = FormShape(processor, SourceForm(row.form, kSampleSets[0]));
    shown.insert(shape);
    EXPECT_TRUE(golden.count(shape)) << file << ":" << row.line << ": `" << row.form
                                     << "` is a form no golden source lists (" << shape << ")";
  }
  for (const auto& [shape, where] : golden) {
    EXPECT_TRUE(shown.count(shape)) << where << " is a form no row of " << file << " shows (" << shape << ")";
  }
}

// Every row's time is the one its maker's manual gives the form.
TEST_P(InstructionReference, EveryRowsTimeIsTheManuals) {
  const Processor& processor = GetParam();
  const bool z80 = processor.program == kCrossZ80;
  std::string file = "docs/" + processor.reference;
  Reference reference = ReadReference(file, ReadFileText(kDocsDir / processor.reference));
  int checked = 0;
  for (const ReferenceRow& row : reference.rows) {
    if (row.misread) continue;
    const std::string form = SourceForm(row.form, kSampleSets[0]);
    const std::string shape = z80 ? manual_times::Shape(form, manual_times::kZ80Names)
                                  : manual_times::Shape(form, manual_times::kI8085Names, manual_times::kI8085Same);
    const std::string manual = z80 ? manual_times::TimeOf(manual_times::kZ80, shape)
                                   : manual_times::TimeOf(manual_times::kI8085, shape);
    EXPECT_EQ(row.time, manual) << file << ":" << row.line << ": `" << row.form << "` (" << shape << ")";
    ++checked;
  }
  EXPECT_GT(checked, 200);
}

INSTANTIATE_TEST_SUITE_P(Processors, InstructionReference, ::testing::Values(kZ80, k8085),
                         [](const ::testing::TestParamInfo<Processor>& info) {
                           return info.param.program == kCross85 ? std::string("i8085") : std::string("z80");
                         });

TEST(InstructionReferenceReader, ReadsTheTablesAndTheirPlaceholders) {
  Reference reference = ReadReference(
      "x.md", "| Form | Bytes | T-states |\n|---|---|---|\n| `LD (IX+d),n` | `DD 36 d n` | 19 |\n\nprose | not a row |\n"
              "| Kind | Names |\n|---|---|\n| `A` | `B` |\n"
              "| Written | Bytes | Diagnostics | Read as |\n|---|---|---|---|\n| `PUSH SP` | none | 17, 7 | refused |\n"
              "| Form | Bytes | T-states |\n|---|---|---|\n| `NOP` |\n");
  ASSERT_EQ(reference.rows.size(), 2u);
  EXPECT_EQ(reference.rows[0].line, 3);
  EXPECT_EQ(reference.rows[0].time, "19");
  EXPECT_EQ(SourceForm(reference.rows[0].form, kSampleSets[0]), "LD (IX+7),5AH");
  std::string fault;
  EXPECT_EQ(ExpectedBytes(reference.rows[0].bytes, kSampleSets[0], fault), "DD36075A");
  EXPECT_TRUE(reference.rows[1].misread);
  EXPECT_EQ(reference.rows[1].bytes, "");
  EXPECT_EQ(reference.rows[1].diagnostics, (std::vector<int>{17, 7}));
  EXPECT_EQ(reference.faults, std::vector<std::string>{"x.md:14: a row of 1 cells"});
  EXPECT_EQ(ExpectedBytes("18 e", kSampleSets[1], fault), "18FB");
  EXPECT_EQ(ExpectedBytes("CB 46+8b C3 nn", kSampleSets[0], fault), "CB6EC33412");
  EXPECT_EQ(ExpectedBytes("CB 4x", kSampleSets[0], fault), "");
  EXPECT_EQ(fault, "the byte `4x` follows no placeholder rule");
  EXPECT_EQ(FormShape(kZ80, "bit b3 , ( iy - D1 )"), "BIT #,(IY+#)");
  EXPECT_EQ(FormShape(kZ80, "EX AF,AF'"), "EX AF,AF'");
  EXPECT_EQ(FormShape(kZ80, "LD A,(NN+1)"), "LD A,(#)");
  EXPECT_EQ(FormShape(k8085, "INX DE"), "INX D");
}

}  // namespace
