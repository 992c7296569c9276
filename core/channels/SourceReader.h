// The source reader: delivers the source one character at a time from 8192-byte blocks, and
// code 26 for ever after the end. Used by the lexer, the listing and the .COMMAND directive.
#pragma once
#include "core/state/AssemblyState.h"

constexpr uint8_t kLineFeed = 10, kFormFeed = 12, kCarriageReturn = 13;

// A source line ends at any one of these; the lexer and the listing take the same run of them.
constexpr bool IsLineEnd(uint8_t ch) {
  return ch == kCarriageReturn || ch == kLineFeed || ch == kFormFeed;
}

void FillSourceBlock(AssemblyState& state);   // the block-boundary step of NextChar
// The characters from the current one up to the one before the current one at the end.
void BeginCapture(AssemblyState& state);
std::string EndCapture(AssemblyState& state);

// The checksum of a file's content as it is read block by block, `count` bytes read at
// `offset`, no further than its first `limit` bytes; 0 for a file of no bytes.
uint64_t ChecksumRead(uint64_t sum, const uint8_t* bytes, int64_t offset, long count, int64_t limit);

[[gnu::always_inline]] inline void NextChar(AssemblyState& state) {
  if (state.sourcePos > state.sourceEnd) FillSourceBlock(state);
  state.currentChar = state.sourceBuffer[state.sourcePos++];
  if (state.inPassOne) ++state.column;
}

// Pass one, editor formats: the reader's column without the 8-bit wrap, and setting it where
// the lexer sets the column itself.
inline int64_t ReaderWideColumn(const AssemblyState& state) {
  return state.blockOffset + state.sourcePos - 1 - state.lineStartOffset + state.columnAdjust;
}
// After any change of the reader's block, line start or column adjustment, of the end's and
// the comment's marks or of the pass.
inline void RefreshWideColumnBias(AssemblyState& state) {
  state.wideColumnBias = state.blockOffset - state.lineStartOffset + state.columnAdjust;
  state.wideColumnSpecial = !state.inPassOne || state.columnAtEnd || state.commentColumn != 0;
}
// The character in currentChar begins a source line (pass one's end-of-line step, pass two's
// line copy). Kept only for the editor formats, for which it returns true; nothing is counted
// here.
inline bool MarkLineStart(AssemblyState& state) {
  state.columnAtEnd = false;
  state.lineOrigin = state.readerExpansion;
  if (!state.countEditorLines) return false;
  if (state.readerExpansion >= 0) {
    state.lineOriginLine = ++state.macros.frames[state.macros.frameCount - 1].line;
  }
  state.lineStartOffset = state.blockOffset + state.sourcePos - 1;
  state.lineStartCounted = false;
  state.columnAdjust = 0;
  state.commentColumn = 0;
  state.lineBreakOffset = -1;
  state.breakSearchedTo = state.lineStartOffset;
  RefreshWideColumnBias(state);
  return true;
}

inline void SetReaderWideColumn(AssemblyState& state, int64_t wide) {
  state.columnAdjust += wide - ReaderWideColumn(state);
  RefreshWideColumnBias(state);
}
// Pass one, editor formats: the current character begins the line's comment. The columns
// the lexer leaves after it (two before it, plus what the line end adds) then stand, for an
// editor, just after the last character before the comment's blanks.
void NoteCommentStart(AssemblyState& state);
// The line an editor shows for the line last marked: one plus the line feeds before its start,
// or plus the carriage returns where none of those is a line feed. Needs countEditorLines.
int64_t EditorLineOfLineStart(AssemblyState& state);
// A queued column without the 8-bit wrap, for the editor formats: in pass one the value that
// shares the column's low byte and lies less than 256 before the reader's own column (one past
// it where the end of the source set the column to 1); in pass two, which keeps no column, the
// column as queued.
inline uint32_t WideColumn(const AssemblyState& state, uint8_t column) {
  if (!state.countEditorLines) return column;
  // The usual column, on a line with no comment met yet, from the kept bias alone.
  if (!state.wideColumnSpecial) [[likely]] {
    const int64_t next = state.wideColumnBias + state.sourcePos;
    const int64_t usual = next - ((next - column) & 0xFF);
    return usual >= 1 ? static_cast<uint32_t>(usual) : column;
  }
  if (!state.inPassOne) return column;
  const int64_t reader = ReaderWideColumn(state);
  int64_t wide = reader + 1 - ((reader + 1 - column) & 0xFF);
  if (state.columnAtEnd && column == 1) wide = reader + 1;
  if (state.commentColumn != 0 && wide + 2 >= state.commentColumn) wide = state.commentCaret;
  return wide >= 1 ? static_cast<uint32_t>(wide) : column;
}

// The column an editor shows for a caret at `wideColumn` of the line last marked: `characters`
// counts every byte of the editor's line as one (Visual Studio's reading), `screen` moves a
// tab to the next tab stop of 8 (GNU's). A caret past the line's last character, on its line
// end or beyond, stands just after that character. 0 for no column.
struct EditorColumns {
  uint32_t characters = 0;
  uint32_t screen = 0;
};
EditorColumns EditorColumnsOf(AssemblyState& state, uint32_t wideColumn);
// The name (at most 8 characters, upper-cased) that holds the caret at `wideColumn` or ends
// just before it, "" where there is none: what a note after the diagnostic may speak of.
std::string EditorNameAt(AssemblyState& state, uint32_t wideColumn);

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

// A run whose end `runEnd(block, at, stop)` finds in a stretch of the block at once: the first
// place from `at` below `stop` whose character is not kept, or `stop`. Passed over here when it
// ends in the block; false, with nothing read, when it reaches the block's end.
template <typename RunEnd>
inline bool SkipRunInBlock(AssemblyState& state, RunEnd runEnd) {
  const int32_t pos = state.sourcePos;
  const int32_t end = runEnd(state.sourceBuffer, pos, state.sourceEnd + 1);
  if (end > state.sourceEnd) return false;
  state.currentChar = state.sourceBuffer[end];
  state.sourcePos = end + 1;
  if (state.inPassOne) state.column = static_cast<uint8_t>(state.column + (end + 1 - pos));
  return true;
}

// SkipWhile for such a run, across blocks: `keep` tests only the characters read one by one.
template <typename RunEnd, typename Keep>
inline void SkipRun(AssemblyState& state, RunEnd runEnd, Keep keep) {
  if (!keep(state.currentChar)) return;
  for (;;) {
    if (state.sourcePos > state.sourceEnd) {
      NextChar(state);
      if (!keep(state.currentChar)) return;
      continue;
    }
    if (SkipRunInBlock(state, runEnd)) return;
    // The rest of the block is kept; the next block is read at the top.
    const int32_t rest = state.sourceEnd + 1 - state.sourcePos;
    state.sourcePos = state.sourceEnd + 1;
    if (state.inPassOne) state.column = static_cast<uint8_t>(state.column + rest);
  }
}

void ResetSourceReader(AssemblyState& state);  // both passes' reset; reads the first character
void RewindSource(AssemblyState& state);       // pass two: the same handle, back at its start
