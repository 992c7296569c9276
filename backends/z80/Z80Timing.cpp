#include "backends/z80/Z80Timing.h"

#include "backends/z80/Z80Tables.h"
#include "core/state/AssemblyState.h"

namespace {

// T-states by opcode, row by row from 00; a condition met, a branch or a repeat taken where
// the form has two times. 0 marks a prefix, which is no instruction of its own.
constexpr uint8_t kUnprefixed[256] = {
    4, 10, 7, 6, 4, 4, 7, 4, 4, 11, 7, 6, 4, 4, 7, 4,          // 0x
    13, 10, 7, 6, 4, 4, 7, 4, 12, 11, 7, 6, 4, 4, 7, 4,        // 1x  DJNZ, JR
    12, 10, 16, 6, 4, 4, 7, 4, 12, 11, 16, 6, 4, 4, 7, 4,      // 2x
    12, 10, 13, 6, 11, 11, 10, 4, 12, 11, 13, 6, 4, 4, 7, 4,   // 3x
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,            // 4x  LD r,r' and r,(HL)
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,            // 5x
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,            // 6x
    7, 7, 7, 7, 7, 7, 4, 7, 4, 4, 4, 4, 4, 4, 7, 4,            // 7x  LD (HL),r; HALT
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,            // 8x  arithmetic
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,            // 9x
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,            // Ax
    4, 4, 4, 4, 4, 4, 7, 4, 4, 4, 4, 4, 4, 4, 7, 4,            // Bx
    11, 10, 10, 10, 17, 11, 7, 11, 11, 10, 10, 0, 17, 17, 7, 11,   // Cx
    11, 10, 10, 11, 17, 11, 7, 11, 11, 4, 10, 11, 17, 0, 7, 11,    // Dx
    11, 10, 10, 19, 17, 11, 7, 11, 11, 4, 10, 4, 17, 0, 7, 11,     // Ex
    11, 10, 10, 4, 17, 11, 7, 11, 11, 6, 10, 4, 17, 0, 7, 11,      // Fx
};

// After CB: rotates, shifts, RES and SET of a register 8, of (HL) 15; BIT of (HL) 12.
constexpr uint8_t kBitPage[256] = {
    8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8, 8, 8, 15, 8,   // 0x  RLC RRC
    8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8, 8, 8, 15, 8,   // 1x  RL RR
    8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8, 8, 8, 15, 8,   // 2x  SLA SRA
    8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8, 8, 8, 15, 8,   // 3x  SLL SRL
    8, 8, 8, 8, 8, 8, 12, 8, 8, 8, 8, 8, 8, 8, 12, 8,   // 4x  BIT
    8, 8, 8, 8, 8, 8, 12, 8, 8, 8, 8, 8, 8, 8, 12, 8,   // 5x
    8, 8, 8, 8, 8, 8, 12, 8, 8, 8, 8, 8, 8, 8, 12, 8,   // 6x
    8, 8, 8, 8, 8, 8, 12, 8, 8, 8, 8, 8, 8, 8, 12, 8,   // 7x
    8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8, 8, 8, 15, 8,   // 8x  RES
    8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8, 8, 8, 15, 8,   // 9x
    8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8, 8, 8, 15, 8,   // Ax
    8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8, 8, 8, 15, 8,   // Bx
    8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8, 8, 8, 15, 8,   // Cx  SET
    8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8, 8, 8, 15, 8,   // Dx
    8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8, 8, 8, 15, 8,   // Ex
    8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8, 8, 8, 15, 8,   // Fx
};

// After ED; the codes that name nothing take 8, as two no-operations.
constexpr uint8_t kExtendedPage[256] = {
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,              // 0x
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,              // 1x
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,              // 2x
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,              // 3x
    12, 12, 15, 20, 8, 14, 8, 9, 12, 12, 15, 20, 8, 14, 8, 9,    // 4x  IN OUT SBC LD NEG RETN IM
    12, 12, 15, 20, 8, 14, 8, 9, 12, 12, 15, 20, 8, 14, 8, 9,    // 5x
    12, 12, 15, 20, 8, 14, 8, 18, 12, 12, 15, 20, 8, 14, 8, 18,  // 6x  RRD RLD
    12, 12, 15, 20, 8, 14, 8, 8, 12, 12, 15, 20, 8, 14, 8, 8,    // 7x
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,              // 8x
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,              // 9x
    16, 16, 16, 16, 8, 8, 8, 8, 16, 16, 16, 16, 8, 8, 8, 8,      // Ax  LDI CPI INI OUTI, LDD ...
    21, 21, 21, 21, 8, 8, 8, 8, 21, 21, 21, 21, 8, 8, 8, 8,      // Bx  LDIR ..., LDDR ...
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,              // Cx
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,              // Dx
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,              // Ex
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,              // Fx
};

// After DD or FD: the unprefixed time and 4 for the prefix, IX or IY (or a half) in place of
// HL (or H, L); the forms that reach (IX+d) read d and add the address first.
constexpr uint8_t kIndexPage[256] = {
    8, 14, 11, 10, 8, 8, 11, 8, 8, 15, 11, 10, 8, 8, 11, 8,          // 0x
    17, 14, 11, 10, 8, 8, 11, 8, 16, 15, 11, 10, 8, 8, 11, 8,        // 1x
    16, 14, 20, 10, 8, 8, 11, 8, 16, 15, 20, 10, 8, 8, 11, 8,        // 2x  LD IX,nn ...
    16, 14, 17, 10, 23, 23, 19, 8, 16, 15, 17, 10, 8, 8, 11, 8,      // 3x  INC (IX+d) ...
    8, 8, 8, 8, 8, 8, 19, 8, 8, 8, 8, 8, 8, 8, 19, 8,                // 4x  LD r,(IX+d)
    8, 8, 8, 8, 8, 8, 19, 8, 8, 8, 8, 8, 8, 8, 19, 8,                // 5x
    8, 8, 8, 8, 8, 8, 19, 8, 8, 8, 8, 8, 8, 8, 19, 8,                // 6x
    19, 19, 19, 19, 19, 19, 8, 19, 8, 8, 8, 8, 8, 8, 19, 8,          // 7x  LD (IX+d),r
    8, 8, 8, 8, 8, 8, 19, 8, 8, 8, 8, 8, 8, 8, 19, 8,                // 8x
    8, 8, 8, 8, 8, 8, 19, 8, 8, 8, 8, 8, 8, 8, 19, 8,                // 9x
    8, 8, 8, 8, 8, 8, 19, 8, 8, 8, 8, 8, 8, 8, 19, 8,                // Ax
    8, 8, 8, 8, 8, 8, 19, 8, 8, 8, 8, 8, 8, 8, 19, 8,                // Bx
    15, 14, 14, 14, 21, 15, 11, 15, 15, 14, 14, 0, 21, 21, 11, 15,   // Cx
    15, 14, 14, 15, 21, 15, 11, 15, 15, 8, 14, 15, 21, 0, 11, 15,    // Dx
    15, 14, 14, 23, 21, 15, 11, 15, 15, 8, 14, 8, 21, 0, 11, 15,     // Ex  POP IX, EX (SP),IX ...
    15, 14, 14, 8, 21, 15, 11, 15, 15, 10, 14, 8, 21, 0, 11, 15,     // Fx  LD SP,IX
};

// DD CB d op and FD CB d op: 23, BIT 20 (it writes nothing back).
constexpr uint8_t IndexedBitTime(uint8_t op) { return op >= 0x40 && op < 0x80 ? 20 : 23; }

// The second time of a form with two: condition not met, branch or repeat not taken.
struct SecondTime {
  uint8_t opcode;
  uint8_t time;
};
constexpr SecondTime kUnprefixedSecond[] = {
    {0x10, 8},                                                       // DJNZ
    {0x20, 7}, {0x28, 7}, {0x30, 7}, {0x38, 7},                      // JR cc
    {0xC0, 5}, {0xC8, 5}, {0xD0, 5}, {0xD8, 5},                      // RET cc
    {0xE0, 5}, {0xE8, 5}, {0xF0, 5}, {0xF8, 5},
    {0xC4, 10}, {0xCC, 10}, {0xD4, 10}, {0xDC, 10},                  // CALL cc
    {0xE4, 10}, {0xEC, 10}, {0xF4, 10}, {0xFC, 10},
};
constexpr SecondTime kExtendedSecond[] = {
    {0xB0, 16}, {0xB1, 16}, {0xB2, 16}, {0xB3, 16},                  // LDIR CPIR INIR OTIR
    {0xB8, 16}, {0xB9, 16}, {0xBA, 16}, {0xBB, 16},                  // LDDR CPDR INDR OTDR
};

// The second times by opcode, 0 where a form has one time: read once per instruction.
struct SecondPage {
  uint8_t time[256] = {};
};
template <int N>
constexpr SecondPage PageOf(const SecondTime (&rows)[N]) {
  SecondPage page;
  for (const SecondTime& row : rows) page.time[row.opcode] = row.time;
  return page;
}
constexpr SecondPage kUnprefixedSeconds = PageOf(kUnprefixedSecond);
constexpr SecondPage kExtendedSeconds = PageOf(kExtendedSecond);

uint8_t SecondOf(const SecondPage& page, uint8_t opcode, uint8_t first) {
  return page.time[opcode] != 0 ? page.time[opcode] : first;
}

constexpr uint8_t kPrefixIx = 0xDD;
constexpr uint8_t kPrefixIy = 0xFD;

// A time with its opcode fetches (M1 cycles): one for the opcode and one for a prefix; of DD CB
// d op only DD and CB are fetched as opcodes, d and op are read as operands. A 0 from a table
// is a prefix on its own, no instruction.
InstructionTime Timed(uint8_t first, uint8_t second, uint8_t fetches) {
  if (first == 0) return {};
  return {first, second, fetches};
}

}  // namespace

