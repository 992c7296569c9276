// The places where a run's names are written, for the language service: every name the lexer
// takes from a file in pass one (none in a branch not taken, in a macro body being stored or
// in an expansion's text), and which of them define their symbol. Called by the lexer, the
// symbol table and the macro directives only when the run keeps records.
#pragma once
#include <cstdint>
#include "core/state/AssemblyState.h"

// The name the lexer has just read, which began at file offset `start`.
void NoteNameOccurrence(AssemblyState& state, const SymbolRecord& record, int64_t start);
// The current token becomes the line's label `index`: it is the name noted last.
void NoteLabelOccurrence(AssemblyState& state, int index);
// The line's label `index` defines its symbol.
void NoteLabelDefinition(AssemblyState& state, int index, OccurrenceRole role);
// Pass two, at a line's record: the bytes the line gave (as the listing has them), kept for the
// line about to be read, which takes them (a macro use those of its whole expansion); at a
// continuation record, the further bytes of the statement before.
void NoteLineBytes(AssemblyState& state, bool continuation);
void NoteStatementLine(AssemblyState& state);
// Pass one: the quoted file name of an .INCLUDE or .INCBIN line opened `target`.
void NoteFileReference(AssemblyState& state, uint32_t length, uint32_t target);
// Pass one: the line being read opens a block (.IF, .MACRO) or ends the one opened last, or
// lies in a branch not taken.
void NoteBlockOpen(AssemblyState& state);
void NoteBlockClose(AssemblyState& state);
void NoteUntakenLine(AssemblyState& state);
// Pass one: the line being read is a .REPT or .IRP whose body is assembled `count` times.
void NoteRepetition(AssemblyState& state, uint32_t count, bool each);
// A name the passes read as text (a .MACRO line's name, a word of a macro body or of a
// use's arguments), written at file offset `offset` of the file being read.
void NoteOccurrenceAt(AssemblyState& state, const SymbolRecord& record, OccurrenceRole role,
                      int64_t offset, uint32_t length);
