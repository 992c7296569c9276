// The steps every Z80 family is built from: operand tests, ExpectComma, ExpectToken, the
// indexed-operand steps, and the Emit steps that write literal bytes or a deferred CPU
// record. Used by the families in Z80Families.cpp and Z80Loads.cpp.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "backends/z80/Z80Tables.h"
#include "core/expr/ExpressionParser.h"

struct AssemblyState;

inline uint8_t Low(int value) { return static_cast<uint8_t>(value & 0xFF); }

uint8_t CurrentKind(const AssemblyState& state);
uint8_t CurrentValue(const AssemblyState& state);   // the register number, pair, cc or prefix
bool IsRegister(uint8_t kind);                      // A B C D E H L
bool IsPair(uint8_t kind);                          // BC DE HL SP
bool IsIndex(uint8_t kind);                         // IX IY
bool IsCondition(uint8_t kind);                     // NZ Z NC PO PE P M, and C
bool IsIndexHalf(uint8_t kind);                     // IXH IXL IYH IYL

// An 8-bit register of the forms that also take an index half: its number, and for a half
// the index prefix under which H or L names it (0 for A to L).
struct Register8 {
  uint8_t number;
  uint8_t prefix;
};
bool IsRegister8(uint8_t kind);                     // A B C D E H L, and the index halves
// The current register; a half marks the statement's form as undocumented.
Register8 CurrentRegister8(AssemblyState& state);
// One instruction carries at most one prefix, and under it H and L are the halves, so the
// halves of IX and IY do not mix, nor a half with H or L.
bool CanCombine(Register8 a, Register8 b);

// The forms that need no name of their own (OUT (C),0, the DD CB copies) exist only where
// the undocumented level is accepted; MarkUndocumented makes pass one check the statement
// against the machine level as if its operation word were undocumented.
bool UndocumentedAccepted(const AssemblyState& state);
void MarkUndocumented(AssemblyState& state);
uint8_t ConditionCode(const AssemblyState& state);  // C as a condition is 3

void Step(AssemblyState& state);
void Advance(AssemblyState& state, int count);
void Report(AssemblyState& state, uint8_t code);  // at the reader's current column
void WriteLiteral(AssemblyState& state, std::initializer_list<uint8_t> bytes);
// Final bytes of an instruction: counted into the location counter and written as a literal.
void EmitLiteral(AssemblyState& state, std::initializer_list<uint8_t> bytes);
void WriteCpuRecord(AssemblyState& state, uint8_t type, std::initializer_list<uint8_t> payload);
void DropIfDeferred(AssemblyState& state, const ParsedExpression& expression);

struct ParsedOperand {
  ParsedExpression expression;
  uint8_t column;  // the reader's column right after it
};
ParsedOperand ParseOperand(AssemblyState& state);

// Prefix and displacement of (IX+d) or (IY+d), read from the index register token on.
struct IndexedOperand {
  uint8_t prefix;
  ParsedOperand displacement;
};
IndexedOperand ReadIndexedOperand(AssemblyState& state);

// Every family first defines the line's labels, then steps to its first operand.
void BeginFamily(AssemblyState& state);
void ExpectComma(AssemblyState& state);
void ExpectToken(AssemblyState& state, uint8_t kind, uint8_t code);
void ExpectCloseParen(AssemblyState& state);  // code 11

bool InRange(int16_t value, int low, int high);
void CheckRange(AssemblyState& state, int16_t value, int low, int high, uint8_t code,
                uint8_t column);
// An evaluated displacement outside -128 to +127 draws 50 at the current column.
void CheckDisplacement(AssemblyState& state, int16_t d);

void EmitImplied(AssemblyState& state, uint8_t op);
void EmitEdImplied(AssemblyState& state, uint8_t op);
void EmitOpcode(AssemblyState& state, uint8_t op, uint8_t prefix = 0);
void EmitByteOperand(AssemblyState& state, uint8_t op, uint8_t prefix, const ParsedOperand& n);
void EmitDisplacement(AssemblyState& state, uint8_t op, uint8_t prefix, const ParsedOperand& d);
// Opcode and operand byte: checked and final now, or the check's record for pass two.
void EmitCheckedByte(AssemblyState& state, uint8_t op, const ParsedOperand& operand,
                     const Z80ByteCheck& check);
void EmitWordOperand(AssemblyState& state, uint8_t op, uint8_t prefix, const ParsedExpression& nn);
