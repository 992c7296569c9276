#include "backends/z80/Z80Families.h"

#include "backends/z80/Z80Steps.h"
#include "backends/z80/Z80Tables.h"
#include "core/directives/DirectiveDispatch.h"
#include "core/engine/AssemblyState.h"
#include "core/engine/CodeStream.h"
#include "core/engine/SourceReader.h"
#include "core/lex/Lexer.h"
#include "core/lex/SymbolTable.h"

namespace {

namespace K = Z80Kind;

constexpr uint8_t kUnmatchedParen = 11;
constexpr uint8_t kImproper = 17;
constexpr uint8_t kComma = 19;
constexpr uint8_t kBitRangeShort = 35;
constexpr uint8_t kByteRange = 36;
constexpr uint8_t kModeRange = 38;
constexpr uint8_t kPortRange = 47;
constexpr uint8_t kDisplacementRange = 50;
constexpr uint8_t kOutOfRange = 51;

constexpr uint8_t kPrefixCb = 0xCB;
constexpr uint8_t kPrefixEd = 0xED;

uint8_t Low(int value) { return static_cast<uint8_t>(value & 0xFF); }

void BeginFamily(AssemblyState& state) {
  DefineLabels(state, true, false);
  Step(state);
}

void ExpectCloseParen(AssemblyState& state) { ExpectToken(state, TokenKind::RParen, kUnmatchedParen); }

// (IX+d) with d checked now or deferred to a PairDisplacement record; the arithmetic
// families' memory operand.
void EmitIndexedMemory(AssemblyState& state, uint8_t op) {
  IndexedOperand index = ReadIndexedOperand(state);
  Advance(state, 3);
  const ParsedExpression& d = index.displacement.expression;
  if (d.evaluated) {
    CheckRange(state, d.value, -128, 127, kDisplacementRange, state.column);
    WriteLiteral(state, {index.prefix, op, Low(d.value)});
  } else {
    WriteCpuRecord(state, Z80Record::PairDisplacement, {index.prefix, op});
  }
}

// The operand after "(" of the arithmetic families: (HL) or (IX+d), then ")".
void ArithmeticMemory(AssemblyState& state, uint8_t memoryOp) {
  Step(state);
  if (CurrentKind(state) == K::HL) {
    Step(state);
    Advance(state, 1);
    WriteLiteral(state, {memoryOp});
  } else if (IsIndex(CurrentKind(state))) {
    EmitIndexedMemory(state, memoryOp);
  } else {
    Report(state, kImproper);
  }
  ExpectCloseParen(state);
}

void LoadIndexedDestination(AssemblyState& state) {
  IndexedOperand index = ReadIndexedOperand(state);
  ExpectCloseParen(state);
  ExpectToken(state, TokenKind::Comma, kComma);
  if (IsRegister(CurrentKind(state))) {
    EmitDisplacement(state, 0x70 + CurrentValue(state), index.prefix, index.displacement);
    Step(state);
    return;
  }
  // Both expressions are parsed before anything is written, so the list holds d before n.
  ParsedOperand n = ParseOperand(state);
  EmitDisplacement(state, 0x36, index.prefix, index.displacement);
  Advance(state, 1);
  if (n.expression.evaluated) {
    CheckRange(state, n.expression.value, -128, 255, kByteRange, state.column);
    WriteLiteral(state, {Low(n.expression.value)});
  } else {
    StreamPut(state, Records(state).deferredByte);
  }
}

void LoadToMemory(AssemblyState& state) {
  Step(state);
  uint8_t inside = CurrentKind(state);
  if (inside == K::HL) {
    Step(state);
    ExpectCloseParen(state);
    ExpectToken(state, TokenKind::Comma, kComma);
    if (IsRegister(CurrentKind(state))) {
      EmitOpcode(state, 0x70 + CurrentValue(state));
      Step(state);
    } else {
      ParsedOperand n = ParseOperand(state);
      EmitByteOperand(state, 0x36, 0, n);
    }
  } else if (IsIndex(inside)) {
    LoadIndexedDestination(state);
  } else if (inside == K::BC || inside == K::DE) {
    Step(state);
    ExpectCloseParen(state);
    ExpectToken(state, TokenKind::Comma, kComma);
    ExpectToken(state, K::A, kImproper);
    EmitOpcode(state, inside == K::BC ? 0x02 : 0x12);
  } else {
    ParsedExpression nn = ParseExpression(state);
    ExpectCloseParen(state);
    ExpectToken(state, TokenKind::Comma, kComma);
    uint8_t source = CurrentKind(state);
    if (source == K::A) {
      EmitWordOperand(state, 0x32, 0, nn);
    } else if (source == K::HL) {
      EmitWordOperand(state, 0x22, 0, nn);
    } else if (source == K::BC || source == K::DE || source == K::SP) {
      EmitWordOperand(state, 0x43 + 16 * CurrentValue(state), kPrefixEd, nn);
    } else if (IsIndex(source)) {
      EmitWordOperand(state, 0x22, CurrentValue(state), nn);
    } else {
      Report(state, kImproper);
      DropIfDeferred(state, nn);
      return;
    }
    Step(state);
  }
}

void LoadAccumulator(AssemblyState& state) {
  ExpectComma(state);
  uint8_t source = CurrentKind(state);
  if (IsRegister(source)) {
    EmitOpcode(state, 0x78 + CurrentValue(state));
    Step(state);
  } else if (source == TokenKind::LParen) {
    Step(state);
    uint8_t inside = CurrentKind(state);
    if (inside == K::HL || inside == K::BC || inside == K::DE) {
      EmitOpcode(state, inside == K::HL ? 0x7E : inside == K::BC ? 0x0A : 0x1A);
      Step(state);
    } else if (IsIndex(inside)) {
      IndexedOperand index = ReadIndexedOperand(state);
      EmitDisplacement(state, 0x7E, index.prefix, index.displacement);
    } else {
      EmitWordOperand(state, 0x3A, 0, ParseExpression(state));
    }
    ExpectCloseParen(state);
  } else if (source == K::R || source == K::I) {
    EmitOpcode(state, source == K::R ? 0x5F : 0x57, kPrefixEd);
    Step(state);
  } else {
    ParsedOperand n = ParseOperand(state);
    EmitByteOperand(state, 0x3E, 0, n);
  }
}

void LoadRegister(AssemblyState& state, uint8_t r) {
  ExpectComma(state);
  uint8_t source = CurrentKind(state);
  if (IsRegister(source)) {
    EmitOpcode(state, 0x40 + 8 * r + CurrentValue(state));
    Step(state);
  } else if (source == TokenKind::LParen) {
    Step(state);
    if (CurrentKind(state) == K::HL) {
      EmitOpcode(state, 0x46 + 8 * r);
      Step(state);
    } else if (IsIndex(CurrentKind(state))) {
      IndexedOperand index = ReadIndexedOperand(state);
      EmitDisplacement(state, 0x46 + 8 * r, index.prefix, index.displacement);
    } else {
      Report(state, kImproper);
    }
    ExpectCloseParen(state);
  } else {
    ParsedOperand n = ParseOperand(state);
    EmitByteOperand(state, 0x06 + 8 * r, 0, n);
  }
}

// The source of LD to a pair or index register, after the comma: (nn) loads through
// memoryOp, anything else is immediate.
void LoadWord(AssemblyState& state, uint8_t immediateOp, uint8_t memoryOp, uint8_t prefix,
              uint8_t memoryPrefix) {
  if (CurrentKind(state) == TokenKind::LParen) {
    Step(state);
    EmitWordOperand(state, memoryOp, memoryPrefix, ParseExpression(state));
    ExpectCloseParen(state);
  } else {
    EmitWordOperand(state, immediateOp, prefix, ParseExpression(state));
  }
}

void Load(AssemblyState& state, const Z80FamilyRow&) {
  BeginFamily(state);
  uint8_t target = CurrentKind(state);
  uint8_t value = CurrentValue(state);
  if (target == TokenKind::LParen) {
    LoadToMemory(state);
  } else if (target == K::A) {
    LoadAccumulator(state);
  } else if (IsRegister(target)) {
    LoadRegister(state, value);
  } else if (target == K::I || target == K::R) {
    ExpectComma(state);
    ExpectToken(state, K::A, kImproper);
    EmitOpcode(state, target == K::I ? 0x47 : 0x4F, kPrefixEd);
  } else if (target == K::SP) {
    ExpectComma(state);
    uint8_t source = CurrentKind(state);
    if (source == K::HL) {
      Step(state);
      EmitOpcode(state, 0xF9);
    } else if (IsIndex(source)) {
      EmitOpcode(state, 0xF9, CurrentValue(state));
      Step(state);
    } else {
      LoadWord(state, 0x31, 0x7B, 0, kPrefixEd);
    }
  } else if (target == K::BC || target == K::DE) {
    ExpectComma(state);
    LoadWord(state, 0x01 + 16 * value, 0x4B + 16 * value, 0, kPrefixEd);
  } else if (target == K::HL) {
    ExpectComma(state);
    LoadWord(state, 0x21, 0x2A, 0, 0);
  } else if (IsIndex(target)) {
    ExpectComma(state);
    LoadWord(state, 0x21, 0x2A, value, value);
  } else {
    Report(state, kImproper);
  }
}

void Exchange(AssemblyState& state, const Z80FamilyRow&) {
  BeginFamily(state);
  uint8_t first = CurrentKind(state);
  if (first == K::AF) {
    ExpectComma(state);
    if (CurrentKind(state) == K::AF) {
      // The apostrophe of AF' is not a token; it is the character right after AF.
      if (state.currentChar == '\'') {
        NextChar(state);
      } else {
        Report(state, kImproper);
      }
      Step(state);
    }
    Advance(state, 1);
    WriteLiteral(state, {0x08});
  } else if (first == TokenKind::LParen) {
    Step(state);
    ExpectToken(state, K::SP, kImproper);
    ExpectCloseParen(state);
    ExpectToken(state, TokenKind::Comma, kComma);
    if (CurrentKind(state) == K::HL) {
      Advance(state, 1);
      WriteLiteral(state, {0xE3});
      Step(state);
    } else if (IsIndex(CurrentKind(state))) {
      Advance(state, 2);
      WriteLiteral(state, {CurrentValue(state), 0xE3});
      Step(state);
    } else {
      Report(state, kImproper);
    }
  } else if (first == K::DE) {
    ExpectComma(state);
    ExpectToken(state, K::HL, kImproper);
    Advance(state, 1);
    WriteLiteral(state, {0xEB});
  } else {
    Report(state, kImproper);
  }
}

void Stack(AssemblyState& state, const Z80FamilyRow& row) {
  BeginFamily(state);
  uint8_t kind = CurrentKind(state);
  if (kind == K::AF || kind == K::BC || kind == K::DE || kind == K::HL) {
    Advance(state, 1);
    WriteLiteral(state, {static_cast<uint8_t>(row.registerOp + 16 * CurrentValue(state))});
    Step(state);
  } else if (IsIndex(kind)) {
    Advance(state, 2);
    WriteLiteral(state, {CurrentValue(state), row.memoryOp});
    Step(state);
  } else {
    Report(state, kImproper);
  }
}

void TwoOperand(AssemblyState& state, const Z80FamilyRow& row) {
  BeginFamily(state);
  uint8_t first = CurrentKind(state);
  if (first == K::A) {
    ExpectComma(state);
    if (IsRegister(CurrentKind(state))) {
      Advance(state, 1);
      WriteLiteral(state, {static_cast<uint8_t>(row.registerOp + CurrentValue(state))});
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
      uint8_t op = static_cast<uint8_t>(row.pairOp + 16 * CurrentValue(state));
      if (row.flags & Z80Flag::PairPrefixEd) {
        Advance(state, 2);
        WriteLiteral(state, {kPrefixEd, op});
      } else {
        Advance(state, 1);
        WriteLiteral(state, {op});
      }
      Step(state);
    } else {
      Report(state, kImproper);
    }
  } else if (IsIndex(first)) {
    uint8_t prefix = CurrentValue(state);
    if (row.flags & Z80Flag::PairPrefixEd) Report(state, kImproper);
    ExpectComma(state);
    uint8_t source = CurrentKind(state);
    if (source == K::BC || source == K::DE || source == K::SP) {
      Advance(state, 2);
      WriteLiteral(state, {prefix, static_cast<uint8_t>(row.pairOp + 16 * CurrentValue(state))});
      Step(state);
    } else if (source == first) {
      Advance(state, 2);
      WriteLiteral(state, {prefix, static_cast<uint8_t>(row.pairOp + 0x20)});
      Step(state);
    } else {
      Report(state, kImproper);
    }
  } else {
    Report(state, kImproper);
  }
}

void OneOperand(AssemblyState& state, const Z80FamilyRow& row) {
  BeginFamily(state);
  uint8_t kind = CurrentKind(state);
  uint8_t pairBase = row.pairOp;
  if (kind == TokenKind::LParen) {
    ArithmeticMemory(state, row.memoryOp);
  } else if (IsRegister(kind)) {
    int r = CurrentValue(state);
    Advance(state, 1);
    WriteLiteral(state, {Low(row.registerOp + ((row.flags & Z80Flag::RegisterTimes8) ? 8 * r : r))});
    Step(state);
  } else if (IsPair(kind)) {
    if (!(row.flags & Z80Flag::Pair)) {
      Report(state, kImproper);
      pairBase = 0;
    }
    Advance(state, 1);
    WriteLiteral(state, {Low(pairBase + 16 * CurrentValue(state))});
    Step(state);
  } else if (IsIndex(kind)) {
    if (!(row.flags & Z80Flag::Pair)) {
      Report(state, kImproper);
      pairBase = 0;
    }
    Advance(state, 2);
    WriteLiteral(state, {CurrentValue(state), Low(pairBase + 0x20)});
    Step(state);
  } else {
    uint8_t immediateOp = row.immediateOp;
    if (!(row.flags & Z80Flag::Immediate)) {
      Report(state, kImproper);
      immediateOp = 0;
    }
    ParsedOperand n = ParseOperand(state);
    EmitByteOperand(state, immediateOp, 0, n);
  }
}

void Rotate(AssemblyState& state, const Z80FamilyRow& row) {
  BeginFamily(state);
  uint8_t base = row.registerOp;
  if (CurrentKind(state) == TokenKind::LParen) {
    Step(state);
    if (CurrentKind(state) == K::HL) {
      Step(state);
      Advance(state, 2);
      WriteLiteral(state, {kPrefixCb, Low(base + 6)});
    } else if (IsIndex(CurrentKind(state))) {
      IndexedOperand index = ReadIndexedOperand(state);
      Advance(state, 4);
      const ParsedExpression& d = index.displacement.expression;
      if (d.evaluated) {
        CheckRange(state, d.value, -128, 127, kDisplacementRange, state.column);
        WriteLiteral(state, {index.prefix, kPrefixCb, Low(d.value), Low(base + 6)});
      } else {
        WriteCpuRecord(state, Z80Record::PairDisplacement, {index.prefix, kPrefixCb});
        WriteLiteral(state, {Low(base + 6)});
      }
    } else {
      Report(state, kImproper);
    }
    ExpectCloseParen(state);
  } else if (IsRegister(CurrentKind(state))) {
    Advance(state, 2);
    WriteLiteral(state, {kPrefixCb, Low(base + CurrentValue(state))});
    Step(state);
  } else {
    Report(state, kImproper);
  }
}

// The bit number b, parsed before the operand; the opcode always uses b modulo 8.
struct BitNumber {
  ParsedExpression b;
  uint8_t column;
  uint8_t Bits() const { return static_cast<uint8_t>(8 * (b.value & 7)); }
  void Check(AssemblyState& state, uint8_t code) const {
    CheckRange(state, b.value, 0, 7, code, column);
  }
};

// (IX+d) of BIT, RES and SET: which of b and d pass one knew picks the record.
void BitIndexed(AssemblyState& state, const BitNumber& bit, uint8_t op) {
  IndexedOperand index = ReadIndexedOperand(state);
  ExpectCloseParen(state);
  Advance(state, 4);
  const ParsedExpression& d = index.displacement.expression;
  if (bit.b.evaluated && d.evaluated) {
    bit.Check(state, kOutOfRange);
    CheckRange(state, d.value, -128, 127, kDisplacementRange, state.column);
    WriteLiteral(state, {index.prefix, kPrefixCb, Low(d.value), Low(op + bit.Bits())});
  } else if (bit.b.evaluated) {
    bit.Check(state, kOutOfRange);
    WriteCpuRecord(state, Z80Record::PairDisplacement, {index.prefix, kPrefixCb});
    WriteLiteral(state, {Low(op + bit.Bits())});
  } else if (d.evaluated) {
    CheckRange(state, d.value, -128, 127, kDisplacementRange, state.column);
    WriteLiteral(state, {index.prefix, kPrefixCb, Low(d.value)});
    WriteCpuRecord(state, Z80Record::BitNumber, {op});
  } else {
    WriteCpuRecord(state, Z80Record::IndexedBit, {index.prefix, kPrefixCb, op});
  }
}

// CB followed by op plus the bit: final now, or completed by a BitNumber record.
void BitPlain(AssemblyState& state, const BitNumber& bit, uint8_t op) {
  Advance(state, 2);
  if (bit.b.evaluated) {
    bit.Check(state, kBitRangeShort);
    WriteLiteral(state, {kPrefixCb, Low(op + bit.Bits())});
  } else {
    WriteLiteral(state, {kPrefixCb});
    WriteCpuRecord(state, Z80Record::BitNumber, {op});
  }
}

void Bit(AssemblyState& state, const Z80FamilyRow& row) {
  BeginFamily(state);
  BitNumber bit;
  bit.b = ParseExpression(state);
  bit.column = state.column;
  ExpectToken(state, TokenKind::Comma, kComma);
  uint8_t base = row.registerOp;
  if (CurrentKind(state) == TokenKind::LParen) {
    Step(state);
    if (CurrentKind(state) == K::HL) {
      BitPlain(state, bit, Low(base + 6));
      Step(state);
      ExpectCloseParen(state);
    } else if (IsIndex(CurrentKind(state))) {
      BitIndexed(state, bit, Low(base + 6));
    } else {
      Report(state, kImproper);
      DropIfDeferred(state, bit.b);
    }
  } else if (IsRegister(CurrentKind(state))) {
    uint8_t r = CurrentValue(state);
    Step(state);
    BitPlain(state, bit, Low(base + r));
  } else {
    Report(state, kImproper);
    DropIfDeferred(state, bit.b);
  }
}

void Jump(AssemblyState& state, const Z80FamilyRow& row) {
  BeginFamily(state);
  if (IsCondition(CurrentKind(state))) {
    uint8_t op = Low(row.immediateOp + 8 * ConditionCode(state));
    ExpectComma(state);
    EmitWordOperand(state, op, 0, ParseExpression(state));
  } else if (CurrentKind(state) == TokenKind::LParen) {
    Step(state);
    uint8_t op = row.memoryOp;
    if (!(row.flags & Z80Flag::Indirect)) {
      Report(state, kImproper);
      op = 0;
    }
    if (CurrentKind(state) == K::HL) {
      Advance(state, 1);
      WriteLiteral(state, {op});
      Step(state);
      ExpectCloseParen(state);
    } else if (IsIndex(CurrentKind(state))) {
      uint8_t prefix = CurrentValue(state);
      Step(state);
      ExpectCloseParen(state);
      Advance(state, 2);
      WriteLiteral(state, {prefix, op});
    } else {
      Report(state, kComma);
    }
  } else {
    EmitWordOperand(state, row.registerOp, 0, ParseExpression(state));
  }
}

uint8_t RelativeCondition(uint8_t kind) {
  switch (kind) {
    case K::C: return 0x38;
    case K::NC: return 0x30;
    case K::NZ: return 0x20;
    case K::Z: return 0x28;
    default: return 0;
  }
}

void Relative(AssemblyState& state, const Z80FamilyRow& row) {
  BeginFamily(state);
  uint8_t op = row.registerOp;
  if (row.flags & Z80Flag::Conditions) {
    if (uint8_t conditional = RelativeCondition(CurrentKind(state)); conditional != 0) {
      op = conditional;
      ExpectComma(state);
    }
  }
  ParsedExpression target = ParseExpression(state);
  Advance(state, 2);
  if (target.evaluated) {
    auto e = static_cast<int16_t>(static_cast<uint16_t>(target.value - state.passOne.locationCounter));
    CheckRange(state, e, -128, 127, kDisplacementRange, state.column);
    WriteLiteral(state, {op, Low(e)});
  } else {
    WriteCpuRecord(state, Z80Record::RelativeJump, {op});
  }
}

void Return(AssemblyState& state, const Z80FamilyRow&) {
  BeginFamily(state);
  Advance(state, 1);
  if (IsCondition(CurrentKind(state))) {
    WriteLiteral(state, {Low(0xC0 + 8 * ConditionCode(state))});
    Step(state);
  } else {
    WriteLiteral(state, {0xC9});
  }
}

void Restart(AssemblyState& state, const Z80FamilyRow&) {
  BeginFamily(state);
  ParsedExpression v = ParseExpression(state);
  Advance(state, 1);
  if (v.evaluated) {
    auto address = static_cast<uint16_t>(v.value);
    WriteLiteral(state, {Low((address & 0x38) | 0xC7)});
    if (address > 63 || address % 8 != 0) Report(state, kOutOfRange);
  } else {
    WriteCpuRecord(state, Z80Record::Restart, {0xC7});
  }
}

void InterruptMode(AssemblyState& state, const Z80FamilyRow&) {
  BeginFamily(state);
  ParsedExpression v = ParseExpression(state);
  Advance(state, 2);
  if (!v.evaluated) {
    WriteCpuRecord(state, Z80Record::InterruptMode, {});
    return;
  }
  static constexpr uint8_t kModeBytes[3] = {0x46, 0x56, 0x5E};
  uint8_t mode = kModeBytes[0];
  if (InRange(v.value, 0, 2)) {
    mode = kModeBytes[v.value];
  } else {
    Report(state, kModeRange);
  }
  WriteLiteral(state, {kPrefixEd, mode});
}

// The port byte of IN A,(n) and OUT (n),A.
void PortOperand(AssemblyState& state, uint8_t op) {
  ParsedExpression n = ParseExpression(state);
  Advance(state, 2);
  if (n.evaluated) {
    CheckRange(state, n.value, 0, 255, kPortRange, state.column);
    WriteLiteral(state, {op, Low(n.value)});
  } else {
    WriteCpuRecord(state, Z80Record::PortByte, {op});
  }
}

void Input(AssemblyState& state, const Z80FamilyRow&) {
  BeginFamily(state);
  uint8_t kind = CurrentKind(state);
  if (kind == K::A) {
    ExpectComma(state);
    ExpectToken(state, TokenKind::LParen, kImproper);
    if (CurrentKind(state) == K::C) {
      Advance(state, 2);
      WriteLiteral(state, {kPrefixEd, 0x78});
      Step(state);
    } else {
      PortOperand(state, 0xDB);
    }
    ExpectCloseParen(state);
  } else if (IsRegister(kind)) {
    uint8_t r = CurrentValue(state);
    ExpectComma(state);
    ExpectToken(state, TokenKind::LParen, kImproper);
    ExpectToken(state, K::C, kImproper);
    ExpectCloseParen(state);
    Advance(state, 2);
    WriteLiteral(state, {kPrefixEd, Low(0x40 + 8 * r)});
  } else {
    Report(state, kImproper);
  }
}

void Output(AssemblyState& state, const Z80FamilyRow&) {
  BeginFamily(state);
  ExpectToken(state, TokenKind::LParen, kImproper);
  if (CurrentKind(state) == K::C) {
    Step(state);
    ExpectCloseParen(state);
    ExpectToken(state, TokenKind::Comma, kComma);
    if (IsRegister(CurrentKind(state))) {
      Advance(state, 2);
      WriteLiteral(state, {kPrefixEd, Low(0x41 + 8 * CurrentValue(state))});
      Step(state);
    } else {
      Report(state, kImproper);
    }
  } else {
    PortOperand(state, 0xD3);
    ExpectCloseParen(state);
    ExpectToken(state, TokenKind::Comma, kComma);
    ExpectToken(state, K::A, kImproper);
  }
}

void Implied(AssemblyState& state, const Z80FamilyRow& row) { EmitImplied(state, row.registerOp); }
void EdImplied(AssemblyState& state, const Z80FamilyRow& row) { EmitEdImplied(state, row.registerOp); }

// A register or condition word as the operation word names nothing: it is handled like an
// unknown operation word so its labels are still defined and the line is marked.
void NoFamily(AssemblyState& state, const Z80FamilyRow&) { UndefinedOpcode(state); }

using FamilyHandler = void (*)(AssemblyState&, const Z80FamilyRow&);

// Indexed by Z80Family.
constexpr FamilyHandler kHandlers[] = {
    NoFamily, Implied, EdImplied, Load, Exchange, Stack, TwoOperand, OneOperand, Rotate, Bit,
    Jump, Relative, Return, Restart, Input, Output, InterruptMode,
};
static_assert(sizeof(kHandlers) / sizeof(kHandlers[0]) ==
              static_cast<size_t>(Z80Family::InterruptMode) + 1, "one handler per family");

}  // namespace

void Z80AssembleInstruction(AssemblyState& state) {
  const Z80FamilyRow& row = FamilyOfKind(state.token.kind);
  kHandlers[static_cast<size_t>(row.family)](state, row);
}
