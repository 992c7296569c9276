// An expansion read as source: the reader's block is put aside while the expansion's text is
// read through the same block, and taken back when that text is used up, so the lexer and the
// listing read an expansion as they read a file. Pushed by the macro directives in both
// passes; the reader's block step calls FillFromTextSource while an expansion is read.
#pragma once
#include <cstdint>
#include "core/state/AssemblyState.h"

// From the next character on, the reader reads the expansion's text; currentChar is its first.
// The text must not be empty.
void PushTextSource(AssemblyState& state, int32_t expansion);
// The block step inside an expansion: its next piece of text, or, once it is used up, the
// reader as it stood below it (the character current then is read again).
void FillFromTextSource(AssemblyState& state);
// The innermost expansion ends where the reader stands (at a line start): its text is cut
// there, so pass two lists only what was read, and the reader is back below it at once.
void EndTextSourceHere(AssemblyState& state);
// Every expansion being read ends where it stands.
void AbandonTextSources(AssemblyState& state);
