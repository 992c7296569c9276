// Sources of a million lines and more, generated at test time: the record stream and the
// expression list both spill, deferred expressions are cut at block ends and carried into the
// next block, equates are assigned in pass two, and the object file must hold exactly the bytes
// the generator computed; the listing's line numbers wrap after six nines. Peak memory must
// not grow with the length of the source. Small sources around the first spill of each
// buffer pin the block boundaries.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "platform/HostProcess.h"

namespace fs = std::filesystem;

namespace {

struct Flavour {
  const std::string* program;
  const char* loadA;   // opcode 3E in both instruction sets
  const char* loadHL;  // 21
  const char* jump;    // C3
  const char* loadB;   // 06
};

const Flavour kZ80 = {&kCrossZ80, "LD A,", "LD HL,", "JP ", "LD B,"};
const Flavour k8085 = {&kCross85, "MVI A,", "LXI H,", "JMP ", "MVI B,"};

// A fixed set of symbols whatever the length: equates defined at the very end (so every use
// is a forward reference), chained equates near the start that refer to them (assigned in
// pass two), and labels in a tail region at F000.
constexpr int kEquates = 1500;
constexpr int kChained = 200;
constexpr int kTailLabels = 256;
constexpr uint16_t kTailBase = 0xF000;

std::string Name(char group, int i) {
  char name[16];
  std::snprintf(name, sizeof name, "%c%c%c%04d", 'A' + i % 26, 'A' + (i / 26) % 26, group, i);
  return name;
}

uint16_t EquateValue(int i) { return static_cast<uint16_t>(i * 40503u + 0x1234u); }
int ChainLeft(int j) { return (j * 37) % kEquates; }
int ChainRight(int j) { return (j * 101 + 7) % kEquates; }
uint16_t ChainedValue(int j) {
  return static_cast<uint16_t>(EquateValue(ChainLeft(j)) + EquateValue(ChainRight(j)));
}

// Writes the source and, beside it, the bytes the object file must hold, in emission order,
// as (address << 8 | byte) words.
struct SourceWriter {
  std::ofstream source;
  std::ofstream expected;
  long lines = 0;
  uint16_t location = 0;
};

void Line(SourceWriter& out, const std::string& text) {
  out.source << text << "\r\n";
  ++out.lines;
}

void Org(SourceWriter& out, uint16_t address) {
  char text[32];
  std::snprintf(text, sizeof text, "        .ORG %05XH", address);
  Line(out, text);
  out.location = address;
}

void Byte(SourceWriter& out, unsigned value) {
  uint32_t word = static_cast<uint32_t>(out.location) << 8 | (value & 0xFF);
  out.expected.write(reinterpret_cast<const char*>(&word), sizeof word);
  out.location = static_cast<uint16_t>(out.location + 1);
}

void WordLowFirst(SourceWriter& out, unsigned value) {
  Byte(out, value);
  Byte(out, value >> 8);
}

void WordHighFirst(SourceWriter& out, unsigned value) {
  Byte(out, value >> 8);
  Byte(out, value);
}

void WriteLargeSource(const Flavour& cpu, long totalLines, const fs::path& source,
                      const fs::path& expected) {
  SourceWriter out{std::ofstream(source, std::ios::binary),
                   std::ofstream(expected, std::ios::binary)};
  const long tailLines = 1 + kTailLabels + kEquates + 1;
  Line(out, "; generated: every operand below refers forward");
  Org(out, 0);
  for (int j = 0; j < kChained; ++j) {
    Line(out, "        .EQU " + Name('G', j) + "," + Name('F', ChainLeft(j)) + "+" +
             Name('F', ChainRight(j)));
  }
  int origins = 0;
  for (long i = 0; out.lines < totalLines - tailLines; ++i) {
    if (out.location > 0xE800) Org(out, static_cast<uint16_t>((++origins * 0x0ABC) % 0xE000));
    int s = static_cast<int>((i * 7919) % kEquates);
    int t = static_cast<int>((i * 104729 + 3) % kEquates);
    int u = static_cast<int>(i % kChained);
    int k = static_cast<int>(i % kTailLabels);
    uint16_t vs = EquateValue(s), vt = EquateValue(t);
    switch (i % 9) {
      case 0:
        Line(out, std::string("        ") + cpu.loadA + Name('F', s) + " AND 0FFH");
        Byte(out, 0x3E);
        Byte(out, vs);
        break;
      case 1:  // the longest expression: five operand and operator entries
        Line(out, std::string("        ") + cpu.loadHL + Name('F', s) + "+" + Name('F', t) + "*3-" +
                 Name('G', u));
        Byte(out, 0x21);
        WordLowFirst(out, static_cast<uint16_t>(vs + vt * 3 - ChainedValue(u)));
        break;
      case 2:
        Line(out, std::string("        ") + cpu.jump + Name('T', k) + "   ; forward jump");
        Byte(out, 0xC3);
        WordLowFirst(out, kTailBase + k);
        break;
      case 3:
        Line(out, "        .DB 1," + Name('F', s) + " AND 7FH,\"xy\",(" + Name('F', s) + "+" +
                 Name('F', t) + ") SHR 8,-2");
        Byte(out, 1);
        Byte(out, vs & 0x7F);
        Byte(out, 'x');
        Byte(out, 'y');
        Byte(out, static_cast<uint16_t>(vs + vt) >> 8);
        Byte(out, 0xFE);
        break;
      case 4:
        Line(out, "        .DW " + Name('F', s) + ",1234H," + Name('F', s) + "-" + Name('F', t));
        WordHighFirst(out, vs);
        WordHighFirst(out, 0x1234);
        WordHighFirst(out, static_cast<uint16_t>(vs - vt));
        break;
      case 5:
        Line(out, "        .DRW " + Name('G', u) + "," + Name('T', k));
        WordLowFirst(out, ChainedValue(u));
        WordLowFirst(out, kTailBase + k);
        break;
      case 6:
        Line(out, std::string("        ") + cpu.loadB + "12H");
        Byte(out, 0x06);
        Byte(out, 0x12);
        break;
      case 7: {  // a data line of 20 bytes: two continuation records
        std::string line = "        .DB ";
        for (int item = 0; item < 20; ++item) {
          int x = (s + item) % kEquates;
          if (item > 0) line += ",";
          if (item % 2 == 0) {
            line += Name('F', x) + " AND 0FFH";
            Byte(out, EquateValue(x));
          } else {
            line += std::to_string(item);
            Byte(out, item);
          }
        }
        Line(out, line);
        break;
      }
      default:
        Line(out, "        NOP             ; nothing deferred here");
        Byte(out, 0);
        break;
    }
  }
  Org(out, kTailBase);
  for (int k = 0; k < kTailLabels; ++k) {
    Line(out, Name('T', k) + ": NOP");
    Byte(out, 0);
  }
  for (int i = 0; i < kEquates; ++i) {
    Line(out, "        .EQU " + Name('F', i) + "," + std::to_string(EquateValue(i)));
  }
  Line(out, "        .END");
}

// A forked child starts with its parent's resident pages, which count towards its peak; so
// the test process must stay small, and the generator's temporaries (which a sanitizer's
// quarantine would keep resident) are made in a process of their own where the host forks.
void WriteLargeSourceApart(const Flavour& cpu, long totalLines, const fs::path& source,
                           const fs::path& expected) {
  struct Work {
    const Flavour& cpu;
    long totalLines;
    const fs::path &source, &expected;
  } work{cpu, totalLines, source, expected};
  ASSERT_TRUE(RunApart(
      [](void* context) {
        Work& w = *static_cast<Work*>(context);
        WriteLargeSource(w.cpu, w.totalLines, w.source, w.expected);
        return true;
      },
      &work));
}

std::vector<uint32_t> ReadExpected(const fs::path& path) {
  std::string raw = ReadFileText(path);
  std::vector<uint32_t> words(raw.size() / sizeof(uint32_t));
  std::memcpy(words.data(), raw.data(), words.size() * sizeof(uint32_t));
  return words;
}

std::string Summary(long lines) {
  char text[80];
  std::snprintf(text, sizeof text, "%06ld lines assembled\n     0 Errors detected\n",
                (lines + 1) % 1000000);
  return text;
}

void ExpectObjectMatches(const fs::path& dir, const fs::path& expectedPath) {
  ObjectBytes object = ParseIntelHex(ReadFileText(dir / "BIG.OBJ"));
  std::vector<uint32_t> expected = ReadExpected(expectedPath);
  EXPECT_TRUE(object.ok);
  EXPECT_EQ(object.endRecord, ":00000001FF");
  ASSERT_EQ(object.bytes.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    if (object.bytes[i] != expected[i]) {
      FAIL() << "byte " << i << ": object has " << std::hex << object.bytes[i] << ", expected "
             << expected[i] << " (address << 8 | byte)";
    }
  }
}

// Six digits of line number: 999999 is followed by 000000, and every source line is listed.
void ExpectLineNumbersWrap(const fs::path& listing) {
  std::string text = ReadFileText(listing);
  size_t last = text.find("\r\n999999 ");
  ASSERT_NE(last, std::string::npos);
  size_t wrapped = text.find("\r\n000000 ", last);
  ASSERT_NE(wrapped, std::string::npos);
  EXPECT_EQ(text.find("\r\n", last + 2), wrapped);
  // The millionth line is the last: .END, after the tail's NOPs.
  char end[64];
  std::snprintf(end, sizeof end, "000000 %04X                          .END",
                kTailBase + kTailLabels);
  EXPECT_EQ(text.substr(wrapped + 2, text.find("\r\n", wrapped + 2) - wrapped - 2), end);
}

void ExpectNoSpillFileLeft(const fs::path& dir) {
  EXPECT_EQ(SpillFilesIn(dir), std::vector<std::string>{});
}

class LargeSource : public testing::TestWithParam<const Flavour*> {};

TEST_P(LargeSource, MillionLinesGiveExactObjectAndFlatMemory) {
  const Flavour& cpu = *GetParam();
  fs::path dir = MakeScratchDir();
  struct Size {
    long lines;
    RunResult run;
  } sizes[] = {{250000, {}}, {1000000, {}}};
  for (Size& size : sizes) {
    WriteLargeSourceApart(cpu, size.lines, dir / "BIG.ASM", dir / "expected.bin");
    size.run = RunProgram(*cpu.program, {"BIG"}, dir);
    ASSERT_EQ(size.run.exitStatus, 0) << size.run.errors;
    EXPECT_EQ(size.run.errors, "");
    EXPECT_NE(size.run.output.find(Summary(size.lines)), std::string::npos) << size.run.output;
    EXPECT_EQ(size.run.output.find("sync"), std::string::npos);
    ExpectNoSpillFileLeft(dir);
    if (size.lines == 1000000) {
      ExpectObjectMatches(dir, dir / "expected.bin");
      ExpectLineNumbersWrap(dir / "BIG.LST");
    }
  }
  // The symbol count is the same at both lengths; the buffers are fixed. Anything beyond a
  // little allocator noise is memory that grows with the source.
  EXPECT_LE(sizes[1].run.peakRssKiB, sizes[0].run.peakRssKiB + 1024)
      << "peak RSS " << sizes[0].run.peakRssKiB << " KiB at 250k lines, "
      << sizes[1].run.peakRssKiB << " KiB at 1M lines";
  RemoveScratchDir(dir);
}

// Sources just below, at and just above the point where a buffer first spills: a comment
// line costs one record byte, a line of literal code three, a deferred byte two record bytes
// and two, three or four expression entries (three: a block of exactly 1023 entries). Every
// byte must still arrive, in order, with no loss of step.
TEST_P(LargeSource, SpillBoundariesKeepEveryByte) {
  const Flavour& cpu = *GetParam();
  struct Sweep {
    const char* what;
    int from, to;
    std::string (*line)(int i);
    int (*value)(int i);  // the line's one byte, -1 for none
  } sweeps[] = {
      {"record stream, line ends", 8180, 8195, [](int) { return std::string("; nothing"); },
       [](int) { return -1; }},
      {"record stream, literal bytes", 2720, 2735, [](int) { return std::string("        NOP"); },
       [](int) { return 0; }},
      {"expression list, two entries", 505, 515,
       [](int) { return std::string("        .DB FWD"); }, [](int) { return 0x40; }},
      {"expression list, three entries", 336, 346,
       [](int) { return std::string("        .DB -FWD"); }, [](int) { return 0xC0; }},
      {"expression list, four entries", 250, 260,
       [](int i) { return "        .DB FWD+" + std::to_string(i % 7); },
       [](int i) { return 0x40 + i % 7; }},
  };
  fs::path dir = MakeScratchDir();
  for (const Sweep& sweep : sweeps) {
    for (int lines = sweep.from; lines <= sweep.to; ++lines) {
      SCOPED_TRACE(std::string(sweep.what) + ", lines " + std::to_string(lines));
      std::string source = "        .ORG 100H\r\n";
      std::vector<uint32_t> expected;
      for (int i = 0; i < lines; ++i) {
        source += sweep.line(i) + "\r\n";
        int value = sweep.value(i);
        if (value >= 0) {
          expected.push_back(static_cast<uint32_t>(0x100 + expected.size()) << 8 |
                             static_cast<uint32_t>(value));
        }
      }
      source += "        .ORG 40H\r\nFWD:    .END\r\n";
      WriteFileText(dir / "EDGE.ASM", source);
      RunResult run = RunProgram(*cpu.program, {"EDGE", "-L"}, dir);
      ASSERT_EQ(run.exitStatus, 0) << run.errors;
      EXPECT_NE(run.output.find("     0 Errors detected"), std::string::npos) << run.output;
      EXPECT_EQ(run.output.find("sync"), std::string::npos) << run.output;
      ObjectBytes object = ParseIntelHex(ReadFileText(dir / "EDGE.OBJ"));
      EXPECT_TRUE(object.ok);
      EXPECT_EQ(object.bytes, expected);
      ExpectNoSpillFileLeft(dir);
    }
  }
  RemoveScratchDir(dir);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, LargeSource, testing::Values(&kZ80, &k8085),
                         [](const testing::TestParamInfo<const Flavour*>& info) {
                           return std::string(info.param == &kZ80 ? "Z80" : "I8085");
                         });

}  // namespace
