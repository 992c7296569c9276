// An expansion read as source: the reader's block is put aside while the expansion's text is
// read through the same block, and taken back when the expansion ends, so the lexer and the
// listing read an expansion as they read a file, up to an end of its own. Pushed and popped by
// the macro directives in both passes; the reader's block step calls FillFromTextSource while
// an expansion is read.
#pragma once
#include <cstdint>
#include "core/state/AssemblyState.h"

// From the next character on, the reader reads the expansion's text; currentChar is its first
// (the end character at once for an empty text).
void PushTextSource(AssemblyState& state, int32_t expansion);
// The block step inside an expansion: its next piece of text or, once it is used up, the
// end-of-file character for as long as the reader asks, as after a file's last byte, so that a
// string or any other token ends with its expansion.
void FillFromTextSource(AssemblyState& state);
// The innermost expansion ends: the reader is back below it, the character current then
// current again (the end character when the expansion below has ended too).
void PopTextSource(AssemblyState& state);
// The innermost expansion ends where the reader stands (at a line start): its text is cut
// there, so pass two lists only what was read, and the end character is current.
void EndTextSourceHere(AssemblyState& state);
// Every expansion being read ends where it stands, the innermost at once and each one below
// as soon as the reader is back in it.
void EndTextSourcesHere(AssemblyState& state);
