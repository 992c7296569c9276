// The list of deferred expressions in postfix form: 8-byte entries in 1024-entry blocks that
// spill to a spill file of the run's own, and the evaluator that both passes use.
// Appended to by the expression parser and the equates; consumed by pass-two record handlers.
#pragma once
#include <cstdint>
#include "core/state/ExprEntry.h"

struct AssemblyState;
struct Token;
struct SymbolRecord;

// The spill file has no name; messages call it this.
inline constexpr const char* kExprSpillLabel = "<expression list spill>";
constexpr int kExprStackSlots = 63;

void ResetExprList(AssemblyState& state);       // pass-one start values
void AppendEntry(AssemblyState& state, const Token& token);
// The same from the fields alone, for entries the parser builds itself (start, operators);
// wideColumn is the column without the 8-bit wrap where the caller knows it (0: found from
// the reader's column, for the editor formats).
void AppendFields(AssemblyState& state, uint8_t kind, uint16_t value, const SymbolRecord* symbol,
                  uint8_t column, uint32_t wideColumn = 0);
void AppendAssignment(AssemblyState& state, const Token& labelToken);
void DropLastExpression(AssemblyState& state);
void FinishExprList(AssemblyState& state);
int16_t EvaluateNext(AssemblyState& state);
void DeleteExprFile(AssemblyState& state);      // end of pass two: closes the spill file, if any
// The operators of expressions, shared by the evaluator; division by zero queues 13 at column
// (wideColumn being the same column without the 8-bit wrap).
uint16_t ApplyBinary(AssemblyState& state, uint8_t kind, uint16_t left, uint16_t right,
                     uint8_t column, uint32_t wideColumn);
uint16_t ApplyUnary(uint8_t kind, uint16_t operand);
