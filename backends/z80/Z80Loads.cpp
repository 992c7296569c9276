/*
 * Assembles the LD, EX, PUSH and POP statements from the token stream. Each family calls
 * BeginFamily first, so labels are defined before a byte is counted, and then branches on the
 * first operand's kind. Register tokens supply an opcode number or a prefix through their symbol's
 * value, so that value has to be read before the reader steps on. Operands already evaluated go
 * out as literal bytes; deferred ones wait in the expression list while a record is written, and
 * pass two takes them in the same order.
 */
#include "backends/z80/Z80Loads.h"

#include "backends/z80/Z80Steps.h"
#include "backends/z80/Z80Tables.h"
#include "core/channels/CodeStream.h"
#include "core/channels/SourceReader.h"
#include "core/lex/Lexer.h"
#include "core/state/AssemblyState.h"

namespace {

namespace K = Z80Kind;
namespace Dg = Z80Diagnostic;

// Handles (IX+d) and (IY+d) as a destination, from the index token on. The register form reuses
// the (HL) opcode under the index prefix: LD (IX+5),C writes the prefix, LoadToHl + 1, then 5. The
// immediate form takes four bytes: prefix, opcode, d and n.
void LoadIndexedDestination(AssemblyState& state) {
  IndexedOperand index = ReadIndexedOperand(state);
  ExpectCloseParen(state);
  ExpectToken(state, TokenKind::Comma, Dg::Comma);
  if (IsRegister(CurrentKind(state))) {
    EmitDisplacement(state, Z80Op::LoadToHl + CurrentValue(state), index.prefix,
                     index.displacement);
    Step(state);
    return;
  }
  // Both expressions are parsed before anything is written, so the list holds d before n.
  ParsedOperand n = ParseOperand(state);
  EmitDisplacement(state, Z80Op::LoadHlImmediate, index.prefix, index.displacement);
  // EmitDisplacement has counted the prefix, the opcode and d; this counts n, the fourth byte.
  Advance(state, 1);
  if (n.expression.evaluated) {
    CheckRange(state, n.expression.value, kImmediateCheck.low, kImmediateCheck.high,
               kImmediateCheck.code, state.column);
    WriteLiteral(state, {Low(n.expression.value)});
  } else {
    // n has no opcode directly before it, so it gets a generic one-byte record without payload
    // instead of a CPU record.
    StreamPut(state, Records(state).deferredByte);
  }
}

// Entered on the opening parenthesis. HL, an index register, BC or DE inside it selects a
// register-indirect form; anything else is parsed as an address.
void LoadToMemory(AssemblyState& state) {
  Step(state);
  uint8_t inside = CurrentKind(state);
  if (inside == K::HL) {
    Step(state);
    ExpectCloseParen(state);
    ExpectToken(state, TokenKind::Comma, Dg::Comma);
    if (IsRegister(CurrentKind(state))) {
      EmitOpcode(state, Z80Op::LoadToHl + CurrentValue(state));
      Step(state);
    } else {
      ParsedOperand n = ParseOperand(state);
      EmitByteOperand(state, Z80Op::LoadHlImmediate, 0, n);
    }
  } else if (IsIndex(inside)) {
    LoadIndexedDestination(state);
  } else if (inside == K::BC || inside == K::DE) {
    Step(state);
    ExpectCloseParen(state);
    ExpectToken(state, TokenKind::Comma, Dg::Comma);
    ExpectToken(state, K::A, Dg::Improper);
    // ExpectToken reports a source other than A but does not stop, so the opcode is written either
    // way.
    EmitOpcode(state, inside == K::BC ? Z80Op::LoadBcFromA : Z80Op::LoadDeFromA);
  } else {
    // The address is parsed before the source register is seen, so a deferred one is already in
    // the expression list when the source turns out to be improper.
    ParsedExpression nn = ParseExpression(state);
    ExpectCloseParen(state);
    ExpectToken(state, TokenKind::Comma, Dg::Comma);
    uint8_t source = CurrentKind(state);
    if (source == K::A) {
      EmitWordOperand(state, Z80Op::LoadAddressFromA, 0, nn);
    } else if (source == K::HL) {
      EmitWordOperand(state, Z80Op::LoadAddressFromHl, 0, nn);
    } else if (source == K::BC || source == K::DE || source == K::SP) {
      // BC, DE and SP hold 0, 1 and 3, so SP adds 48 to the base opcode. HL has the shorter form
      // without a prefix.
      EmitWordOperand(state, Z80Op::LoadAddressFromPair + 16 * CurrentValue(state), kPrefixEd, nn);
    } else if (IsIndex(source)) {
      EmitWordOperand(state, Z80Op::LoadAddressFromHl, CurrentValue(state), nn);
    } else {
      Report(state, Dg::Improper);
      // No record is written for this address, so a deferred entry has to go; left in the list, it
      // would be taken as the operand of the next record in pass two.
      DropIfDeferred(state, nn);
      return;
    }
    Step(state);
  }
}

void LoadAccumulator(AssemblyState& state) {
  ExpectComma(state);
  uint8_t source = CurrentKind(state);
  if (IsRegister8(source)) {
    Register8 r = CurrentRegister8(state);
    EmitOpcode(state, Z80Op::LoadAFromRegister + r.number, r.prefix);
    Step(state);
  } else if (source == TokenKind::LParen) {
    Step(state);
    uint8_t inside = CurrentKind(state);
    if (inside == K::HL || inside == K::BC || inside == K::DE) {
      EmitOpcode(state, inside == K::HL   ? Z80Op::LoadAFromHl
                        : inside == K::BC ? Z80Op::LoadAFromBc
                                          : Z80Op::LoadAFromDe);
      Step(state);
    } else if (IsIndex(inside)) {
      IndexedOperand index = ReadIndexedOperand(state);
      EmitDisplacement(state, Z80Op::LoadAFromHl, index.prefix, index.displacement);
    } else {
      EmitWordOperand(state, Z80Op::LoadAFromAddress, 0, ParseExpression(state));
    }
    ExpectCloseParen(state);
  } else if (source == K::R || source == K::I) {
    EmitOpcode(state, source == K::R ? Z80Op::LoadAFromR : Z80Op::LoadAFromI, kPrefixEd);
    Step(state);
  } else {
    ParsedOperand n = ParseOperand(state);
    EmitByteOperand(state, Z80Op::LoadAImmediate, 0, n);
  }
}

// LD r,... for B to L and, with their prefix, the index halves.
void LoadRegister(AssemblyState& state, Register8 target) {
  ExpectComma(state);
  uint8_t source = CurrentKind(state);
  uint8_t r = target.number;
  if (IsRegister8(source)) {
    Register8 from = CurrentRegister8(state);
    if (!CanCombine(target, from)) {
      Report(state, Dg::Improper);
      return;
    }
    // The target goes into bits 3 to 5 and the source into bits 0 to 2: LD D,E adds 8 * 2 + 3 =
    // 19. CanCombine lets through equal prefixes or at most one that is not 0, so the OR yields
    // the single prefix needed.
    EmitOpcode(state, Z80Op::LoadRegister + 8 * r + from.number, target.prefix | from.prefix);
    Step(state);
  } else if (source == TokenKind::LParen && target.prefix != 0) {
    // Under the prefix (HL) is (IX+d), and the half would be H or L again.
    Report(state, Dg::Improper);
  } else if (source == TokenKind::LParen) {
    Step(state);
    if (CurrentKind(state) == K::HL) {
      EmitOpcode(state, Z80Op::LoadFromHl + 8 * r);
      Step(state);
    } else if (IsIndex(CurrentKind(state))) {
      IndexedOperand index = ReadIndexedOperand(state);
      EmitDisplacement(state, Z80Op::LoadFromHl + 8 * r, index.prefix, index.displacement);
    } else {
      Report(state, Dg::Improper);
    }
    ExpectCloseParen(state);
  } else {
    ParsedOperand n = ParseOperand(state);
    EmitByteOperand(state, Z80Op::LoadImmediate + 8 * r, target.prefix, n);
  }
}

// The source of LD to a pair or index register, after the comma: (nn) loads through
// memoryOp, anything else is immediate.
void LoadWord(AssemblyState& state, uint8_t immediateOp, uint8_t memoryOp, uint8_t prefix,
              uint8_t memoryPrefix) {
  // The two prefixes are separate because the memory forms of BC, DE and SP need ED while their
  // immediate forms have none. For IX and IY both are the index prefix.
  if (CurrentKind(state) == TokenKind::LParen) {
    Step(state);
    EmitWordOperand(state, memoryOp, memoryPrefix, ParseExpression(state));
    ExpectCloseParen(state);
  } else {
    EmitWordOperand(state, immediateOp, prefix, ParseExpression(state));
  }
}

}  // namespace

