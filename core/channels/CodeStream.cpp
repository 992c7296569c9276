#include "core/channels/CodeStream.h"

void ResetCodeStream(AssemblyState& state) {
  state.streamSpilled = false;
  state.streamPos = 0;
  state.streamEnd = kBlockSize - 1;
}

void SpillStreamBlock(AssemblyState& state) {
  if (!state.streamSpilled) {
    if (!CreateSpillFile(state.streamFile, state.options->outputDirectory, kStreamSpillLabel)) FailIo("create", kStreamSpillLabel);
    state.streamSpilled = true;
  }
  // A block that does not fit ends the run: pass two could not replay the stream.
  WriteFileBlock(state.streamFile, state.streamBuffer, kBlockSize);
  state.streamPos = 0;
}

void LoadStreamBlock(AssemblyState& state) {
  // A correct stream ends with its 27 before the file does; a file that ends first ends the
  // stream there, so pass two cannot replay a stale block. A reader out of step that runs past
  // the end of a stream that never spilled meets end records the same way, rather than a read
  // of a file that does not exist.
  long count = 0;
  if (state.streamSpilled && IsOpen(state.streamFile)) {
    count = ReadBlock(state.streamFile, state.streamBuffer, kBlockSize);
    if (count < 0) FailIo("read", kStreamSpillLabel);
  }
  for (long i = count; i < kBlockSize; ++i) state.streamBuffer[i] = RecordType::EndOfStream;
  state.streamPos = 0;
}

void StreamLiteral(AssemblyState& state, const uint8_t* bytes, int count) {
  StreamPut(state, static_cast<uint8_t>(count));
  for (int i = 0; i < count; ++i) StreamPut(state, bytes[i]);
}

int StreamBytesSince(const AssemblyState& state, int32_t mark, uint8_t* out, int capacity) {
  int count = 0;
  auto copy = [&](int32_t from, int32_t to) {
    for (int32_t at = from; at < to && count < capacity; ++at) out[count++] = state.streamBuffer[at];
  };
  if (state.streamPos >= mark) {
    copy(mark, state.streamPos);
  } else {
    copy(mark, kBlockSize);
    copy(0, state.streamPos);
  }
  return count;
}

void StreamExtendedRecord(AssemblyState& state, ExtendedRecord kind) {
  StreamPut(state, RecordType::Extended);
  StreamPut(state, static_cast<uint8_t>(kind));
}

void StreamWordRecord(AssemblyState& state, uint8_t type, uint16_t value) {
  StreamPut(state, type);
  StreamPut(state, static_cast<uint8_t>(value >> 8));
  StreamPut(state, static_cast<uint8_t>(value & 0xFF));
}

uint16_t StreamGetWord(AssemblyState& state) {
  uint16_t high = StreamGet(state);
  return static_cast<uint16_t>(high << 8 | StreamGet(state));
}

void StreamLong(AssemblyState& state, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) StreamPut(state, static_cast<uint8_t>(value >> shift));
}

uint32_t StreamGetLong(AssemblyState& state) {
  const uint32_t high = StreamGetWord(state);
  return high << 16 | StreamGetWord(state);
}

void StreamFinish(AssemblyState& state) {
  StreamPut(state, RecordType::EndOfStream);
  if (state.streamSpilled) {
    // The current buffer goes out as the last block; the second 27 left in the buffer is
    // never read.
    state.streamPos = state.streamEnd + 1;
    StreamPut(state, RecordType::EndOfStream);
    if (!RewindFile(state.streamFile)) FailIo("rewind", kStreamSpillLabel);
    LoadStreamBlock(state);
  } else {
    state.streamPos = 0;
  }
}

void StreamDelete(AssemblyState& state) {
  if (!state.streamSpilled) return;
  // Closing the spill file is its removal.
  if (IsOpen(state.streamFile) && !CloseFile(state.streamFile)) FailIo("close", kStreamSpillLabel);
  state.streamSpilled = false;
}

void WriteLineEndRecord(AssemblyState& state) {
  PassOneState& one = state.passOne;
  bool continuation = state.lineEndType == RecordType::Continuation ||
                      state.lineEndType == RecordType::UnlistedContinuation;
  if ((!state.options->listingActive || !one.listedLastLine) && !continuation) {
    state.lineEndType = RecordType::UnlistedLine;
  }
  // A line with a pass-one diagnostic is always listed in full, unless its data breaks
  // already wrote its first line.
  bool forceListed = state.errorCount > 0 && !one.lineEndWritten;
  StreamPut(state, forceListed ? static_cast<uint8_t>(RecordType::ListedLine) : state.lineEndType);
}
