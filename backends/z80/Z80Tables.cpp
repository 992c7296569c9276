/*
 * Maps a mnemonic's token kind to the row that says how it is encoded, and a condition token to
 * its relative-jump opcode. The rows sit in one constant array indexed by kind, so a lookup is a
 * range check and a subtraction, and the order of the rows is part of the data. Kinds without an
 * encoding yield a row of family None, whether they fall outside the array or on one of its empty
 * rows. Compile-time checks at the end pin three rows to their kinds, and nothing here changes at
 * run time.
 */
#include "backends/z80/Z80Tables.h"

namespace {

using F = Z80Family;
using namespace Z80Flag;

// Both ends count, so kinds 91 to 167 give 77 rows. A surplus row in the initializer does not
// compile; a missing one would leave a zeroed row at the end, which the XOR assertion below
// catches.
constexpr int kRowCount = Z80Kind::LastMnemonic - Z80Kind::FirstMnemonic + 1;

// A family whose row carries at most one opcode or base: implied, ED implied, rotate, bit,
// relative jump, and the families that take their opcodes from their own steps.
constexpr Z80FamilyRow Single(Z80Family family, uint8_t op = 0, uint8_t flags = 0) {
  // The opcode lands in registerOp and the three other opcode fields stay 0: Single(F::Relative,
  // 0x18, Conditions) becomes {Relative, 0x18, 0, 0, 0, 32}. A registerOp of 0 does not mark a
  // missing opcode, since NOP and RLC really have 0 there; the family decides whether the field
  // counts.
  return {family, op, 0, 0, 0, flags};
}

// Indexed by token kind minus 91; kinds 158 to 166 are unused.
constexpr Z80FamilyRow kFamilyRows[kRowCount] = {
    {F::TwoOperand, 0x88, 0xCE, 0x8E, 0x4A, Pair | PairPrefixEd},       // ADC
    {F::TwoOperand, 0x80, 0xC6, 0x86, 0x09, Pair},                      // ADD
    {F::OneOperand, 0xA0, 0xE6, 0xA6, 0, Immediate},                    // AND
    Single(F::Bit, 0x40),                                               // BIT
    {F::Jump, 0xCD, 0xC4, 0, 0, 0},                                     // CALL
    Single(F::Implied, 0x3F),                                           // CCF
    {F::OneOperand, 0xB8, 0xFE, 0xBE, 0, Immediate},                    // CP
    Single(F::EdImplied, 0xA9),                                         // CPD
    Single(F::EdImplied, 0xB9),                                         // CPDR
    Single(F::EdImplied, 0xA1),                                         // CPI
    Single(F::EdImplied, 0xB1),                                         // CPIR
    Single(F::Implied, 0x2F),                                           // CPL
    Single(F::Implied, 0x27),                                           // DAA
    {F::OneOperand, 0x05, 0, 0x35, 0x0B, Pair | RegisterTimes8},        // DEC
    Single(F::Implied, 0xF3),                                           // DI
    Single(F::Relative, 0x10),                                          // DJNZ
    Single(F::Implied, 0xFB),                                           // EI
    Single(F::Exchange),                                                // EX
    Single(F::Implied, 0xD9),                                           // EXX
    Single(F::Implied, 0x76),                                           // HALT
    Single(F::InterruptMode),                                           // IM
    Single(F::Input),                                                   // IN
    {F::OneOperand, 0x04, 0, 0x34, 0x03, Pair | RegisterTimes8},        // INC
    Single(F::EdImplied, 0xAA),                                         // IND
    Single(F::EdImplied, 0xBA),                                         // INDR
    Single(F::EdImplied, 0xA2),                                         // INI
    Single(F::EdImplied, 0xB2),                                         // INIR
    {F::Jump, 0xC3, 0xC2, 0xE9, 0, Indirect},                           // JP
    Single(F::Relative, 0x18, Conditions),                              // JR
    Single(F::Load),                                                    // LD
    Single(F::EdImplied, 0xA8),                                         // LDD
    Single(F::EdImplied, 0xB8),                                         // LDDR
    Single(F::EdImplied, 0xA0),                                         // LDI
    Single(F::EdImplied, 0xB0),                                         // LDIR
    Single(F::EdImplied, 0x44),                                         // NEG
    Single(F::Implied, 0x00),                                           // NOP
    {F::OneOperand, 0xB0, 0xF6, 0xB6, 0, Immediate},                    // OR
    Single(F::EdImplied, 0xBB),                                         // OTDR
    Single(F::EdImplied, 0xB3),                                         // OTIR
    Single(F::Output),                                                  // OUT
    Single(F::EdImplied, 0xAB),                                         // OUTD
    Single(F::EdImplied, 0xA3),                                         // OUTI
    {F::Stack, 0xC1, 0, 0xE1, 0, 0},                                    // POP
    {F::Stack, 0xC5, 0, 0xE5, 0, 0},                                    // PUSH
    Single(F::Bit, 0x80, IndexedCopy),                                  // RES
    Single(F::Return),                                                  // RET
    Single(F::EdImplied, 0x4D),                                         // RETI
    Single(F::EdImplied, 0x45),                                         // RETN
    Single(F::Rotate, 0x10, IndexedCopy),                               // RL
    Single(F::Implied, 0x17),                                           // RLA
    Single(F::Rotate, 0x00, IndexedCopy),                               // RLC
    Single(F::Implied, 0x07),                                           // RLCA
    Single(F::EdImplied, 0x6F),                                         // RLD
    Single(F::Rotate, 0x18, IndexedCopy),                               // RR
    Single(F::Implied, 0x1F),                                           // RRA
    Single(F::Rotate, 0x08, IndexedCopy),                               // RRC
    Single(F::Implied, 0x0F),                                           // RRCA
    Single(F::EdImplied, 0x67),                                         // RRD
    Single(F::Restart),                                                 // RST
    {F::TwoOperand, 0x98, 0xDE, 0x9E, 0x42, Pair | PairPrefixEd},       // SBC
    Single(F::Implied, 0x37),                                           // SCF
    Single(F::Bit, 0xC0, IndexedCopy),                                  // SET
    Single(F::Rotate, 0x20, IndexedCopy),                               // SLA
    Single(F::Rotate, 0x28, IndexedCopy),                               // SRA
    Single(F::Rotate, 0x38, IndexedCopy),                               // SRL
    {F::OneOperand, 0x90, 0xD6, 0x96, 0, Immediate},                    // SUB
    Single(F::Rotate, 0x30, IndexedCopy),                               // SLL (undocumented)
    {}, {}, {}, {}, {}, {}, {}, {}, {},                                 // 158 to 166
    {F::OneOperand, 0xA8, 0xEE, 0xAE, 0, Immediate},                    // XOR
};

// Zeroed like the empty rows of the table, and its family is None because None is the first
// enumerator. It has static storage, so the reference FamilyOfKind returns to it stays valid.
constexpr Z80FamilyRow kNoFamily = {};

}  // namespace

