// The Z80 load and exchange families: LD, EX, PUSH and POP, each reading its operands and
// writing literal or deferred records. Called by Z80AssembleInstruction.
#pragma once
#include <cstdint>

struct AssemblyState;

void LoadFamily(AssemblyState& state);
void ExchangeFamily(AssemblyState& state);
void StackFamily(AssemblyState& state, uint8_t base, uint8_t indexOp);
