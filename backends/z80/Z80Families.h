// The Z80 instruction families of pass one: Z80AssembleInstruction dispatches on the mnemonic's
// token kind to a family that reads its operands and writes literal or deferred records.
// Bound by kZ80Backend; called by pass one's statement handler.
#pragma once

struct AssemblyState;

void Z80AssembleInstruction(AssemblyState& state);
