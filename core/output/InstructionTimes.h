// The instruction times of --cycles: pass one notes each instruction's time from the back-end
// and adds it to the sums of the labels before it, a record carries it to the listing line,
// and the listing closes with the sums. Called by pass one and pass two.
#pragma once
#include <cstdint>

#include "core/state/AssemblyState.h"

// Pass one, after an instruction whose records began at stream position `mark`: its time as
// the chosen table gives it is added to the sums of the labels' run and written in a record
// for its listing line.
void NoteInstructionTime(AssemblyState& state, int32_t mark);
// Pass two: the time record, shown on the next listed line.
void ExecuteTimeRecord(AssemblyState& state);
// The closing section of the listing: each label with its sum.
void ListLabelTimes(AssemblyState& state);

// The time of an instruction from its bytes, as a table gives it (CycleTable::None as Plain),
// for a reader of an assembled line such as an editor's hover; all 0 for bytes that begin no
// instruction. The sums of the labels are state.timing.labels after pass one.
InstructionTime InstructionTimeOfBytes(const CpuBackend& backend, CycleTable table,
                                       const uint8_t* bytes, int count);
