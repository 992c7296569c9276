// The Z80 encoding data: token kinds of registers and conditions, CPU record types, and the
// per-mnemonic family rows with their base opcodes. Read by the families and the completion.
#pragma once
#include <cstdint>

namespace Z80Kind {
enum : uint8_t {
  A = 67, AF = 68, B = 69, C = 70, D = 71, E = 72, H = 73, L = 74, HL = 75, BC = 76, DE = 77,
  IX = 78, IY = 79, SP = 80, NZ = 82, Z = 83, NC = 84, PO = 85, PE = 86, P = 87, M = 88,
  R = 89, I = 90, FirstMnemonic = 91, Sll = 157, LastMnemonic = 167,
  // The undocumented registers: the halves of the index registers and the flags of IN F,(C).
  Ixh = 168, Ixl = 169, Iyh = 170, Iyl = 171, F = 172,
};
}

namespace Z80Record {
enum : uint8_t {
  ImmediateByte = 30, PortByte = 31, ImmediateWord = 32, Restart = 36, Displacement = 37,
  InterruptMode = 38, PairDisplacement = 39, RelativeJump = 40, BitNumber = 41, IndexedBit = 42,
  ZeroOperand = 43,
};
}

// The diagnostics the families and the pass-two completion report.
namespace Z80Diagnostic {
enum : uint8_t {
  UnmatchedParen = 11, Improper = 17, Comma = 19, BitRangeShort = 35, ByteRange = 36,
  ModeRange = 38, PortRange = 47, DisplacementRange = 50, OutOfRange = 51,
};
}

// A one-byte operand's bounds, the diagnostic outside them, and the record that defers it;
// pass one checks an evaluated operand with the same bounds pass two uses for the record.
struct Z80ByteCheck {
  int16_t low;
  int16_t high;
  uint8_t code;
  uint8_t record;
};
inline constexpr Z80ByteCheck kImmediateCheck = {-128, 255, Z80Diagnostic::ByteRange,
                                                 Z80Record::ImmediateByte};
inline constexpr Z80ByteCheck kDisplacementCheck = {-128, 127, Z80Diagnostic::DisplacementRange,
                                                    Z80Record::Displacement};
inline constexpr Z80ByteCheck kPortCheck = {0, 255, Z80Diagnostic::PortRange, Z80Record::PortByte};

constexpr uint8_t kPrefixCb = 0xCB;
constexpr uint8_t kPrefixEd = 0xED;

// Fixed opcodes of the forms that are not family rows; r, p and cc are added as noted.
namespace Z80Op {
enum : uint8_t {
  LoadRegister = 0x40,          // 40+8r+r'
  LoadAFromRegister = 0x78,     // 78+r
  LoadImmediate = 0x06,         // 06+8r n
  LoadAImmediate = 0x3E,
  LoadFromHl = 0x46,            // 46+8r, also with an index prefix and d
  LoadAFromHl = 0x7E,
  LoadToHl = 0x70,              // 70+r, also with an index prefix and d
  LoadHlImmediate = 0x36,       // also DD/FD 36 d n
  LoadAFromBc = 0x0A, LoadAFromDe = 0x1A, LoadBcFromA = 0x02, LoadDeFromA = 0x12,
  LoadAFromAddress = 0x3A, LoadAddressFromA = 0x32,
  LoadAFromI = 0x57, LoadAFromR = 0x5F, LoadIFromA = 0x47, LoadRFromA = 0x4F,   // after ED
  LoadPairImmediate = 0x01,     // 01+16p
  LoadPairFromAddress = 0x4B,   // ED 4B+16p
  LoadAddressFromPair = 0x43,   // ED 43+16p
  LoadHlWord = 0x21, LoadHlFromAddress = 0x2A, LoadAddressFromHl = 0x22,   // also DD/FD
  LoadSpWord = 0x31, LoadSpFromAddress = 0x7B, LoadSpFromHl = 0xF9,
  ExchangeAf = 0x08, ExchangeDeHl = 0xEB, ExchangeSpHl = 0xE3,
  MemorySlot = 6,               // (HL) or (IX+d) in a register field
  IndexPair = 0x20,             // added to a pair base for IX or IY itself
  Return = 0xC9, ReturnConditional = 0xC0,   // C0+8cc
  Restart = 0xC7, RestartBits = 0x38,
  InputPort = 0xDB, OutputPort = 0xD3, InputAFromC = 0x78,
  InputRegister = 0x40, OutputRegister = 0x41,   // after ED, +8r
  OutputZero = 0x71,            // OUT (C),0 after ED, where (HL)'s slot stands for 0
  RegisterField = 7,            // the low three bits that name a register
};
}

// RST takes 0, 8, ..., 38H; the address is read as unsigned, so -8 is out of range.
inline constexpr bool IsRestartAddress(uint16_t v) { return v <= 0x38 && v % 8 == 0; }

// ED 46, 56 and 5E select interrupt modes 0, 1 and 2.
inline constexpr uint8_t kInterruptModeBytes[3] = {0x46, 0x56, 0x5E};

// The conditional JR opcodes by condition token; 0 for a token that is no JR condition.
uint8_t RelativeJumpOpcode(uint8_t kind);

enum class Z80Family : uint8_t {
  None, Implied, EdImplied, Load, Exchange, Stack, TwoOperand, OneOperand, Rotate, Bit,
  Jump, Relative, Return, Restart, Input, Output, InterruptMode,
};

// Flags of a family row.
namespace Z80Flag {
enum : uint8_t {
  Immediate = 1,        // the one-operand family has an immediate form
  Pair = 2,             // a pair form exists (pairOp valid)
  PairPrefixEd = 4,     // ADC and SBC reach HL,pair through ED
  RegisterTimes8 = 8,   // INC and DEC put the register in bits 3 to 5
  Indirect = 16,        // JP has the (HL) form; CALL has not
  Conditions = 32,      // JR accepts C, NC, NZ and Z
  IndexedCopy = 64,     // (IX+d),r also copies the result into r (undocumented)
};
}

// Meaning of the opcode fields by family:
//   Implied, EdImplied: registerOp is the opcode.
//   Stack: registerOp base (C5/C1), memoryOp the index opcode (E5/E1).
//   TwoOperand, OneOperand: registerOp, immediateOp, memoryOp ((HL)), pairOp.
//   Rotate, Bit: registerOp is the base.
//   Jump: registerOp plain, immediateOp conditional base, memoryOp indirect.
//   Relative: registerOp the unconditional opcode.
struct Z80FamilyRow {
  Z80Family family;
  uint8_t registerOp;
  uint8_t immediateOp;
  uint8_t memoryOp;
  uint8_t pairOp;
  uint8_t flags;
};

// The row of a mnemonic token kind; a row with family None for any other kind.
const Z80FamilyRow& FamilyOfKind(uint8_t kind);
