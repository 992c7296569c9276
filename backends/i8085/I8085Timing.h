// The 8085's states by opcode, with the second values of the conditional forms. Read by pass
// one through the back-end's time functions, and by anything that has an instruction's bytes.
#pragma once
#include <cstdint>

#include "core/state/CpuBackend.h"

// The time of the instruction whose opcode is the first byte given.
InstructionTime I8085TimeOfBytes(const uint8_t* bytes, int count);
// The same from the records pass one wrote for one instruction.
InstructionTime I8085TimeOfRecords(const AssemblyState& state, const uint8_t* records, int count);
