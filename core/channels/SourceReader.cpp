#include "core/channels/SourceReader.h"

#include <algorithm>

namespace {

// Counts the line ends in the bytes of the current block from countedTo up to `offset`.
void CountLineEndsTo(AssemblyState& state, int64_t offset) {
  int64_t end = std::min(offset, state.bytesRead);
  if (end <= state.countedTo) return;
  const uint8_t* first = state.sourceBuffer + (state.countedTo - state.blockOffset);
  const uint8_t* last = state.sourceBuffer + (end - state.blockOffset);
  state.lineFeeds += std::count(first, last, kLineFeed);
  state.carriageReturns += std::count(first, last, kCarriageReturn);
  state.countedTo = end;
}

void SnapshotLineStart(AssemblyState& state) {
  CountLineEndsTo(state, state.lineStartOffset);
  state.lineStartFeeds = state.lineFeeds;
  state.lineStartReturns = state.carriageReturns;
  state.lineStartCounted = true;
}

// Before a block is overwritten: the line start, if it lies in it, then the rest of it.
void CountLeavingBlock(AssemblyState& state) {
  if (!state.lineStartCounted && state.lineStartOffset <= state.bytesRead) SnapshotLineStart(state);
  CountLineEndsTo(state, state.bytesRead);
}

}  // namespace

void FillSourceBlock(AssemblyState& state) {
  if (state.countEditorLines) CountLeavingBlock(state);
  long count = 0;
  state.blockOffset = state.bytesRead;
  if (!state.sourceAtEof) {
    state.sourcePos = 0;
    count = ReadBlock(state.sourceFile, state.sourceBuffer, kSourceBlockSize);
    if (count < 0) FailIo("read", state.sourceFile.name);
    if (count > 0) state.sourceEnd = static_cast<int32_t>(count) - 1;
    if (count != kSourceBlockSize) state.sourceAtEof = true;
    if (count > 0) state.bytesRead += count;
  }
  if (count == 0) {
    // Past the end the reader delivers the end-of-file character for as long as it is asked.
    state.sourceBuffer[0] = kEndOfFileChar;
    state.sourcePos = 0;
    state.sourceEnd = 0;
  }
}

int64_t EditorLineOfLineStart(AssemblyState& state) {
  if (!state.lineStartCounted) SnapshotLineStart(state);
  return 1 + (state.lineStartFeeds > 0 ? state.lineStartFeeds : state.lineStartReturns);
}

uint32_t WideColumn(const AssemblyState& state, uint8_t column) {
  if (column == 0 || !state.inPassOne || !state.countEditorLines) return column;
  int64_t here = state.blockOffset + state.sourcePos - 1 - state.lineStartOffset;
  if (here + 1 < 256) return column;
  return static_cast<uint32_t>(column + (here + 1 - column) / 256 * 256);
}

void ResetSourceReader(AssemblyState& state) {
  state.sourcePos = 1;
  state.sourceEnd = 0;
  state.sourceAtEof = false;
  state.blockOffset = 0;
  state.bytesRead = 0;
  state.lineStartOffset = 0;
  state.lineStartCounted = false;
  state.countedTo = 0;
  state.lineFeeds = 0;
  state.carriageReturns = 0;
  NextChar(state);
}

void RewindSource(AssemblyState& state) {
  if (!RewindForReading(state.sourceFile)) FailIo("reopen", state.sourceFile.name);
  ResetSourceReader(state);
}
