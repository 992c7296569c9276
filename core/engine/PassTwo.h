// Pass two: replays the record stream, completes deferred values, lists the source again and
// writes the object file. Called by RunAssembly.
#pragma once

struct AssemblyState;

void RunPassTwo(AssemblyState& state);
void ExecuteRecord(AssemblyState& state);
