// The checks a source makes of itself: .ASSERT, whose expression must not be 0 once its value
// is known, and .ERROR, a fault wherever it is assembled. Called by the directive dispatch, and
// by pass two for an assertion that waited for its value.
#pragma once

struct AssemblyState;

void AssembleAssert(AssemblyState& state);
void AssembleError(AssemblyState& state);
void ExecuteAssertionRecord(AssemblyState& state);