void LoadFamily(AssemblyState& state) {
  BeginFamily(state);
  uint8_t target = CurrentKind(state);
  // Saved now because ExpectComma moves the token on. It is a pair number for BC and DE and the
  // prefix for IX and IY.
  uint8_t value = CurrentValue(state);
  if (target == TokenKind::LParen) {
    LoadToMemory(state);
  } else if (target == K::A) {
    // A is tested ahead of IsRegister8, which would accept it too.
    LoadAccumulator(state);
  } else if (IsRegister8(target)) {
    // The register is read here, before LoadRegister steps past it; an index half marks the form
    // as undocumented at this point.
    LoadRegister(state, CurrentRegister8(state));
  } else if (target == K::I || target == K::R) {
    ExpectComma(state);
    ExpectToken(state, K::A, Dg::Improper);
    EmitOpcode(state, target == K::I ? Z80Op::LoadIFromA : Z80Op::LoadRFromA, kPrefixEd);
  } else if (target == K::SP) {
    ExpectComma(state);
    uint8_t source = CurrentKind(state);
    if (source == K::HL) {
      Step(state);
      EmitOpcode(state, Z80Op::LoadSpFromHl);
    } else if (IsIndex(source)) {
      // The prefix comes from the current token, so the opcode is written before the step.
      EmitOpcode(state, Z80Op::LoadSpFromHl, CurrentValue(state));
      Step(state);
    } else {
      LoadWord(state, Z80Op::LoadSpWord, Z80Op::LoadSpFromAddress, 0, kPrefixEd);
    }
  } else if (target == K::BC || target == K::DE) {
    ExpectComma(state);
    LoadWord(state, Z80Op::LoadPairImmediate + 16 * value, Z80Op::LoadPairFromAddress + 16 * value,
             0, kPrefixEd);
  } else if (target == K::HL) {
    ExpectComma(state);
    LoadWord(state, Z80Op::LoadHlWord, Z80Op::LoadHlFromAddress, 0, 0);
  } else if (IsIndex(target)) {
    ExpectComma(state);
    LoadWord(state, Z80Op::LoadHlWord, Z80Op::LoadHlFromAddress, value, value);
  } else {
    Report(state, Dg::Improper);
  }
}

