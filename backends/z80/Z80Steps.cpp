/*
 * Supplies the operand tests, token checks and output steps from which the instruction families
 * are put together. A family tests the current token, parses its operands and then calls an Emit
 * step, which advances the location counter by the instruction's size and writes either literal
 * bytes or a record. The size has to be the same on both paths, since later labels depend on it.
 * Checks that fail queue a diagnostic and return normally, so the caller carries on with the
 * statement.
 */
#include "backends/z80/Z80Steps.h"

#include "backends/z80/Z80Tables.h"
#include "core/channels/CodeStream.h"
#include "core/channels/Diagnostics.h"
#include "core/channels/ExpressionList.h"
#include "core/lex/Lexer.h"
#include "core/lex/SymbolTable.h"
#include "core/state/AssemblyState.h"

uint8_t CurrentKind(const AssemblyState& state) { return state.token.kind; }

// Keeps the low byte only. For an index half that is the register number without its prefix, so
// halves are read with CurrentRegister8. A token without a symbol gives 0, the same as B or BC, so
// the kind has to be tested first.
uint8_t CurrentValue(const AssemblyState& state) {
  return state.token.symbol ? static_cast<uint8_t>(state.token.symbol->value) : 0;
}

bool IsRegister(uint8_t kind) {
  // A is tested apart because AF's kind lies between it and B.
  return kind == Z80Kind::A || (kind >= Z80Kind::B && kind <= Z80Kind::L);
}
bool IsPair(uint8_t kind) {
  return kind == Z80Kind::HL || kind == Z80Kind::BC || kind == Z80Kind::DE || kind == Z80Kind::SP;
}
bool IsIndex(uint8_t kind) { return kind == Z80Kind::IX || kind == Z80Kind::IY; }
bool IsCondition(uint8_t kind) {
  return kind == Z80Kind::C || (kind >= Z80Kind::NZ && kind <= Z80Kind::M);
}
bool IsIndexHalf(uint8_t kind) { return kind >= Z80Kind::Ixh && kind <= Z80Kind::Iyl; }
bool IsRegister8(uint8_t kind) { return IsRegister(kind) || IsIndexHalf(kind); }

Register8 CurrentRegister8(AssemblyState& state) {
  uint16_t value = state.token.symbol ? state.token.symbol->value : 0;
  Register8 r{Low(value), Low(value >> 8)};
  // Reading a half is enough to mark the statement, even if the combination is rejected
  // afterwards.
  if (IsIndexHalf(CurrentKind(state))) MarkUndocumented(state);
  return r;
}

bool CanCombine(Register8 a, Register8 b) {
  // Numbers 4 and 5 are H and L. IXH therefore goes with B or IXL, but not with L or IYH.
  auto plainHOrL = [](Register8 r) { return r.prefix == 0 && (r.number == 4 || r.number == 5); };
  if (a.prefix != 0 && b.prefix != 0) return a.prefix == b.prefix;
  if (a.prefix != 0) return !plainHOrL(b);
  if (b.prefix != 0) return !plainHOrL(a);
  return true;
}

bool UndocumentedAccepted(const AssemblyState& state) {
  return state.options->maxMachineLevel >= kUndocumentedLevel;
}

void MarkUndocumented(AssemblyState& state) {
  state.passOne.formLevel = static_cast<uint8_t>(kUndocumentedLevel);
}

uint8_t ConditionCode(const AssemblyState& state) {
  // C's symbol holds its register number 1, while the carry condition is encoded as 3.
  return CurrentKind(state) == Z80Kind::C ? 3 : CurrentValue(state);
}

void Step(AssemblyState& state) { NextToken(state); }

void Advance(AssemblyState& state, int count) {
  // The counter wraps at 64K: FFFFh plus 2 is 0001h.
  state.passOne.locationCounter = static_cast<uint16_t>(state.passOne.locationCounter + count);
}

void Report(AssemblyState& state, uint8_t code) { QueueDiagnostic(state, code, state.column); }

// Leaves the location counter alone, so the caller has to have counted these bytes with Advance.
void WriteLiteral(AssemblyState& state, std::initializer_list<uint8_t> bytes) {
  StreamLiteral(state, bytes.begin(), static_cast<int>(bytes.size()));
}

void EmitLiteral(AssemblyState& state, std::initializer_list<uint8_t> bytes) {
  Advance(state, static_cast<int>(bytes.size()));
  WriteLiteral(state, bytes);
}

namespace {

void EmitPrefix(AssemblyState& state, uint8_t prefix) {
  // 0 means no prefix; written out, it would be an extra NOP.
  if (prefix == 0) return;
  EmitLiteral(state, {prefix});
}

}  // namespace

// The payload length has to match what Z80CompleteCpuRecord reads for this type. The operand is
// not part of it but waits in the expression list, and the location counter is left to the caller.
void WriteCpuRecord(AssemblyState& state, uint8_t type, std::initializer_list<uint8_t> payload) {
  StreamPut(state, type);
  for (uint8_t byte : payload) StreamPut(state, byte);
}