uint8_t RelativeJumpOpcode(uint8_t kind) {
  // The opcodes run in steps of 8 from 0x20 in the order NZ, Z, NC, C, but the tokens do not: NZ,
  // Z and NC are 82 to 84, while C is 70, the same token as register C. Computing the opcode from
  // the kind would therefore go wrong for C.
  switch (kind) {
    case Z80Kind::C: return 0x38;
    case Z80Kind::NC: return 0x30;
    case Z80Kind::NZ: return 0x20;
    case Z80Kind::Z: return 0x28;
    // PO, PE, P and M end here too, as JR has no form for them. The 0 must be tested before it is
    // emitted, because as an opcode it is NOP.
    default: return 0;
  }
}

const Z80FamilyRow& FamilyOfKind(uint8_t kind) {
  // Both bounds are needed: kind 90 (I) would index row -1, and kinds 168 to 172, the index
  // register halves and F, lie past the last row.
  if (kind < Z80Kind::FirstMnemonic || kind > Z80Kind::LastMnemonic) return kNoFamily;
  // Kind 118 gives row 27, JP. Kinds 158 to 166 pass the range check and reach the empty rows, so
  // they also come back as None.
  return kFamilyRows[kind - Z80Kind::FirstMnemonic];
}

// Fails when the total number of rows is off, since XOR then no longer lands on index 76.
static_assert(kFamilyRows[Z80Kind::LastMnemonic - Z80Kind::FirstMnemonic].registerOp == 0xA8,
              "one family row per mnemonic kind, XOR last");
// Catches a shift that the empty rows would hide: with one row dropped before SUB and one more {}
// added, XOR would still be last, but index 65 would hold SLL's 0x30. The order among the rows
// before SUB is not checked and has to follow the token kinds.
static_assert(kFamilyRows[156 - Z80Kind::FirstMnemonic].registerOp == 0x90, "SUB at kind 156");
// SLL stands outside the alphabetical order, between SUB and the empty rows, so this ties the
// named kind 157 to index 66.
static_assert(kFamilyRows[Z80Kind::Sll - Z80Kind::FirstMnemonic].registerOp == 0x30,
              "SLL at its kind");
