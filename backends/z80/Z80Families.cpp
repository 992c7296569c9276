/*
 * Encodes Z80 statements by family: the token kind selects a row, the row's family selects a
 * handler, and the row's opcode bases and flags adapt that handler to the mnemonic. Handlers read
 * the operands from the current token onward and write literal bytes for known values, or a record
 * for pass two when an expression is not evaluated yet. The location counter moves by the same
 * length in both cases. Some handlers report a wrong operand and still write bytes, others write
 * none, so the two kinds of path must be told apart when one is changed.
 */
#include "backends/z80/Z80Families.h"

#include "backends/z80/Z80Loads.h"
#include "backends/z80/Z80Steps.h"
#include "backends/z80/Z80Tables.h"
#include "core/directives/DirectiveDispatch.h"
#include "core/lex/Lexer.h"
#include "core/state/AssemblyState.h"

namespace {

namespace K = Z80Kind;
namespace Dg = Z80Diagnostic;

// Real last bytes lie between 0 and 255, so -1 cannot be mistaken for one. This is why the
// parameter is an int and not a byte.
constexpr int kNoLastByte = -1;

// The prefix, a second byte and d, then for the four-byte CB forms a last opcode byte: final
// now (a displacement already checked), or d deferred to a PairDisplacement record that the
// last byte follows as a literal.
void WriteIndexedBytes(AssemblyState& state, uint8_t prefix, uint8_t second,
                       const ParsedExpression& d, int last = kNoLastByte) {
  // Three bytes as in DD 86 05, ADD A,(IX+5); four as in DD CB 05 46, BIT 0,(IX+5).
  Advance(state, last == kNoLastByte ? 3 : 4);
  if (d.evaluated) {
    if (last == kNoLastByte) {
      WriteLiteral(state, {prefix, second, Low(d.value)});
    } else {
      WriteLiteral(state, {prefix, second, Low(d.value), Low(last)});
    }
  } else {
    WriteCpuRecord(state, Z80Record::PairDisplacement, {prefix, second});
    if (last != kNoLastByte) WriteLiteral(state, {Low(last)});
  }
}

// Adds the displacement check for callers that have not made it. A deferred d has no value to test
// yet and goes straight to its record.
void EmitIndexedBytes(AssemblyState& state, uint8_t prefix, uint8_t second,
                      const ParsedExpression& d, int last = kNoLastByte) {
  if (d.evaluated) CheckDisplacement(state, d.value);
  WriteIndexedBytes(state, prefix, second, d, last);
}

// The undocumented DD CB and FD CB forms that also copy the result into a register: after
// the closing parenthesis, ",r" puts r in place of the memory slot of the last byte.
uint8_t CopyRegister(AssemblyState& state, const Z80FamilyRow& row, uint8_t op) {
  // If one of these conditions fails, op comes back unchanged and the current token is left
  // unread, so a comma that is not accepted here stays for the code that follows.
  if (!(row.flags & Z80Flag::IndexedCopy) || !UndocumentedAccepted(state) ||
      CurrentKind(state) != TokenKind::Comma) {
    return op;
  }
  Step(state);
  if (!IsRegister(CurrentKind(state))) {
    Report(state, Dg::Improper);
    return op;
  }
  MarkUndocumented(state);
  // The field must be cleared before the register is put in: op 06 with B, number 0, has to become
  // 00, and a plain OR would leave it 06.
  op = Low((op & ~Z80Op::RegisterField) | CurrentValue(state));
  Step(state);
  return op;
}

// (IX+d) as the arithmetic families' memory operand.
void EmitIndexedMemory(AssemblyState& state, uint8_t op) {
  IndexedOperand index = ReadIndexedOperand(state);
  EmitIndexedBytes(state, index.prefix, op, index.displacement.expression);
}

// The operand after "(" of the arithmetic families: (HL) or (IX+d), then ")".
void ArithmeticMemory(AssemblyState& state, uint8_t memoryOp) {
  // The bytes are written before the closing parenthesis is looked for, so a missing one does not
  // change the instruction's length.
  Step(state);
  if (CurrentKind(state) == K::HL) {
    Step(state);
    EmitLiteral(state, {memoryOp});
  } else if (IsIndex(CurrentKind(state))) {
    EmitIndexedMemory(state, memoryOp);
  } else {
    Report(state, Dg::Improper);
  }
  ExpectCloseParen(state);
}

// The first operand decides which opcode base applies: A leads to the register, memory or
// immediate base, HL and the index registers to the pair base.
void TwoOperand(AssemblyState& state, const Z80FamilyRow& row) {
  BeginFamily(state);
  uint8_t first = CurrentKind(state);
  if (first == K::A) {
    // A is still the current token here, so this ExpectComma has to pass the operand as well as
    // the comma. Where the operand has already been passed, ExpectToken with Comma is used
    // instead.
    ExpectComma(state);
    if (IsRegister8(CurrentKind(state))) {
      Register8 r = CurrentRegister8(state);
      EmitOpcode(state, Low(row.registerOp + r.number), r.prefix);
      Step(state);
    } else if (CurrentKind(state) == TokenKind::LParen) {
      ArithmeticMemory(state, row.memoryOp);
    } else {
      ParsedOperand n = ParseOperand(state);
      EmitByteOperand(state, row.immediateOp, 0, n);
    }
  } else if (first == K::HL) {
    ExpectComma(state);
    if (IsPair(CurrentKind(state))) {
      // The pair number belongs in bits 4 and 5. With base 09 and DE as pair 1 the result is 09 +
      // 10 = 19, ADD HL,DE.
      uint8_t op = Low(row.pairOp + 16 * CurrentValue(state));
      if (row.flags & Z80Flag::PairPrefixEd) {
        EmitLiteral(state, {kPrefixEd, op});
      } else {
        EmitLiteral(state, {op});
      }
      Step(state);
    } else {
      Report(state, Dg::Improper);
    }
  } else if (IsIndex(first)) {
    uint8_t prefix = CurrentValue(state);
    // Rows whose pair form needs the ED prefix have no index form. The operand is reported, and
    // reading goes on so the second one is still checked and the bytes are written.
    if (row.flags & Z80Flag::PairPrefixEd) Report(state, Dg::Improper);
    ExpectComma(state);
    uint8_t source = CurrentKind(state);
    if (source == K::BC || source == K::DE || source == K::SP) {
      EmitLiteral(state, {prefix, Low(row.pairOp + 16 * CurrentValue(state))});
      Step(state);
    } else if (source == first) {
      // An index register can be added only to itself, in the slot HL has in the plain form: ADD
      // IX,IX is DD 29. HL, or the other index register, as the source falls through to the
      // report.
      EmitLiteral(state, {prefix, Low(row.pairOp + Z80Op::IndexPair)});
      Step(state);
    } else {
      Report(state, Dg::Improper);
    }
  } else {
    Report(state, Dg::Improper);
  }
}

// Tests the operand from the most specific form to the least: parenthesis, register, pair, index
// register, and last an expression. A form the row does not allow is reported and then written
// with base 0, so the statement still takes up its bytes.
void OneOperand(AssemblyState& state, const Z80FamilyRow& row) {
  BeginFamily(state);
  uint8_t kind = CurrentKind(state);
  uint8_t pairBase = row.pairOp;
  if (kind == TokenKind::LParen) {
    ArithmeticMemory(state, row.memoryOp);
  } else if (IsRegister8(kind)) {
    Register8 r = CurrentRegister8(state);
    // INC and DEC keep the register in bits 3 to 5, the logical forms in bits 0 to 2: INC C is 04
    // + 8 = 0C, AND C is A0 + 1 = A1.
    int field = (row.flags & Z80Flag::RegisterTimes8) ? 8 * r.number : r.number;
    EmitOpcode(state, Low(row.registerOp + field), r.prefix);
    Step(state);
  } else if (IsPair(kind)) {
    if (!(row.flags & Z80Flag::Pair)) {
      Report(state, Dg::Improper);
      pairBase = 0;
    }
    EmitLiteral(state, {Low(pairBase + 16 * CurrentValue(state))});
    Step(state);
  } else if (IsIndex(kind)) {
    if (!(row.flags & Z80Flag::Pair)) {
      Report(state, Dg::Improper);
      pairBase = 0;
    }
    EmitLiteral(state, {CurrentValue(state), Low(pairBase + Z80Op::IndexPair)});
    Step(state);
  } else {
    // Whatever was not recognised above is taken as the start of an expression, which is why the
    // flag is tested here and not by token kind.
    uint8_t immediateOp = row.immediateOp;
    if (!(row.flags & Z80Flag::Immediate)) {
      Report(state, Dg::Improper);
      immediateOp = 0;
    }
    ParsedOperand n = ParseOperand(state);
    EmitByteOperand(state, immediateOp, 0, n);
  }
}

// The plain forms take two bytes, CB and base plus register: RL E is CB 13. The indexed form takes
// four, with the displacement before the last byte.
void Rotate(AssemblyState& state, const Z80FamilyRow& row) {
  BeginFamily(state);
  uint8_t base = row.registerOp;
  if (CurrentKind(state) == TokenKind::LParen) {
    Step(state);
    if (CurrentKind(state) == K::HL) {
      Step(state);
      EmitLiteral(state, {kPrefixCb, Low(base + Z80Op::MemorySlot)});
    } else if (IsIndex(CurrentKind(state))) {
      // d is checked where it ends, before the parenthesis and a copy register are read.
      IndexedOperand index = ReadIndexedOperand(state);
      const ParsedExpression& d = index.displacement.expression;
      if (d.evaluated) CheckDisplacement(state, d.value);
      ExpectCloseParen(state);
      uint8_t last = CopyRegister(state, row, Low(base + Z80Op::MemorySlot));
      // WriteIndexedBytes is called directly because the displacement was checked above;
      // EmitIndexedBytes would check it a second time.
      WriteIndexedBytes(state, index.prefix, kPrefixCb, d, last);
      return;
    } else {
      Report(state, Dg::Improper);
    }
    ExpectCloseParen(state);
  } else if (IsRegister(CurrentKind(state))) {
    EmitLiteral(state, {kPrefixCb, Low(base + CurrentValue(state))});
    Step(state);
  } else {
    Report(state, Dg::Improper);
  }
}

// The bit number b, parsed before the operand, and the column right after it.
struct BitNumber {
  // Until b.evaluated is true the value must not be used, so BitField and CheckBit are called only
  // in branches that have tested it.
  ParsedExpression b;
  uint8_t column;
};

// The opcode always uses b modulo 8.
uint8_t BitField(const BitNumber& bit) { return static_cast<uint8_t>(8 * (bit.b.value & 7)); }

// By now the operand after b has been reached or read, so the saved column is passed to make the
// message point at the bit number. The code varies because the plain and the indexed forms report
// different diagnostics.
void CheckBit(AssemblyState& state, const BitNumber& bit, uint8_t code) {
  CheckRange(state, bit.b.value, 0, 7, code, bit.column);
}

// (IX+d) of BIT, RES and SET: which of b and d pass one knew picks the record.
void BitIndexed(AssemblyState& state, const Z80FamilyRow& row, const BitNumber& bit, uint8_t op) {
  IndexedOperand index = ReadIndexedOperand(state);
  ExpectCloseParen(state);
  op = CopyRegister(state, row, op);
  const ParsedExpression& d = index.displacement.expression;
  // With b known the last byte is final, and only d may still be deferred. Bit 9 is reported here
  // and encoded as bit 1.
  if (bit.b.evaluated) {
    // The bit check comes before the displacement check.
    CheckBit(state, bit, Dg::OutOfRange);
    EmitIndexedBytes(state, index.prefix, kPrefixCb, d, op + BitField(bit));
    return;
  }
  Advance(state, 4);
  // With b unknown the last byte must wait. A known d lets the first three bytes go out as
  // literals, with a BitNumber record for the last one; otherwise a single IndexedBit record
  // covers all four and holds the three bytes that depend on neither value.
  if (d.evaluated) {
    CheckDisplacement(state, d.value);
    WriteLiteral(state, {index.prefix, kPrefixCb, Low(d.value)});
    WriteCpuRecord(state, Z80Record::BitNumber, {op});
  } else {
    WriteCpuRecord(state, Z80Record::IndexedBit, {index.prefix, kPrefixCb, op});
  }
}

// CB followed by op plus the bit: final now, or completed by a BitNumber record.
void BitPlain(AssemblyState& state, const BitNumber& bit, uint8_t op) {
  // Two bytes whether b is known or not: BIT 3,A is CB followed by 47 + 18 = 5F. When b is
  // deferred, CB is already final and the record replaces only the second byte.
  Advance(state, 2);
  if (bit.b.evaluated) {
    CheckBit(state, bit, Dg::BitRangeShort);
    WriteLiteral(state, {kPrefixCb, Low(op + BitField(bit))});
  } else {
    WriteLiteral(state, {kPrefixCb});
    WriteCpuRecord(state, Z80Record::BitNumber, {op});
  }
}

// The bit number comes first in the source but goes into the last opcode byte, so it is parsed and
// held until the operand has settled the rest.
void Bit(AssemblyState& state, const Z80FamilyRow& row) {
  BeginFamily(state);
  BitNumber bit;
  bit.b = ParseExpression(state);
  bit.column = state.column;
  ExpectToken(state, TokenKind::Comma, Dg::Comma);
  uint8_t base = row.registerOp;
  if (CurrentKind(state) == TokenKind::LParen) {
    Step(state);
    if (CurrentKind(state) == K::HL) {
      BitPlain(state, bit, Low(base + Z80Op::MemorySlot));
      Step(state);
      ExpectCloseParen(state);
    } else if (IsIndex(CurrentKind(state))) {
      BitIndexed(state, row, bit, Low(base + Z80Op::MemorySlot));
    } else {
      Report(state, Dg::Improper);
      // This path writes no record that would take up b in pass two, so a deferred b is handed to
      // DropIfDeferred. The branch for an unknown operand below does the same.
      DropIfDeferred(state, bit.b);
    }
  } else if (IsRegister(CurrentKind(state))) {
    // The number is read before Step, since CurrentValue refers to the current token.
    uint8_t r = CurrentValue(state);
    Step(state);
    BitPlain(state, bit, Low(base + r));
  } else {
    Report(state, Dg::Improper);
    DropIfDeferred(state, bit.b);
  }
}

void Jump(AssemblyState& state, const Z80FamilyRow& row) {
  BeginFamily(state);
  if (IsCondition(CurrentKind(state))) {
    // The condition code goes in bits 3 to 5: JP NC, code 2, is C2 + 10 = D2. The unconditional
    // opcode is a separate field, registerOp, used in the last branch.
    uint8_t op = Low(row.immediateOp + 8 * ConditionCode(state));
    ExpectComma(state);
    EmitWordOperand(state, op, 0, ParseExpression(state));
  } else if (CurrentKind(state) == TokenKind::LParen) {
    Step(state);
    uint8_t op = row.memoryOp;
    // Rows without an indirect form are reported here, but the target is still read and written
    // with opcode 0.
    if (!(row.flags & Z80Flag::Indirect)) {
      Report(state, Dg::Improper);
      op = 0;
    }
    if (CurrentKind(state) == K::HL) {
      EmitLiteral(state, {op});
      Step(state);
      ExpectCloseParen(state);
    } else if (IsIndex(CurrentKind(state))) {
      uint8_t prefix = CurrentValue(state);
      Step(state);
      ExpectCloseParen(state);
      EmitLiteral(state, {prefix, op});
    } else {
      Report(state, Dg::Comma);
    }
  } else {
    EmitWordOperand(state, row.registerOp, 0, ParseExpression(state));
  }
}

void Relative(AssemblyState& state, const Z80FamilyRow& row) {
  BeginFamily(state);
  uint8_t op = row.registerOp;
  if (row.flags & Z80Flag::Conditions) {
    // Zero means the token is not a condition of this jump, and it is then parsed as the start of
    // the target expression.
    if (uint8_t conditional = RelativeJumpOpcode(CurrentKind(state)); conditional != 0) {
      op = conditional;
      ExpectComma(state);
    }
  }
  ParsedExpression target = ParseExpression(state);
  // Must come before the subtraction below: the processor counts the displacement from the address
  // after the two-byte instruction.
  Advance(state, 2);
  if (target.evaluated) {
    // For a jump at 0100 to 0105 the counter is now 0102, so e is 3. The 16-bit casts let the
    // distance wrap around the address space: from FFFE to 0002 is +4.
    auto e =
        static_cast<int16_t>(static_cast<uint16_t>(target.value - state.passOne.locationCounter));
    CheckDisplacement(state, e);
    WriteLiteral(state, {op, Low(e)});
  } else {
    WriteCpuRecord(state, Z80Record::RelativeJump, {op});
  }
}

void Return(AssemblyState& state, const Z80FamilyRow&) {
  BeginFamily(state);
  Advance(state, 1);
  // The condition is optional, so a token that is not one is left unread and the plain return is
  // written.
  if (IsCondition(CurrentKind(state))) {
    WriteLiteral(state, {Low(Z80Op::ReturnConditional + 8 * ConditionCode(state))});
    Step(state);
  } else {
    WriteLiteral(state, {Z80Op::Return});
  }
}

void Restart(AssemblyState& state, const Z80FamilyRow&) {
  BeginFamily(state);
  ParsedExpression v = ParseExpression(state);
  Advance(state, 1);
  if (v.evaluated) {
    auto address = static_cast<uint16_t>(v.value);
    // The restart address already lies in the right bits of the opcode: RST with 28 hex is 28 OR
    // C7 = EF. An address that is not a restart address is masked, written and then reported.
    WriteLiteral(state, {Low((address & Z80Op::RestartBits) | Z80Op::Restart)});
    if (!IsRestartAddress(address)) Report(state, Dg::OutOfRange);
  } else {
    WriteCpuRecord(state, Z80Record::Restart, {Z80Op::Restart});
  }
}

void InterruptMode(AssemblyState& state, const Z80FamilyRow&) {
  BeginFamily(state);
  ParsedExpression v = ParseExpression(state);
  Advance(state, 2);
  if (!v.evaluated) {
    // The record carries no opcode, because the second byte depends on the mode found in pass two.
    WriteCpuRecord(state, Z80Record::InterruptMode, {});
    return;
  }
  // Mode 0 is the fallback, so an out-of-range value still gives two bytes. The table is indexed
  // only after the range test, which keeps a negative or large value out of it.
  uint8_t mode = kInterruptModeBytes[0];
  if (InRange(v.value, 0, 2)) {
    mode = kInterruptModeBytes[v.value];
  } else {
    Report(state, Dg::ModeRange);
  }
  WriteLiteral(state, {kPrefixEd, mode});
}

// The port byte of IN A,(n) and OUT (n),A.
void PortOperand(AssemblyState& state, uint8_t op) {
  ParsedOperand n = ParseOperand(state);
  EmitCheckedByte(state, op, n, kPortCheck);
}

// OUT (C),0: the value must come out 0, now or, for a forward reference, in pass two.
void OutputZero(AssemblyState& state) {
  MarkUndocumented(state);
  ParsedExpression v = ParseExpression(state);
  // The prefix is final either way. Only one more byte is added to the counter below because
  // EmitLiteral accounts for the prefix itself, while WriteLiteral and WriteCpuRecord leave the
  // counter to the caller.
  EmitLiteral(state, {kPrefixEd});
  Advance(state, 1);
  if (v.evaluated) {
    WriteLiteral(state, {Z80Op::OutputZero});
    if (v.value != 0) Report(state, Dg::OutOfRange);
  } else {
    WriteCpuRecord(state, Z80Record::ZeroOperand, {Z80Op::OutputZero});
  }
}

void Input(AssemblyState& state, const Z80FamilyRow&) {
  BeginFamily(state);
  uint8_t kind = CurrentKind(state);
  if (kind == K::A) {
    ExpectComma(state);
    ExpectToken(state, TokenKind::LParen, Dg::Improper);
    // C in the parentheses means the register form with the ED prefix; anything else is a port
    // number, so IN A,(5) is DB 05.
    if (CurrentKind(state) == K::C) {
      EmitLiteral(state, {kPrefixEd, Z80Op::InputAFromC});
      Step(state);
    } else {
      PortOperand(state, Z80Op::InputPort);
    }
    ExpectCloseParen(state);
  } else if (IsRegister(kind) || kind == K::F) {
    // F, only with the undocumented names, takes (HL)'s slot: ED 70 sets the flags alone.
    if (kind == K::F) MarkUndocumented(state);
    // Taken now because ExpectComma moves past the register, while the opcode is written only
    // after the whole operand has been read.
    uint8_t r = CurrentValue(state);
    ExpectComma(state);
    ExpectToken(state, TokenKind::LParen, Dg::Improper);
    ExpectToken(state, K::C, Dg::Improper);
    ExpectCloseParen(state);
    EmitLiteral(state, {kPrefixEd, Low(Z80Op::InputRegister + 8 * r)});
  } else {
    Report(state, Dg::Improper);
  }
}

void Output(AssemblyState& state, const Z80FamilyRow&) {
  BeginFamily(state);
  ExpectToken(state, TokenKind::LParen, Dg::Improper);
  if (CurrentKind(state) == K::C) {
    Step(state);
    ExpectCloseParen(state);
    ExpectToken(state, TokenKind::Comma, Dg::Comma);
    // OUT (C),D is ED followed by 41 + 10 = 51. A token that is no register is read as an
    // expression only if undocumented forms are accepted.
    if (IsRegister(CurrentKind(state))) {
      EmitLiteral(state, {kPrefixEd, Low(Z80Op::OutputRegister + 8 * CurrentValue(state))});
      Step(state);
    } else if (UndocumentedAccepted(state)) {
      OutputZero(state);
    } else {
      Report(state, Dg::Improper);
    }
  } else {
    PortOperand(state, Z80Op::OutputPort);
    ExpectCloseParen(state);
    ExpectToken(state, TokenKind::Comma, Dg::Comma);
    // A is required by the syntax but adds nothing to the code, which PortOperand has already
    // written.
    ExpectToken(state, K::A, Dg::Improper);
  }
}

// The handlers from here to Stack are adapters: kHandlers needs a single signature, while the
// functions behind them take only the opcodes they use, or none.
void Implied(AssemblyState& state, const Z80FamilyRow& row) { EmitImplied(state, row.registerOp); }
void EdImplied(AssemblyState& state, const Z80FamilyRow& row) {
  EmitEdImplied(state, row.registerOp);
}

void Load(AssemblyState& state, const Z80FamilyRow&) { LoadFamily(state); }
void Exchange(AssemblyState& state, const Z80FamilyRow&) { ExchangeFamily(state); }
void Stack(AssemblyState& state, const Z80FamilyRow& row) {
  StackFamily(state, row.registerOp, row.memoryOp);
}

// A register or condition word as the operation word names nothing: it is handled like an
// unknown operation word so its labels are still defined and the line is marked.
void NoFamily(AssemblyState& state, const Z80FamilyRow&) { UndefinedOpcode(state); }

using FamilyHandler = void (*)(AssemblyState&, const Z80FamilyRow&);

// Indexed by Z80Family.
constexpr FamilyHandler kHandlers[] = {
    NoFamily, Implied, EdImplied, Load, Exchange, Stack, TwoOperand, OneOperand, Rotate, Bit,
    Jump, Relative, Return, Restart, Input, Output, InterruptMode,
};
// This checks the number of handlers and not their order; two swapped entries would still compile
// and send statements to the wrong handler.
static_assert(sizeof(kHandlers) / sizeof(kHandlers[0]) ==
                  static_cast<size_t>(Z80Family::InterruptMode) + 1,
              "one handler per family");

}  // namespace

// Expects the operation word as the current token. The row is passed along with the dispatch,
// since a handler shared by several mnemonics learns from it which one it is encoding.
void Z80AssembleInstruction(AssemblyState& state) {
  const Z80FamilyRow& row = FamilyOfKind(state.token.kind);
  kHandlers[static_cast<size_t>(row.family)](state, row);
}
