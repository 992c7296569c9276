// Pass-two completion of the CPU records the Z80 families defer: each takes its operand
// from the expression list, checks its range and emits the instruction's final bytes.
// Bound by kZ80Backend; called by pass two for every record type from 28 on.
#pragma once

struct AssemblyState;

void Z80CompleteCpuRecord(AssemblyState& state);
