// The undocumented instructions behind --undocumented: every Z80 form generated from a small
// table with the bytes the processor decodes, assembled with its operands known and as
// forward references, and again by GNU as where binutils-z80 is installed; the machine
// levels the option opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/ProgramRunner.h"

namespace fs = std::filesystem;

namespace {

// One form: its source text, with {n}, {d} and {b} where an operand goes, and its bytes.
struct Form {
  std::string text;
  std::vector<int> bytes;
};

// The operand values the forms use, written as numbers (known in pass one) or as names that
// the source defines at its end (forward references).
constexpr int kN = 18;
constexpr int kIxDisplacement = 5;
constexpr int kIyDisplacement = -3;

struct IndexRegister {
  const char* name;       // "IX"
  int prefix;
  const char* halves[2];  // the halves in place of H and L
  int displacement;
};
constexpr IndexRegister kIndexRegisters[] = {
    {"IX", 0xDD, {"IXH", "IXL"}, kIxDisplacement},
    {"IY", 0xFD, {"IYH", "IYL"}, kIyDisplacement},
};

// A to L by register number; 6 is the memory slot.
struct Register {
  const char* name;
  int number;
};
constexpr Register kRegisters[] = {{"B", 0}, {"C", 1}, {"D", 2}, {"E", 3},
                                   {"H", 4}, {"L", 5}, {"A", 7}};
// The registers that may stand beside an index half: not H or L, which the prefix turns into
// the halves themselves.
constexpr Register kBesideHalf[] = {{"B", 0}, {"C", 1}, {"D", 2}, {"E", 3}, {"A", 7}};

struct Operation {
  const char* text;   // up to the operand
  int op;
};
constexpr Operation kArithmetic[] = {{"ADD A,", 0x80}, {"ADC A,", 0x88}, {"SUB ", 0x90},
                                     {"SBC A,", 0x98}, {"AND ", 0xA0},  {"XOR ", 0xA8},
                                     {"OR ", 0xB0},    {"CP ", 0xB8}};
constexpr Operation kShifts[] = {{"RLC ", 0x00}, {"RRC ", 0x08}, {"RL ", 0x10},  {"RR ", 0x18},
                                 {"SLA ", 0x20}, {"SRA ", 0x28}, {"SLL ", 0x30}, {"SRL ", 0x38}};
constexpr Operation kBitWrites[] = {{"RES ", 0x80}, {"SET ", 0xC0}};

std::vector<Form> UndocumentedZ80Forms() {
  std::vector<Form> forms;
  auto add = [&](std::string text, std::vector<int> bytes) {
    forms.push_back({std::move(text), std::move(bytes)});
  };
  for (const IndexRegister& x : kIndexRegisters) {
    const int p = x.prefix;
    const int d = x.displacement & 0xFF;
    const std::string memory = std::string("(") + x.name + "{d})";
    for (int h = 0; h < 2; ++h) {
      const std::string half = x.halves[h];
      const int hn = 4 + h;
      for (const Register& r : kBesideHalf) {
        add("LD " + std::string(r.name) + "," + half, {p, 0x40 + 8 * r.number + hn});
        add("LD " + half + "," + r.name, {p, 0x40 + 8 * hn + r.number});
      }
      for (int other = 0; other < 2; ++other) {
        add("LD " + half + "," + x.halves[other], {p, 0x40 + 8 * hn + 4 + other});
      }
      add("LD " + half + ",{n}", {p, 0x06 + 8 * hn, kN});
      add("INC " + half, {p, 0x04 + 8 * hn});
      add("DEC " + half, {p, 0x05 + 8 * hn});
      for (const Operation& a : kArithmetic) add(std::string(a.text) + half, {p, a.op + hn});
    }
    add("SLL " + memory, {p, 0xCB, d, 0x36});
    for (const Register& r : kRegisters) {
      for (const Operation& s : kShifts) {
        add(std::string(s.text) + memory + "," + r.name, {p, 0xCB, d, s.op + r.number});
      }
      for (const Operation& w : kBitWrites) {
        for (int b = 0; b < 8; ++b) {
          add(std::string(w.text) + "{b" + std::to_string(b) + "}," + memory + "," + r.name,
              {p, 0xCB, d, w.op + 8 * b + r.number});
        }
      }
    }
  }
  for (const Register& r : kRegisters) add(std::string("SLL ") + r.name, {0xCB, 0x30 + r.number});
  add("SLL (HL)", {0xCB, 0x36});
  add("IN F,(C)", {0xED, 0x70});
  add("OUT (C),0", {0xED, 0x71});
  return forms;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The form with its operands as numbers, or as the names ForwardDefinitions defines.
std::string Written(const Form& form, bool forward) {
  std::string text = form.text;
  bool iy = text.find("(IY") != std::string::npos;
  text = Replace(text, "{n}", forward ? "NV" : std::to_string(kN));
  text = Replace(text, "{d}", forward ? (iy ? "+DM" : "+DV")
                                      : (iy ? std::to_string(kIyDisplacement)
                                            : "+" + std::to_string(kIxDisplacement)));
  for (int b = 0; b < 8; ++b) {
    std::string digit = std::to_string(b);
    text = Replace(text, "{b" + digit + "}", forward ? "BT" + digit : digit);
  }
  return text;
}

std::string ForwardDefinitions() {
  std::string text = " .EQU NV," + std::to_string(kN) + "\r\n .EQU DV," +
                     std::to_string(kIxDisplacement) + "\r\n .EQU DM," +
                     std::to_string(kIyDisplacement) + "\r\n";
  for (int b = 0; b < 8; ++b) text += " .EQU BT" + std::to_string(b) + "," + std::to_string(b) + "\r\n";
  return text;
}

std::string HexOf(const std::vector<int>& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int b : bytes) {
    text += kDigits[(b >> 4) & 0xF];
    text += kDigits[b & 0xF];
  }
  return text;
}

// The forms whose bytes differ in data, which holds every form's bytes one after another.
std::string Mismatches(const std::vector<Form>& forms, const std::string& data) {
  std::string report;
  size_t at = 0;
  int shown = 0;
  for (const Form& form : forms) {
    std::string want = HexOf(form.bytes);
    std::string got = data.substr(std::min(at, data.size()), want.size());
    if (got != want && shown++ < 10) report += Written(form, false) + ": " + got + " not " + want + "\n";
    at += want.size();
  }
  if (at != data.size()) report += std::to_string(data.size() / 2) + " bytes, not " + std::to_string(at / 2) + "\n";
  return report;
}

std::string SourceOf(const std::vector<Form>& forms, bool forward) {
  std::string text;
  for (const Form& form : forms) text += " " + Written(form, forward) + "\r\n";
  if (forward) text += ForwardDefinitions();
  return text + " .END\r\n";
}

TEST(UndocumentedZ80, TheTableHas440Forms) { EXPECT_EQ(UndocumentedZ80Forms().size(), 440u); }

TEST(UndocumentedZ80, EveryFormAssemblesKnownAndForward) {
  const std::vector<Form> forms = UndocumentedZ80Forms();
  for (bool forward : {false, true}) {
    ScratchAssembly run = AssembleInScratch(kCrossZ80, SourceOf(forms, forward),
                                            {"--undocumented"});
    SCOPED_TRACE(forward ? "forward references" : "operands known in pass one");
    EXPECT_EQ(ErrorsDetected(run.run.output), 0) << run.listing;
    EXPECT_EQ(Mismatches(forms, IntelDataHex(run.object)), "");
  }
}

TEST(UndocumentedZ80, GnuAsAssemblesTheSameBytes) {
  const std::string as = FindOnPath("z80-unknown-coff-as");
  const std::string objcopy = FindOnPath("z80-unknown-coff-objcopy");
  if (as.empty() || objcopy.empty()) GTEST_SKIP() << "GNU as for the Z80 (binutils-z80) is not on the PATH";
  const std::vector<Form> forms = UndocumentedZ80Forms();
  fs::path dir = MakeScratchDir();
  std::string text;
  for (const Form& form : forms) text += "\t" + Written(form, false) + "\n";
  WriteFileText(dir / "forms.s", text);
  RunResult assembled = RunProgram(as, {"-march=z80+full", "-o", "forms.o", "forms.s"}, dir);
  ASSERT_EQ(assembled.exitStatus, 0) << assembled.errors;
  RunResult copied = RunProgram(objcopy, {"-O", "binary", "forms.o", "forms.bin"}, dir);
  ASSERT_EQ(copied.exitStatus, 0) << copied.errors;
  std::string binary = ReadFileText(dir / "forms.bin");
  RemoveScratchDir(dir);
  std::vector<int> bytes(binary.begin(), binary.end());
  for (int& b : bytes) b &= 0xFF;
  EXPECT_EQ(Mismatches(forms, HexOf(bytes)), "");

  ScratchAssembly ours = AssembleInScratch(kCrossZ80, SourceOf(forms, false), {"--undocumented"});
  EXPECT_EQ(IntelDataHex(ours.object), HexOf(bytes));
}

// The option raises the highest level the M switch accepts to 2 and selects it; the
// switches are read after the long options wherever these stand. Without it +M2 is refused.
TEST(UndocumentedLevels, TheOptionOpensLevelTwo) {
  const std::string source = " SLL B\r\n LD A,IXH\r\n .END\r\n";
  struct Case {
    std::vector<std::string> args;
    const char* data;     // the object's data bytes
    int errors;
    const char* console;  // a text the console shows
  } cases[] = {
      {{"--undocumented"}, "CB30DD7C", 0, " 0 Errors detected"},
      {{"--undocumented", "+M1"}, "CB30DD7C", 2, "opcode not implemented"},
      {{"+M1", "--undocumented"}, "CB30DD7C", 2, "opcode not implemented"},
      {{"--undocumented", "+M2"}, "CB30DD7C", 0, " 0 Errors detected"},
      {{}, "0000003E00", 2, "undefined opcode"},
  };
  for (const Case& c : cases) {
    ScratchAssembly run = AssembleInScratch(kCrossZ80, source, c.args);
    std::string where;
    for (const std::string& arg : c.args) where += arg + " ";
    EXPECT_EQ(IntelDataHex(run.object), c.data) << where;
    EXPECT_EQ(ErrorsDetected(run.run.output), c.errors) << where << run.run.output;
    EXPECT_NE(run.run.output.find(c.console), std::string::npos) << where << run.run.output;
  }
  for (const std::string& program : kEachProgram) {
    RunResult refused = AssembleInScratch(program, source, {"+M2"}).run;
    EXPECT_NE(refused.output.find("invalid machine level"), std::string::npos) << refused.output;
  }
}

// Without the option a name of the undocumented set is an ordinary name; in the editor forms a
// note after its diagnostic says which option makes it an instruction. The console form and
// the listing stay as they were.
TEST(UndocumentedLevels, EditorFormsNoteTheOptionAfterTheirNames) {
  const auto note = [](const char* place, const char* name) {
    return std::string(place) + ": note: " + name +
           " is a name of the undocumented instructions; --undocumented enables it\n";
  };
  struct Case {
    const std::string* program;
    const char* source;
    std::vector<std::string> args;
    std::string errors;
  } cases[] = {
      {&kCrossZ80, " SLL B\r\n LD A,IXH\r\n", {"--diagnostic-format=gnu"},
       "TEST.ASM:1:4: warning: undefined opcode [20]\n" + note("TEST.ASM:1:4", "SLL") +
           "TEST.ASM:2:7: warning: undefined symbol on second pass [40]\n" +
           note("TEST.ASM:2:7", "IXH")},
      {&kCross85, "\tdsub\r\n\tNOP\r\n", {"--diagnostic-format=vc"},
       "TEST.ASM(1,5): warning 20: undefined opcode\n" + note("TEST.ASM(1,5)", "DSUB")},
      // An ordinary name, and the set known: no note.
      {&kCrossZ80, " SLLX B\r\n", {"--diagnostic-format=gnu"},
       "TEST.ASM:1:5: warning: undefined opcode [20]\n"},
      {&kCrossZ80, " SLL B,C\r\n", {"--diagnostic-format=gnu", "--undocumented"},
       "TEST.ASM:1:7: warning: unnecessary expressions [7]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::vector<std::string> args = c.args;
    args.push_back("--quiet");
    ScratchAssembly editor = AssembleInScratch(*c.program, c.source, args);
    EXPECT_EQ(editor.run.errors, c.errors);
    ScratchAssembly console = AssembleInScratch(*c.program, c.source);
    EXPECT_EQ(console.run.output.find("note"), std::string::npos) << console.run.output;
    EXPECT_EQ(console.listing.find("note"), std::string::npos) << console.listing;
  }
}

TEST(UndocumentedLevels, HelpNamesTheOption) {
  for (const std::string& program : kEachProgram) {
    fs::path dir = MakeScratchDir();
    RunResult help = RunProgram(program, {"--help"}, dir);
    RemoveScratchDir(dir);
    EXPECT_NE(help.output.find("\n  --undocumented "), std::string::npos) << help.output;
    // Each program names its own instructions only.
    const bool z80 = program == kCrossZ80;
    EXPECT_EQ(help.output.find(z80 ? "DSUB" : "IXH"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find(z80 ? "(SLL, IXH, IXL, ...)" : "(ARHL, DSUB, JK, ...)"),
              std::string::npos) << help.output;
  }
}

}  // namespace
