// The origin and segment directives .ORG, .PAGE, .SEGMENT and .CODE (and segment names
// written as operations). Called by the directive dispatch.
#pragma once

struct AssemblyState;

void AssembleOrg(AssemblyState& state);
void AssemblePage(AssemblyState& state);
void AssembleSegment(AssemblyState& state);
void AssembleCode(AssemblyState& state);
