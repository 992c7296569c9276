// Macros: .MACRO and .ENDM keep a body as text, a use of its name makes an expansion that the
// reader reads in place of the source, .LOCAL and .EXITM act inside one; pass two takes each
// expansion up again for the listing. Called by the dispatch, by pass one's line loop and
// line end, and by pass two's extended records.
#pragma once

struct AssemblyState;

void AssembleMacro(AssemblyState& state);
void AssembleEndm(AssemblyState& state);       // only outside a definition: a fault
void AssembleLocal(AssemblyState& state);
void AssembleExitm(AssemblyState& state);
void AssembleMacroUse(AssemblyState& state);   // the operation word names a macro
// .REPT COUNT[, NAME] and .IRP NAME, ARG, ... open a body repeated at its .ENDR; .ENDR alone
// is a fault.
void AssembleRept(AssemblyState& state);
void AssembleIrp(AssemblyState& state);
void AssembleEndr(AssemblyState& state);
// Pass one, between .MACRO and .ENDM: the line is taken into the body as it stands.
void CaptureBodyLine(AssemblyState& state);
// Pass one, at the end of a use's line, after its line-end record: the reader turns to the
// expansion.
void StartPendingExpansion(AssemblyState& state);
// Pass one, once the reader has met the end of the expansion it reads: what may not run past
// it (a conditional block) is closed, and the reader is back in the text that used the macro,
// its next line's first token current.
void EndExpansion(AssemblyState& state);
// Pass two, at the records StartPendingExpansion and EndExpansion wrote.
void TakeUpExpansion(AssemblyState& state);
void LeaveExpansion(AssemblyState& state);
