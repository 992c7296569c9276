// The source reader: delivers the source one character at a time from 65536-byte blocks, and
// code 26 for ever after the end. Used by the lexer, the listing and the .COMMAND directive.
#pragma once
#include "core/state/AssemblyState.h"

constexpr uint8_t kEndOfFileChar = 26;
constexpr uint8_t kLineFeed = 10, kFormFeed = 12, kCarriageReturn = 13;

// A source line ends at any one of these; the lexer and the listing take the same run of them.
constexpr bool IsLineEnd(uint8_t ch) {
  return ch == kCarriageReturn || ch == kLineFeed || ch == kFormFeed;
}

void FillSourceBlock(AssemblyState& state);   // the block-boundary step of NextChar

inline void NextChar(AssemblyState& state) {
  if (state.sourcePos > state.sourceEnd) FillSourceBlock(state);
  state.currentChar = state.sourceBuffer[state.sourcePos++];
  if (state.inPassOne) ++state.column;
}

// The character in currentChar begins a source line (pass one's end-of-line step, pass two's
// line copy). Kept only for the editor formats; nothing is counted here.
inline void MarkLineStart(AssemblyState& state) {
  if (!state.countEditorLines) return;
  state.lineStartOffset = state.blockOffset + state.sourcePos - 1;
  state.lineStartCounted = false;
}
// The line an editor shows for the line last marked: one plus the line feeds before its start,
// or plus the carriage returns where none of those is a line feed. Needs countEditorLines.
int64_t EditorLineOfLineStart(AssemblyState& state);
// A queued column without the 8-bit wrap, for the editor formats: in pass one taken from the
// reader's distance to the line start (the full column shares its low byte and lies less
// than 256 before the reader); in pass two, which keeps no column, the column as queued.
uint32_t WideColumn(const AssemblyState& state, uint8_t column);

// NextChar for as long as the current character passes `keep`, reading straight through the
// block and counting the columns once per run instead of once per character. `keep` sees each
// character once, so it may gather what it sees.
template <typename Keep>
inline void SkipWhile(AssemblyState& state, Keep keep) {
  if (!keep(state.currentChar)) return;
  for (;;) {
    int32_t pos = state.sourcePos;
    const int32_t end = state.sourceEnd;
    if (pos > end) {
      NextChar(state);
      if (!keep(state.currentChar)) return;
      continue;
    }
    const int32_t from = pos;
    uint8_t ch;
    bool kept;
    do {
      ch = state.sourceBuffer[pos++];
      kept = keep(ch);
    } while (kept && pos <= end);
    state.sourcePos = pos;
    state.currentChar = ch;
    if (state.inPassOne) state.column = static_cast<uint8_t>(state.column + (pos - from));
    if (!kept) return;
  }
}

void ResetSourceReader(AssemblyState& state);  // both passes' reset; reads the first character
void RewindSource(AssemblyState& state);       // pass two: reopen the source at its start
