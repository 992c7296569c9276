// The record stream between the passes: typed records in an 8192-byte buffer that spills to
// a spill file of the run's own. Written by pass-one handlers, read by pass two and the
// back-ends.
#pragma once
#include <cstdint>
#include "core/state/AssemblyState.h"

// Generic record types with the same number in both programs.
namespace RecordType {
enum : uint8_t {
  Nothing = 0, Origin = 15, Storage = 16, SegmentSwitch = 17, Reserve = 18,
  Continuation = 19, ListedLine = 20, CompactLine = 21, ConditionalLine = 22, PageEject = 23,
  UnlistedLine = 24, UnlistedContinuation = 25, CarriedDiagnostic = 26, EndOfStream = 27,
  FirstCpuRecord = 28,
  // The last type of the back-ends' range, which neither back-end writes: the records added
  // after the original set, each followed by its ExtendedRecord kind.
  Extended = 127,
};
}

// What an Extended record carries; the payload that follows belongs to the unit that writes
// and reads it.
enum class ExtendedRecord : uint8_t {
  None = 0,
  // An .INCLUDE's file begins (the index of the file in the table, 4 bytes, high first) and
  // ends; a diagnostic with a note (code, column, then the note's number, 4 bytes, high first).
  IncludeBegins = 1, IncludeEnds = 2, NotedDiagnostic = 3,
  // A block of .IF still open where its file ended, its fault listed at once: the line of its
  // .IF (4 bytes, high first).
  UnclosedBlock = 16,
  SldLine = 32,       // what the debug map needs of one line (SldFile)
  // After a use's line: the lines that follow, up to the end of its text, are the next
  // expansion of the run; the expansion being read ends (one that had text to read).
  MacroExpansion = 48, ExpansionEnds = 49,
  // An .ASSERT whose value pass two finds: the column, the wide column (4 bytes), the note's
  // number (2 bytes), each high byte first.
  Assertion = 64,
  // The time of the line's instruction as the listing shows it: two bytes, the taken and the
  // not-taken value (InstructionTimes).
  InstructionTime = 80,
};

// The spill file has no name; messages call it this.
inline constexpr const char* kStreamSpillLabel = "<record stream spill>";

void ResetCodeStream(AssemblyState& state);
void SpillStreamBlock(AssemblyState& state);   // the full-buffer step of StreamPut
void LoadStreamBlock(AssemblyState& state);    // the empty-buffer step of StreamGet

inline void StreamPut(AssemblyState& state, uint8_t byte) {
  if (state.streamPos > state.streamEnd) SpillStreamBlock(state);
  state.streamBuffer[state.streamPos++] = byte;
}
inline uint8_t StreamGet(AssemblyState& state) {
  if (state.streamPos > state.streamEnd) LoadStreamBlock(state);
  return state.streamBuffer[state.streamPos++];
}

// Convenience writers used by every handler.
void StreamLiteral(AssemblyState& state, const uint8_t* bytes, int count);  // record 1 to 8
void StreamWordRecord(AssemblyState& state, uint8_t type, uint16_t value);  // type, high, low
uint16_t StreamGetWord(AssemblyState& state);  // pass two: the high, low payload of a word record
void StreamLong(AssemblyState& state, uint32_t value);  // four bytes, high first
uint32_t StreamGetLong(AssemblyState& state);
void StreamExtendedRecord(AssemblyState& state, ExtendedRecord kind);  // its type and kind

// Pass one: the bytes written since the write position was `mark` (a handful, for one
// statement), copied into `out` up to `capacity`; a block spilled meanwhile still holds its
// bytes in the buffer. Returns the count copied.
int StreamBytesSince(const AssemblyState& state, int32_t mark, uint8_t* out, int capacity);

// The record closing a line's first listing line; written by pass one's line end, or earlier
// by the first listing break of a data directive.
void WriteLineEndRecord(AssemblyState& state);
void StreamFinish(AssemblyState& state);
void StreamDelete(AssemblyState& state);