void DropIfDeferred(AssemblyState& state, const ParsedExpression& expression) {
  // An evaluated operand is not waiting in the list, so dropping then would remove another
  // operand's entry.
  if (!expression.evaluated) DropLastExpression(state);
}

ParsedOperand ParseOperand(AssemblyState& state) {
  ParsedOperand operand;
  operand.expression = ParseExpression(state);
  // Saved so that a later range diagnostic points at this operand even after the reader has moved
  // on.
  operand.column = state.column;
  return operand;
}

IndexedOperand ReadIndexedOperand(AssemblyState& state) {
  IndexedOperand operand;
  operand.prefix = CurrentValue(state);
  Step(state);
  // The sign stays with the displacement expression, so -1 is read as minus one.
  if (CurrentKind(state) != TokenKind::Plus && CurrentKind(state) != TokenKind::Minus) {
    Report(state, Z80Diagnostic::Improper);
  }
  operand.displacement = ParseOperand(state);
  return operand;
}

void ExpectComma(AssemblyState& state) {
  // Steps off the current operand first, so it suits a register that is still the current token.
  // After a parsed expression or a closing parenthesis the reader is already past the operand, and
  // ExpectToken is used for the comma instead.
  Step(state);
  if (CurrentKind(state) == TokenKind::Comma) {
    Step(state);
  } else {
    Report(state, Z80Diagnostic::Comma);
  }
}

void ExpectCloseParen(AssemblyState& state) {
  ExpectToken(state, TokenKind::RParen, Z80Diagnostic::UnmatchedParen);
}

void BeginFamily(AssemblyState& state) {
  // Labels are defined before any Emit step advances the location counter, so they get the address
  // of the instruction's first byte.
  DefineLabels(state, true, false);
  Step(state);
}

void ExpectToken(AssemblyState& state, uint8_t kind, uint8_t code) {
  if (CurrentKind(state) == kind) {
    Step(state);
  } else {
    // The unexpected token is not consumed; the caller's next test sees it again.
    Report(state, code);
  }
}

bool InRange(int16_t value, int low, int high) { return value >= low && value <= high; }

void CheckRange(AssemblyState& state, int16_t value, int low, int high, uint8_t code,
                uint8_t column) {
  if (!InRange(value, low, high)) QueueDiagnostic(state, code, column);
}

void CheckDisplacement(AssemblyState& state, int16_t d) {
  CheckRange(state, d, kDisplacementCheck.low, kDisplacementCheck.high, kDisplacementCheck.code,
             state.column);
}

void EmitImplied(AssemblyState& state, uint8_t op) {
  DefineLabels(state, true, false);
  EmitLiteral(state, {op});
  Step(state);
}

void EmitEdImplied(AssemblyState& state, uint8_t op) {
  DefineLabels(state, true, false);
  EmitLiteral(state, {kPrefixEd, op});
  Step(state);
}

void EmitOpcode(AssemblyState& state, uint8_t op, uint8_t prefix) {
  EmitPrefix(state, prefix);
  EmitLiteral(state, {op});
}

void EmitCheckedByte(AssemblyState& state, uint8_t op, const ParsedOperand& operand,
                     const Z80ByteCheck& check) {
  // Opcode and operand are counted before the branch, so both paths take two bytes. A prefix has
  // been counted by EmitPrefix.
  Advance(state, 2);
  const ParsedExpression& value = operand.expression;
  if (value.evaluated) {
    CheckRange(state, value.value, check.low, check.high, check.code, operand.column);
    // A value that fails the check is still written, cut to its low byte: 300 becomes 2Ch.
    WriteLiteral(state, {op, Low(value.value)});
  } else {
    WriteCpuRecord(state, check.record, {op});
  }
}

void EmitByteOperand(AssemblyState& state, uint8_t op, uint8_t prefix, const ParsedOperand& n) {
  EmitPrefix(state, prefix);
  EmitCheckedByte(state, op, n, kImmediateCheck);
}

// The displacement forms always carry their index prefix.
void EmitDisplacement(AssemblyState& state, uint8_t op, uint8_t prefix, const ParsedOperand& d) {
  EmitPrefix(state, prefix);
  EmitCheckedByte(state, op, d, kDisplacementCheck);
}

void EmitWordOperand(AssemblyState& state, uint8_t op, uint8_t prefix, const ParsedExpression& nn) {
  EmitPrefix(state, prefix);
  // Opcode and two address bytes; with an index or ED prefix the instruction has four. There is no
  // range check, since any 16-bit value fits.
  Advance(state, 3);
  if (nn.evaluated) {
    uint16_t value = static_cast<uint16_t>(nn.value);
    WriteLiteral(state, {op, Low(value), Low(value >> 8)});
  } else {
    WriteCpuRecord(state, Z80Record::ImmediateWord, {op});
  }
}
