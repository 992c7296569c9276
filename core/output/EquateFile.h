// The equate file NAME.EQU: one "NAME: equ 0xHHHH" line for each label and equate, in the
// symbol table's order, as disassemblers and debuggers read symbols. Called by pass two at
// its end, when every value is final.
#pragma once

struct AssemblyState;

void WriteEquateFile(AssemblyState& state);
