#include "core/channels/SourceReader.h"

void FillSourceBlock(AssemblyState& state) {
  long count = 0;
  if (!state.sourceAtEof) {
    state.sourcePos = 0;
    count = ReadBlock(state.sourceFile, state.sourceBuffer, kBlockSize);
    if (count < 0) FailIo("read", state.sourceFile.name);
    if (count > 0) state.sourceEnd = static_cast<int32_t>(count) - 1;
    if (count != kBlockSize) state.sourceAtEof = true;
  }
  if (count == 0) {
    // Past the end the reader delivers the end-of-file character for as long as it is asked.
    state.sourceBuffer[0] = kEndOfFileChar;
    state.sourcePos = 0;
    state.sourceEnd = 0;
  }
}

void ResetSourceReader(AssemblyState& state) {
  state.sourcePos = 1;
  state.sourceEnd = 0;
  state.sourceAtEof = false;
  NextChar(state);
}

void RewindSource(AssemblyState& state) {
  if (!RewindForReading(state.sourceFile)) FailIo("reopen", state.sourceFile.name);
  ResetSourceReader(state);
}
