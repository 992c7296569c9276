// The listing and option directives .TITLE, .EJECT and .COMMAND. Called by the directive
// dispatch.
#pragma once

struct AssemblyState;

void AssembleTitle(AssemblyState& state);
void AssembleEject(AssemblyState& state);
void AssembleCommand(AssemblyState& state);
