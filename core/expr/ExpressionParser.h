// The pass-one expression parser: writes one operand expression in postfix form to the
// expression list and evaluates it at once when every symbol in it is known.
// Called by the directives and the processor back-ends.
#pragma once
#include <cstdint>

struct AssemblyState;

struct ParsedExpression {
  bool evaluated = false;
  int16_t value = 0;
  bool usesLocation = false;  // the location counter '*' stands in it
};

ParsedExpression ParseExpression(AssemblyState& state);
