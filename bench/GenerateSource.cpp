// Writes a large, realistic assembly source for the benchmark: blocks of code with labels,
// forward and backward references, equates and data, re-origined so that every block stays
// within 64 KiB. By default each block has one label, named so that the labels spread over the
// symbol buckets the way a real program's do (bucket = first two characters). A label count
// puts further labels on the lines of the blocks, and a shape names them differently:
//   buckets     two letters that walk through the buckets, then the label number (the default)
//   sequential  L000001, L000002, ...
//   random      random 8-letter names
//   leading     names that differ only in their first five characters
// The number of distinct user symbols goes to standard error as "symbols N".
// With "uses" it writes COUNT uses of a 4-line macro with a local label instead, and with
// "written" the same lines written out, each group with a label of its own.
// Usage: bench_generate z80|8085 LINES [LABELS [SHAPE]] > FILE.ASM
//        bench_generate z80|8085 uses|written COUNT > FILE.ASM
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// One block of each processor's source; @L is this block's label, @N the next one's, @V the
// number of a variable.
constexpr const char* kZ80Block[] = {
    "@L: LD A,(IX+5)",
    "        LD HL,@N      ; forward reference",
    "        LD DE,@L",
    "        ADD HL,DE",
    "        LD (VAR@V),HL",
    "        DJNZ @L",
    "        CP 'A'",
    "        JR NZ,*+4",
    "        BIT 3,(IY-2)",
    "        CALL @N",
    "        .DB 1,2,3,\"text\",COUNT*2",
    "        .DW @L,@N",
    "        LD B,COUNT AND 0FH",
    "        OUT (PORT),A",
    "        EX AF,AF'",
    "        PUSH IX",
    "        POP IY",
    "        RET Z",
    "        SET 7,(HL)",
    "        JP @N",
};

constexpr const char* kI8085Block[] = {
    "@L: MVI A,5",
    "        LXI H,@N      ; forward reference",
    "        LXI D,@L",
    "        DAD D",
    "        SHLD VAR@V",
    "        DCR B",
    "        JNZ @L",
    "        CPI 'A'",
    "        JZ *+6",
    "        ANI COUNT AND 0FH",
    "        CALL @N",
    "        .DB 1,2,3,\"text\",COUNT*2",
    "        .DW @L,@N",
    "        MOV M,A",
    "        OUT PORT",
    "        PUSH PSW",
    "        POP B",
    "        RZ",
    "        XCHG",
    "        JMP @N",
};

// The macro's body; @L is its local label, @V its parameter.
constexpr const char* kZ80Step[] = {"@L: LD B,@V", "        DEC B", "        JR NZ,@L",
                                    "        LD (VAR0),A"};
constexpr const char* kI8085Step[] = {"@L: MVI B,@V", "        DCR B", "        JNZ @L",
                                      "        STA VAR0"};
constexpr int kStepsPerOrigin = 5000;   // 10 bytes a step

constexpr int kBlockLines = 20;
constexpr int kBlocksPerOrigin = 400;   // about 60 bytes a block: well inside 64 KiB
constexpr int kVariables = 16;
constexpr int kEquates = kVariables + 3; // PORT, COUNT, LIMIT

enum class Shape { Buckets, Sequential, Random, Leading };

std::string LabelName(Shape shape, long n) {
  char name[32];
  switch (shape) {
    case Shape::Buckets:
      std::snprintf(name, sizeof name, "%c%c%06ld", static_cast<char>('A' + n % 26),
                    static_cast<char>('A' + (n / 26) % 26), n);
      break;
    case Shape::Sequential:
      std::snprintf(name, sizeof name, "L%06ld", n + 1);
      break;
    case Shape::Leading:
      for (int i = 0; i < 5; ++i, n /= 26) name[i] = static_cast<char>('A' + n % 26);
      std::memcpy(name + 5, "XYZ", 4);
      break;
    case Shape::Random:
      break;
  }
  return name;
}

// Random names are drawn once, all distinct, from a fixed seed.
std::vector<std::string> LabelNames(Shape shape, long count) {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(count));
  if (shape != Shape::Random) {
    for (long n = 0; n < count; ++n) names.push_back(LabelName(shape, n));
    return names;
  }
  std::mt19937_64 random(12);
  std::unordered_set<std::string> seen;
  while (static_cast<long>(names.size()) < count) {
    std::string name(8, 'A');
    for (char& ch : name) ch = static_cast<char>('A' + random() % 26);
    if (seen.insert(name).second) names.push_back(name);
  }
  return names;
}

void WriteLine(const char* line, const std::string& label, const std::string& next,
               const std::string& var) {
  for (const char* at = line; *at != '\0'; ++at) {
    if (at[0] == '@' && at[1] == 'L') {
      std::fputs(label.c_str(), stdout);
    } else if (at[0] == '@' && at[1] == 'N') {
      std::fputs(next.c_str(), stdout);
    } else if (at[0] == '@' && at[1] == 'V') {
      std::fputs(var.c_str(), stdout);
    } else {
      std::putchar(*at);
      continue;
    }
    ++at;
  }
  std::putchar('\n');
}

