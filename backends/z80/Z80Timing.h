// The Z80's T-states: one table per opcode page (unprefixed, CB, ED, DD/FD, DD CB/FD CB), the
// second values of the conditional and repeating forms, and the opcode fetches of each page.
// Read by pass one through the back-end's time functions, and by anything that has the bytes.
#pragma once
#include <cstdint>

#include "core/state/CpuBackend.h"

// The time of the instruction whose bytes begin here: prefix, opcode and operands as written,
// or only the opcode bytes pass one knows (for DD CB d op, op must be the last byte given).
InstructionTime Z80TimeOfBytes(const uint8_t* bytes, int count);
// The same from the records pass one wrote for one instruction.
InstructionTime Z80TimeOfRecords(const AssemblyState& state, const uint8_t* records, int count);
