// Directive dispatch and the symbol-defining directives (.NULL, .EQU, .SET, .CEQU, .CSET,
// .OPDEF, .END), with empty statements, the end of the source and unknown operation words.
// Called by pass one for every operation word below the back-end's kinds.
#pragma once

struct AssemblyState;

void DispatchDirective(AssemblyState& state);
// The fallback for an operation word that names nothing: labels defined, three zero bytes,
// diagnostic 20, the rest of the line skipped. Also used by the back-ends.
void UndefinedOpcode(AssemblyState& state);
void SkipToLineEnd(AssemblyState& state);
