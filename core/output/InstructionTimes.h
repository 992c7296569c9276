// The instruction times of --cycles: pass one notes each instruction's time from the back-end
// and the sums from each label to the next, the record that carries a line's time to the
// listing, and the listing's closing section of the sums. Called by pass one and pass two.
#pragma once
#include <cstdint>

#include "core/state/AssemblyState.h"

// Pass one, after an instruction whose records began at stream position `mark`: its time as
// the chosen table gives it, kept for the line's end.
void NoteInstructionTime(AssemblyState& state, int32_t mark);
// Pass one, at a line's end before its line-end record: the labels the line defined begin a
// run of sums, the line's time is added to the runs open, and the time record is written.
void StreamLineTime(AssemblyState& state);
// Pass two: the time record, shown on the next listed line.
void ExecuteTimeRecord(AssemblyState& state);
// The closing section of the listing: each label with its sum.
void ListLabelTimes(AssemblyState& state);
