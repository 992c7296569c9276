// The origin and segment directives .ORG, .PAGE, .SEGMENT and .CODE (and segment names
// written as operations). Called by the directive dispatch.
#pragma once

struct AssemblyState;

void AssembleOrg(AssemblyState& state);
void AssemblePage(AssemblyState& state);
void AssembleSegment(AssemblyState& state);
void AssembleCode(AssemblyState& state);

// Pass two, called from the record loop: origin record 15 and segment switch record 17, with
// the record type already read.
void ExecuteOriginRecord(AssemblyState& state);
void ExecuteSegmentSwitchRecord(AssemblyState& state);
