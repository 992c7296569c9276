// The directives that read other files, .INCLUDE and .INCBIN, with what pass one does for an
// included file at a line's end and at the file's end, and the pass-two records that follow
// pass one from file to file. Called by the directive dispatch, pass one and pass two.
#pragma once
#include "core/channels/CodeStream.h"

struct AssemblyState;

void AssembleInclude(AssemblyState& state);
void AssembleIncbin(AssemblyState& state);

// Pass one, after the line end of an .INCLUDE line: the reader goes into the included file.
void BeginPendingInclude(AssemblyState& state);
// Pass one, once the file being read has ended: back in the file that included it, whose next
// line is then current; false when the assembly itself has ended (the source's own end or
// .END in any file).
bool ResumeIncludingFile(AssemblyState& state);
// An included file has been read to its end, just before the reader returns to the file that
// included it: what may not run past a file's end (a conditional block) is closed here.
void IncludedFileEnded(AssemblyState& state);

// Pass one carries a line's diagnostic with a note in its own record.
void StreamNotedDiagnostic(AssemblyState& state, const QueuedDiagnostic& entry);

// Pass two: the records IncludeBegins, IncludeEnds and NotedDiagnostic.
void ExecuteFileRecord(AssemblyState& state, ExtendedRecord kind);
