// The Z80 encoding data: token kinds of registers and conditions, CPU record types, and the
// per-mnemonic family rows with their base opcodes. Read by the families and the completion.
#pragma once
#include <cstdint>

namespace Z80Kind {
enum : uint8_t {
  A = 67, AF = 68, B = 69, C = 70, D = 71, E = 72, H = 73, L = 74, HL = 75, BC = 76, DE = 77,
  IX = 78, IY = 79, SP = 80, NZ = 82, Z = 83, NC = 84, PO = 85, PE = 86, P = 87, M = 88,
  R = 89, I = 90, FirstMnemonic = 91, LastMnemonic = 167,
};
}

namespace Z80Record {
enum : uint8_t {
  ImmediateByte = 30, PortByte = 31, ImmediateWord = 32, Restart = 36, Displacement = 37,
  InterruptMode = 38, PairDisplacement = 39, RelativeJump = 40, BitNumber = 41, IndexedBit = 42,
};
}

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
