/*
 * No function here touches the state or its other arguments, and the three that return a value
 * give zero for every input.
 */
#include "core/expr/ExpressionList.h"
void ResetExprList(AssemblyState&) {}
void AppendEntry(AssemblyState&, const Token&) {}
void AppendAssignment(AssemblyState&, const Token&) {}
void DropLastExpression(AssemblyState&) {}
void FinishExprList(AssemblyState&) {}
int16_t EvaluateNext(AssemblyState&) { return 0; }
void DeleteExprFile(AssemblyState&) {}
uint16_t ApplyBinary(AssemblyState&, uint8_t, uint16_t, uint16_t, uint8_t) { return 0; }
uint16_t ApplyUnary(uint8_t, uint16_t) { return 0; }
