#include "backends/z80/Z80Tables.h"

namespace {

using F = Z80Family;
using namespace Z80Flag;

constexpr int kRowCount = Z80Kind::LastMnemonic - Z80Kind::FirstMnemonic + 1;

// Indexed by token kind minus 91; kinds 157 to 166 are unused.
constexpr Z80FamilyRow kFamilyRows[kRowCount] = {
    {F::TwoOperand, 0x88, 0xCE, 0x8E, 0x4A, Pair | PairPrefixEd},       // ADC
    {F::TwoOperand, 0x80, 0xC6, 0x86, 0x09, Pair},                      // ADD
    {F::OneOperand, 0xA0, 0xE6, 0xA6, 0, Immediate},                    // AND
    {F::Bit, 0x40, 0, 0, 0, 0},                                         // BIT
    {F::Jump, 0xCD, 0xC4, 0, 0, 0},                                     // CALL
    {F::Implied, 0x3F, 0, 0, 0, 0},                                     // CCF
    {F::OneOperand, 0xB8, 0xFE, 0xBE, 0, Immediate},                    // CP
    {F::EdImplied, 0xA9, 0, 0, 0, 0},                                   // CPD
    {F::EdImplied, 0xB9, 0, 0, 0, 0},                                   // CPDR
    {F::EdImplied, 0xA1, 0, 0, 0, 0},                                   // CPI
    {F::EdImplied, 0xB1, 0, 0, 0, 0},                                   // CPIR
    {F::Implied, 0x2F, 0, 0, 0, 0},                                     // CPL
    {F::Implied, 0x27, 0, 0, 0, 0},                                     // DAA
    {F::OneOperand, 0x05, 0, 0x35, 0x0B, Pair | RegisterTimes8},        // DEC
    {F::Implied, 0xF3, 0, 0, 0, 0},                                     // DI
    {F::Relative, 0x10, 0, 0, 0, 0},                                    // DJNZ
    {F::Implied, 0xFB, 0, 0, 0, 0},                                     // EI
    {F::Exchange, 0, 0, 0, 0, 0},                                       // EX
    {F::Implied, 0xD9, 0, 0, 0, 0},                                     // EXX
    {F::Implied, 0x76, 0, 0, 0, 0},                                     // HALT
    {F::InterruptMode, 0, 0, 0, 0, 0},                                  // IM
    {F::Input, 0, 0, 0, 0, 0},                                          // IN
    {F::OneOperand, 0x04, 0, 0x34, 0x03, Pair | RegisterTimes8},        // INC
    {F::EdImplied, 0xAA, 0, 0, 0, 0},                                   // IND
    {F::EdImplied, 0xBA, 0, 0, 0, 0},                                   // INDR
    {F::EdImplied, 0xA2, 0, 0, 0, 0},                                   // INI
    {F::EdImplied, 0xB2, 0, 0, 0, 0},                                   // INIR
    {F::Jump, 0xC3, 0xC2, 0xE9, 0, Indirect},                           // JP
    {F::Relative, 0x18, 0, 0, 0, Conditions},                           // JR
    {F::Load, 0, 0, 0, 0, 0},                                           // LD
    {F::EdImplied, 0xA8, 0, 0, 0, 0},                                   // LDD
    {F::EdImplied, 0xB8, 0, 0, 0, 0},                                   // LDDR
    {F::EdImplied, 0xA0, 0, 0, 0, 0},                                   // LDI
    {F::EdImplied, 0xB0, 0, 0, 0, 0},                                   // LDIR
    {F::EdImplied, 0x44, 0, 0, 0, 0},                                   // NEG
    {F::Implied, 0x00, 0, 0, 0, 0},                                     // NOP
    {F::OneOperand, 0xB0, 0xF6, 0xB6, 0, Immediate},                    // OR
    {F::EdImplied, 0xBB, 0, 0, 0, 0},                                   // OTDR
    {F::EdImplied, 0xB3, 0, 0, 0, 0},                                   // OTIR
    {F::Output, 0, 0, 0, 0, 0},                                         // OUT
    {F::EdImplied, 0xAB, 0, 0, 0, 0},                                   // OUTD
    {F::EdImplied, 0xA3, 0, 0, 0, 0},                                   // OUTI
    {F::Stack, 0xC1, 0, 0xE1, 0, 0},                                    // POP
    {F::Stack, 0xC5, 0, 0xE5, 0, 0},                                    // PUSH
    {F::Bit, 0x80, 0, 0, 0, 0},                                         // RES
    {F::Return, 0, 0, 0, 0, 0},                                         // RET
    {F::EdImplied, 0x4D, 0, 0, 0, 0},                                   // RETI
    {F::EdImplied, 0x45, 0, 0, 0, 0},                                   // RETN
    {F::Rotate, 0x10, 0, 0, 0, 0},                                      // RL
    {F::Implied, 0x17, 0, 0, 0, 0},                                     // RLA
    {F::Rotate, 0x00, 0, 0, 0, 0},                                      // RLC
    {F::Implied, 0x07, 0, 0, 0, 0},                                     // RLCA
    {F::EdImplied, 0x6F, 0, 0, 0, 0},                                   // RLD
    {F::Rotate, 0x18, 0, 0, 0, 0},                                      // RR
    {F::Implied, 0x1F, 0, 0, 0, 0},                                     // RRA
    {F::Rotate, 0x08, 0, 0, 0, 0},                                      // RRC
    {F::Implied, 0x0F, 0, 0, 0, 0},                                     // RRCA
    {F::EdImplied, 0x67, 0, 0, 0, 0},                                   // RRD
    {F::Restart, 0, 0, 0, 0, 0},                                        // RST
    {F::TwoOperand, 0x98, 0xDE, 0x9E, 0x42, Pair | PairPrefixEd},       // SBC
    {F::Implied, 0x37, 0, 0, 0, 0},                                     // SCF
    {F::Bit, 0xC0, 0, 0, 0, 0},                                         // SET
    {F::Rotate, 0x20, 0, 0, 0, 0},                                      // SLA
    {F::Rotate, 0x28, 0, 0, 0, 0},                                      // SRA
    {F::Rotate, 0x38, 0, 0, 0, 0},                                      // SRL
    {F::OneOperand, 0x90, 0xD6, 0x96, 0, Immediate},                    // SUB
    {}, {}, {}, {}, {}, {}, {}, {}, {}, {},                             // 157 to 166
    {F::OneOperand, 0xA8, 0xEE, 0xAE, 0, Immediate},                    // XOR
};

constexpr Z80FamilyRow kNoFamily = {};

}  // namespace

uint8_t RelativeJumpOpcode(uint8_t kind) {
  switch (kind) {
    case Z80Kind::C: return 0x38;
    case Z80Kind::NC: return 0x30;
    case Z80Kind::NZ: return 0x20;
    case Z80Kind::Z: return 0x28;
    default: return 0;
  }
}

const Z80FamilyRow& FamilyOfKind(uint8_t kind) {
  if (kind < Z80Kind::FirstMnemonic || kind > Z80Kind::LastMnemonic) return kNoFamily;
  return kFamilyRows[kind - Z80Kind::FirstMnemonic];
}

static_assert(kFamilyRows[Z80Kind::LastMnemonic - Z80Kind::FirstMnemonic].registerOp == 0xA8,
              "one family row per mnemonic kind, XOR last");
static_assert(kFamilyRows[156 - Z80Kind::FirstMnemonic].registerOp == 0x90, "SUB at kind 156");
