#include "backends/i8085/I8085Timing.h"

namespace {

// States by opcode, row by row from 00; a condition met (or RSTV's trap taken) where the form
// has two times.
constexpr uint8_t kStates[256] = {
    4, 10, 7, 6, 4, 4, 7, 4, 10, 10, 7, 6, 4, 4, 7, 4,          // 0x  DSUB at 08
    7, 10, 7, 6, 4, 4, 7, 4, 10, 10, 7, 6, 4, 4, 7, 4,          // 1x  ARHL, RDEL
    4, 10, 16, 6, 4, 4, 7, 4, 10, 10, 16, 6, 4, 4, 7, 4,        // 2x  RIM, LDHI
    4, 10, 13, 6, 10, 10, 10, 4, 10, 10, 13, 6, 4, 4, 7, 4,     // 3x  SIM, LDSI
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,             // 4x  MOV r,r and r,M
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,             // 5x
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,             // 6x
    7, 7, 7, 7, 7, 7, 5, 7, 4, 4, 4, 4, 4, 4, 7, 4,             // 7x  MOV M,r; HLT
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,             // 8x  arithmetic
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,             // 9x
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,             // Ax
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,             // Bx
    12, 10, 10, 10, 18, 12, 7, 12, 12, 10, 10, 12, 18, 18, 7, 12,   // Cx  RSTV at CB
    12, 10, 10, 10, 18, 12, 7, 12, 12, 10, 10, 10, 18, 10, 7, 12,   // Dx  SHLX, JNK
    12, 10, 10, 16, 18, 12, 7, 12, 12, 6, 10, 4, 18, 10, 7, 12,     // Ex  LHLX
    12, 10, 10, 4, 18, 12, 7, 12, 12, 6, 10, 4, 18, 10, 7, 12,      // Fx  JK
};

// The second time of a conditional form: the condition not met.
struct SecondTime {
  uint8_t opcode;
  uint8_t time;
};
constexpr SecondTime kSecond[] = {
    {0xC0, 6}, {0xC8, 6}, {0xD0, 6}, {0xD8, 6},      // RNZ RZ RNC RC
    {0xE0, 6}, {0xE8, 6}, {0xF0, 6}, {0xF8, 6},      // RPO RPE RP RM
    {0xC2, 7}, {0xCA, 7}, {0xD2, 7}, {0xDA, 7},      // JNZ JZ JNC JC
    {0xE2, 7}, {0xEA, 7}, {0xF2, 7}, {0xFA, 7},      // JPO JPE JP JM
    {0xC4, 9}, {0xCC, 9}, {0xD4, 9}, {0xDC, 9},      // CNZ CZ CNC CC
    {0xE4, 9}, {0xEC, 9}, {0xF4, 9}, {0xFC, 9},      // CPO CPE CP CM
    {0xCB, 6}, {0xDD, 7}, {0xFD, 7},                 // RSTV, JNK, JK
};

// The same by opcode, 0 where a form has one time.
struct SecondPage {
  uint8_t time[256] = {};
};
constexpr SecondPage PageOf() {
  SecondPage page;
  for (const SecondTime& row : kSecond) page.time[row.opcode] = row.time;
  return page;
}
constexpr SecondPage kSeconds = PageOf();

}  // namespace

InstructionTime I8085TimeOfBytes(const uint8_t* bytes, int count) {
  if (count <= 0) return {};
  const uint8_t opcode = bytes[0];
  const uint8_t first = kStates[opcode];
  const uint8_t second = kSeconds.time[opcode];
  return {first, second != 0 ? second : first, 1};
}

// Every record of an instruction begins with its opcode: a literal's first byte, or the
// byte after a CPU record's type.
InstructionTime I8085TimeOfRecords(const AssemblyState&, const uint8_t* records, int count) {
  if (count < 2) return {};
  return I8085TimeOfBytes(records + 1, 1);
}