InstructionTime Z80TimeOfBytes(const uint8_t* bytes, int count) {
  if (count <= 0) return {};
  int at = 0;
  const bool indexed = bytes[0] == kPrefixIx || bytes[0] == kPrefixIy;
  if (indexed) at = 1;
  if (at >= count) return {};
  const uint8_t code = bytes[at];
  if (code == kPrefixCb) {
    if (at + 1 >= count) return {};
    if (indexed) {
      const uint8_t t = IndexedBitTime(bytes[count - 1]);
      return Timed(t, t, 2);
    }
    const uint8_t t = kBitPage[bytes[at + 1]];
    return Timed(t, t, 2);
  }
  if (code == kPrefixEd && !indexed) {
    if (at + 1 >= count) return {};
    const uint8_t op = bytes[at + 1];
    const uint8_t t = kExtendedPage[op];
    return Timed(t, SecondOf(kExtendedSeconds, op, t), 2);
  }
  if (indexed) {
    const uint8_t t = kIndexPage[code];
    return Timed(t, t, 2);
  }
  const uint8_t t = kUnprefixed[code];
  return Timed(t, SecondOf(kUnprefixedSeconds, code, t), 1);
}

// The opcode bytes the records hold, in order; a byte pass two computes is left out, except
// for IM, whose record holds nothing but stands for ED and a mode byte of one time.
InstructionTime Z80TimeOfRecords(const AssemblyState& state, const uint8_t* records, int count) {
  constexpr int kMost = 16;
  uint8_t bytes[kMost];
  int known = 0;
  auto keep = [&](uint8_t byte) {
    if (known < kMost) bytes[known++] = byte;
  };
  for (int at = 0; at < count;) {
    const uint8_t type = records[at++];
    int payload = 0;
    if (type >= 1 && type <= 8) {
      payload = type;
    } else if (type == Z80Record::InterruptMode) {
      keep(kPrefixEd);
      keep(kInterruptModeBytes[0]);
    } else if (type == Z80Record::PairDisplacement) {
      payload = 2;
    } else if (type == Z80Record::IndexedBit) {
      payload = 3;
    } else if (type >= Z80Record::ImmediateByte && type <= Z80Record::ZeroOperand) {
      payload = 1;
    } else if (type != Records(state).deferredByte) {
      break;
    }
    for (int i = 0; i < payload && at < count; ++i) keep(records[at++]);
  }
  return Z80TimeOfBytes(bytes, known);
}