// None of these forms takes an expression, so the bytes are written as literals and nothing is
// left for pass two.
void ExchangeFamily(AssemblyState& state) {
  BeginFamily(state);
  uint8_t first = CurrentKind(state);
  if (first == K::AF) {
    ExpectComma(state);
    if (CurrentKind(state) == K::AF) {
      // The apostrophe of AF' is not a token; it is the character right after AF.
      if (state.currentChar == '\'') {
        // The apostrophe is consumed as a character before Step, which would otherwise start the
        // next token on it.
        NextChar(state);
      } else {
        Report(state, Dg::Improper);
      }
      Step(state);
    }
    EmitLiteral(state, {Z80Op::ExchangeAf});
  } else if (first == TokenKind::LParen) {
    Step(state);
    ExpectToken(state, K::SP, Dg::Improper);
    ExpectCloseParen(state);
    ExpectToken(state, TokenKind::Comma, Dg::Comma);
    if (CurrentKind(state) == K::HL) {
      EmitLiteral(state, {Z80Op::ExchangeSpHl});
      Step(state);
    } else if (IsIndex(CurrentKind(state))) {
      EmitLiteral(state, {CurrentValue(state), Z80Op::ExchangeSpHl});
      Step(state);
    } else {
      Report(state, Dg::Improper);
    }
  } else if (first == K::DE) {
    ExpectComma(state);
    ExpectToken(state, K::HL, Dg::Improper);
    EmitLiteral(state, {Z80Op::ExchangeDeHl});
  } else {
    Report(state, Dg::Improper);
  }
}

// The pair number goes into bits 4 and 5 of base: with base C5h, AF's value 3 adds 30h and gives
// F5h. SP also holds 3, but it is not among the accepted kinds and is reported instead of being
// encoded as AF.
void StackFamily(AssemblyState& state, uint8_t base, uint8_t indexOp) {
  BeginFamily(state);
  uint8_t kind = CurrentKind(state);
  if (kind == K::AF || kind == K::BC || kind == K::DE || kind == K::HL) {
    EmitLiteral(state, {Low(base + 16 * CurrentValue(state))});
    Step(state);
  } else if (IsIndex(kind)) {
    EmitLiteral(state, {CurrentValue(state), indexOp});
    Step(state);
  } else {
    Report(state, Dg::Improper);
  }
}