bool ParseShape(const char* text, Shape& shape) {
  const std::pair<const char*, Shape> shapes[] = {{"buckets", Shape::Buckets},
                                                  {"sequential", Shape::Sequential},
                                                  {"random", Shape::Random},
                                                  {"leading", Shape::Leading}};
  for (const auto& [name, value] : shapes) {
    if (std::strcmp(text, name) == 0) {
      shape = value;
      return true;
    }
  }
  return false;
}

// The use-heavy source, or the same lines written out.
int WriteSteps(bool z80, bool uses, long count) {
  const char* const* step = z80 ? kZ80Step : kI8085Step;
  const int stepLines = 4;
  std::printf("        .EQU VAR0,0F000H\n");
  if (uses) {
    std::printf("        .MACRO STEP, VAL\n        .LOCAL AGAIN\n");
    for (int line = 0; line < stepLines; ++line) WriteLine(step[line], "AGAIN", "", "VAL");
    std::printf("        .ENDM\n");
  }
  for (long n = 0; n < count; ++n) {
    if (n % kStepsPerOrigin == 0) std::printf("        .ORG 100H\n");
    const std::string value = std::to_string(n % 255 + 1);
    if (uses) {
      std::printf("        STEP %s\n", value.c_str());
      continue;
    }
    char label[32];
    std::snprintf(label, sizeof label, "W%06ld", n);
    for (int line = 0; line < stepLines; ++line) WriteLine(step[line], label, "", value);
  }
  std::printf("        .END\n");
  std::fprintf(stderr, "symbols %ld\n", count + 1);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && (std::strcmp(argv[2], "uses") == 0 || std::strcmp(argv[2], "written") == 0)) {
    return WriteSteps(std::strcmp(argv[1], "z80") == 0, std::strcmp(argv[2], "uses") == 0,
                      std::atol(argv[3]));
  }
  Shape shape = Shape::Buckets;
  if (argc < 3 || argc > 5 ||
      (std::strcmp(argv[1], "z80") != 0 && std::strcmp(argv[1], "8085") != 0) ||
      (argc == 5 && !ParseShape(argv[4], shape))) {
    std::fprintf(stderr, "usage: bench_generate z80|8085 LINES "
                         "[LABELS [buckets|sequential|random|leading]]\n");
    return 2;
  }
  const char* const* block = std::strcmp(argv[1], "z80") == 0 ? kZ80Block : kI8085Block;
  const long lines = std::atol(argv[2]);

  // The blocks that fit, as the loop below writes them.
  long blocks = 0;
  for (long written = 3 + kVariables; written + kBlockLines + 3 <= lines; ++blocks) {
    written += kBlockLines + (blocks % kBlocksPerOrigin == 0 ? 1 : 0);
  }
  // Block i owns the labels first(i) to first(i + 1) - 1; the last label ends the code.
  const long labels = argc >= 4 ? std::atol(argv[3]) : blocks + 1;
  if (labels < blocks + 1 || labels - 1 > blocks * kBlockLines) {
    std::fprintf(stderr, "bench_generate: %ld lines take %ld to %ld labels\n", lines, blocks + 1,
                 blocks * kBlockLines + 1);
    return 2;
  }
  const std::vector<std::string> names = LabelNames(shape, labels);
  auto first = [blocks, labels](long i) { return blocks == 0 ? 0 : i * (labels - 1) / blocks; };

  std::printf("        .TITLE \"benchmark source\"\n");
  std::printf("        .EQU PORT,10H\n        .EQU COUNT,LIMIT-1   ; defined at the end\n");
  for (int v = 0; v < kVariables; ++v) std::printf("        .EQU VAR%d,0F000H+%d\n", v, 2 * v);
  long written = 3 + kVariables;
  for (long n = 0; n < blocks; ++n) {
    if (n % kBlocksPerOrigin == 0) {
      std::printf("        .ORG 100H\n");
      ++written;
    }
    const long label = first(n);
    const long next = first(n + 1);
    for (int line = 0; line < kBlockLines; ++line) {
      if (line > 0 && label + line < next) std::printf("%s:", names[label + line].c_str());
      WriteLine(block[line], names[label], names[next], std::to_string(n % kVariables));
    }
    written += kBlockLines;
  }
  std::printf("%s: NOP\n", names[first(blocks)].c_str());
  ++written;
  while (written + 2 < lines) {
    std::printf("        NOP\n");
    ++written;
  }
  std::printf("        .EQU LIMIT,20\n        .END\n");
  std::fprintf(stderr, "symbols %ld\n", labels + kEquates);
  return 0;
}
