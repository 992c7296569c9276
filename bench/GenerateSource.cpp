// Writes a large, realistic assembly source for the benchmark: blocks of code with labels,
// forward and backward references, equates and data, re-origined so that every block stays
// within 64 KiB. Label names spread over the symbol buckets the way a real program's do
// (bucket = first two characters). Usage: bench_generate z80|8085 LINES > FILE.ASM
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One block of each processor's source; %1$s is this block's label, %2$s the next one's.
constexpr const char* kZ80Block =
    "%1$s: LD A,(IX+5)\n"
    "        LD HL,%2$s      ; forward reference\n"
    "        LD DE,%1$s\n"
    "        ADD HL,DE\n"
    "        LD (VAR%3$d),HL\n"
    "        DJNZ %1$s\n"
    "        CP 'A'\n"
    "        JR NZ,*+4\n"
    "        BIT 3,(IY-2)\n"
    "        CALL %2$s\n"
    "        .DB 1,2,3,\"text\",COUNT*2\n"
    "        .DW %1$s,%2$s\n"
    "        LD B,COUNT AND 0FH\n"
    "        OUT (PORT),A\n"
    "        EX AF,AF'\n"
    "        PUSH IX\n"
    "        POP IY\n"
    "        RET Z\n"
    "        SET 7,(HL)\n"
    "        JP %2$s\n";

constexpr const char* kI8085Block =
    "%1$s: MVI A,5\n"
    "        LXI H,%2$s      ; forward reference\n"
    "        LXI D,%1$s\n"
    "        DAD D\n"
    "        SHLD VAR%3$d\n"
    "        DCR B\n"
    "        JNZ %1$s\n"
    "        CPI 'A'\n"
    "        JZ *+6\n"
    "        ANI COUNT AND 0FH\n"
    "        CALL %2$s\n"
    "        .DB 1,2,3,\"text\",COUNT*2\n"
    "        .DW %1$s,%2$s\n"
    "        MOV M,A\n"
    "        OUT PORT\n"
    "        PUSH PSW\n"
    "        POP B\n"
    "        RZ\n"
    "        XCHG\n"
    "        JMP %2$s\n";

constexpr int kBlockLines = 20;
constexpr int kBlocksPerOrigin = 400;   // about 60 bytes a block: well inside 64 KiB
constexpr int kVariables = 16;

// Block n's label: two letters that walk through the buckets, then the block number.
void LabelName(int n, char (&name)[16]) {
  std::snprintf(name, sizeof name, "%c%c%06d", 'A' + n % 26, 'A' + (n / 26) % 26, n);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "z80") != 0 && std::strcmp(argv[1], "8085") != 0)) {
    std::fprintf(stderr, "usage: bench_generate z80|8085 LINES\n");
    return 2;
  }
  const char* block = std::strcmp(argv[1], "z80") == 0 ? kZ80Block : kI8085Block;
  long lines = std::atol(argv[2]);
  std::printf("        .TITLE \"benchmark source\"\n");
  std::printf("        .EQU PORT,10H\n        .EQU COUNT,LIMIT-1   ; defined at the end\n");
  for (int v = 0; v < kVariables; ++v) std::printf("        .EQU VAR%d,0F000H+%d\n", v, 2 * v);
  long written = 3 + kVariables;
  int n = 0;
  for (; written + kBlockLines + 3 <= lines; ++n) {
    if (n % kBlocksPerOrigin == 0) {
      std::printf("        .ORG 100H\n");
      ++written;
    }
    char label[16], next[16];
    LabelName(n, label);
    LabelName(n + 1, next);
    std::printf(block, label, next, n % kVariables);
    written += kBlockLines;
  }
  char last[16];
  LabelName(n, last);
  std::printf("%s: NOP\n", last);
  ++written;
  while (written + 2 < lines) {
    std::printf("        NOP\n");
    ++written;
  }
  std::printf("        .EQU LIMIT,20\n        .END\n");
  return 0;
}
