#include "core/channels/SourceReader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/channels/TextSource.h"

namespace {

constexpr uint8_t kTab = 9;

// An editor's line ends at a line feed or a carriage return; where it starts is decided as
// for its number (after the last line feed, or the last carriage return before any).
constexpr bool EndsEditorText(uint8_t ch) { return ch == kLineFeed || ch == kCarriageReturn; }

constexpr uint32_t ScreenColumnAfter(uint32_t screen, uint8_t ch) {
  return ch == kTab ? (screen - 1) / 8 * 8 + 9 : screen + 1;
}

// The byte of the source at a file offset while the current block or a held one has it.
const uint8_t* ByteAt(const AssemblyState& state, int64_t offset) {
  if (offset >= state.blockOffset && offset < state.bytesRead) {
    return &state.sourceBuffer[offset - state.blockOffset];
  }
  for (const HeldBlock& held : state.heldBlocks) {
    const int64_t at = offset - held.offset;
    if (at >= 0 && at < held.length) return &held.bytes[at];
  }
  return nullptr;
}

#if !defined(__SSE2__)
// The top bit of each byte of `word` that is zero, and no other bit.
constexpr uint64_t ZeroBytes(uint64_t word) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  return ~(((word & kLow7) + kLow7) | word | kLow7);
}
#endif

// The line feeds and carriage returns in [at, last), counted sixteen bytes at a time where
// the processor compares sixteen at once: each compare leaves 0xFF (-1) in a byte that
// matches, subtracted into byte-wide sums that are folded into the totals before any can wrap.
void CountLineEndBytes(const uint8_t* at, const uint8_t* last, const uint8_t* floor, int64_t& feeds,
                       int64_t& returns) {
#if defined(__SSE2__)
  const __m128i feed = _mm_set1_epi8(static_cast<char>(kLineFeed));
  const __m128i ret = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m128i zero = _mm_setzero_si128();
  while (last - at >= 16) {
    __m128i feedSums = zero, returnSums = zero;
    const int64_t rounds = std::min<int64_t>((last - at) / 16, 255);
    const uint8_t* const roundsEnd = at + rounds * 16;
    for (; at != roundsEnd; at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      feedSums = _mm_sub_epi8(feedSums, _mm_cmpeq_epi8(bytes, feed));
      returnSums = _mm_sub_epi8(returnSums, _mm_cmpeq_epi8(bytes, ret));
    }
    const __m128i feedTotal = _mm_sad_epu8(feedSums, zero);
    const __m128i returnTotal = _mm_sad_epu8(returnSums, zero);
    feeds += _mm_cvtsi128_si32(feedTotal) + _mm_extract_epi16(feedTotal, 4);
    returns += _mm_cvtsi128_si32(returnTotal) + _mm_extract_epi16(returnTotal, 4);
  }
  // The last few bytes (all of a short line's) as the end of the sixteen that end with them,
  // the bytes before them masked off, where the buffer holds sixteen before the end.
  if (at < last && last - floor >= 16) {
    alignas(16) static constexpr uint8_t kTailMask[32] = {
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kTailMask + (last - at)));
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last - 16));
    const __m128i feedTotal = _mm_sad_epu8(_mm_and_si128(_mm_cmpeq_epi8(bytes, feed), mask), zero);
    const __m128i returnTotal = _mm_sad_epu8(_mm_and_si128(_mm_cmpeq_epi8(bytes, ret), mask), zero);
    // Each matching byte added 0xFF to its half's sum.
    feeds += (_mm_cvtsi128_si32(feedTotal) + _mm_extract_epi16(feedTotal, 4)) / 0xFF;
    returns += (_mm_cvtsi128_si32(returnTotal) + _mm_extract_epi16(returnTotal, 4)) / 0xFF;
    return;
  }
#else
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    for (; last - at >= 8; at += 8) {
      uint64_t word;
      std::memcpy(&word, at, 8);
      const uint64_t feedBits = ZeroBytes(word ^ kOnes * kLineFeed);
      const uint64_t returnBits = ZeroBytes(word ^ kOnes * kCarriageReturn);
      // Each byte of bits >> 7 is 0 or 1; the multiplication sums them into the top byte.
      feeds += static_cast<int64_t>(((feedBits >> 7) * kOnes) >> 56);
      returns += static_cast<int64_t>(((returnBits >> 7) * kOnes) >> 56);
    }
  }
#endif
  for (; at < last; ++at) {
    feeds += *at == kLineFeed;
    returns += *at == kCarriageReturn;
  }
}

// Counts the line ends in the bytes of the current block from countedTo up to `offset`,
// keeping where the last line feed and (while there is none) the last carriage return end.
// Those are found looking back from the end, which a line's length away meets them.
void CountLineEndsTo(AssemblyState& state, int64_t offset) {
  int64_t end = std::min(offset, state.bytesRead);
  if (end <= state.countedTo) return;
  const uint8_t* first = state.sourceBuffer + (state.countedTo - state.blockOffset);
  const uint8_t* last = state.sourceBuffer + (end - state.blockOffset);
  int64_t feeds = 0, returns = 0;
  CountLineEndBytes(first, last, state.sourceBuffer, feeds, returns);
  auto endAfter = [&state](const uint8_t* byte) { return state.blockOffset + (byte - state.sourceBuffer) + 1; };
  auto lastOf = [first, last](uint8_t wanted) {
    const uint8_t* byte = last;
    while (byte != first) {
      if (*--byte == wanted) return byte;
    }
    return static_cast<const uint8_t*>(nullptr);
  };
  state.lineFeeds += feeds;
  state.carriageReturns += returns;
  if (feeds != 0) state.lastFeedEnd = endAfter(lastOf(kLineFeed));
  if (state.lineFeeds == 0 && returns != 0) state.lastReturnEnd = endAfter(lastOf(kCarriageReturn));
  state.countedTo = end;
}

int64_t EditorLineStartHere(const AssemblyState& state) {
  return state.lineFeeds > 0 ? state.lastFeedEnd : state.lastReturnEnd;
}

void SnapshotLineStart(AssemblyState& state) {
  CountLineEndsTo(state, state.lineStartOffset);
  state.lineStartFeeds = state.lineFeeds;
  state.lineStartReturns = state.carriageReturns;
  state.editorLineStart = EditorLineStartHere(state);
  state.lineStartCounted = true;
}

// Looks for the first editor line end after the line start in the bytes at hand before `to`.
void SearchLineBreak(AssemblyState& state, int64_t to) {
  for (; state.lineBreakOffset < 0 && state.breakSearchedTo < to; ++state.breakSearchedTo) {
    const uint8_t* byte = ByteAt(state, state.breakSearchedTo);
    if (byte != nullptr && EndsEditorText(*byte)) state.lineBreakOffset = state.breakSearchedTo;
  }
}

// Before a block with data is overwritten: it is held, and the screen column of the editor
// line it ends in is carried to the next block's first byte.
void KeepLeavingBlock(AssemblyState& state) {
  const int64_t start = state.blockOffset;
  const int32_t length = static_cast<int32_t>(state.bytesRead - start);
  if (length <= 0) return;
  SearchLineBreak(state, state.bytesRead);
  EditorCarry next;
  next.lineStart = EditorLineStartHere(state);
  int64_t from = next.lineStart;
  if (from < start) {
    from = start;
    next.screenColumn = state.blockCarry.screenColumn;
  }
  for (int64_t at = from; at < state.bytesRead; ++at) {
    next.screenColumn = ScreenColumnAfter(next.screenColumn, state.sourceBuffer[at - start]);
  }
  // The block takes the place of the older one held (or of none), which is not copied first.
  HeldBlock& first = state.heldBlocks[0];
  HeldBlock& second = state.heldBlocks[1];
  HeldBlock& held = first.length == 0    ? first
                    : second.length == 0 ? second
                    : first.offset < second.offset ? first : second;
  std::memcpy(held.bytes, state.sourceBuffer, static_cast<size_t>(length));
  held.offset = start;
  held.length = length;
  held.carry = state.blockCarry;
  state.blockCarry = next;
}

// Before a block is overwritten: the line start, if it lies in it, then the rest of it.
void CountLeavingBlock(AssemblyState& state) {
  if (!state.lineStartCounted && state.lineStartOffset <= state.bytesRead) SnapshotLineStart(state);
  CountLineEndsTo(state, state.bytesRead);
  KeepLeavingBlock(state);
}

// The screen column of the caret, from the start of its editor line; the character column
// where the line began before the bytes still held (a caret more than a block behind).
uint32_t ScreenColumn(const AssemblyState& state, int64_t lineStart, int64_t caret,
                      uint32_t characters) {
  int64_t from = lineStart;
  uint32_t screen = 1;
  if (from < caret && ByteAt(state, from) == nullptr) {
    // The earliest block still held, which the line must run through.
    EditorCarry carry = state.blockCarry;
    int64_t carryAt = state.blockOffset;
    for (const HeldBlock& held : state.heldBlocks) {
      if (held.length > 0 && held.offset < carryAt) {
        carry = held.carry;
        carryAt = held.offset;
      }
    }
    if (carry.lineStart != lineStart || caret < carryAt) return characters;
    from = carryAt;
    screen = carry.screenColumn;
  }
  for (int64_t at = from; at < caret; ++at) {
    const uint8_t* byte = ByteAt(state, at);
    if (byte == nullptr) return characters;
    screen = ScreenColumnAfter(screen, *byte);
  }
  return screen;
}

// The file offset of an editor's caret at `wideColumn` (not 0) of the line last marked, no
// further than just after the editor line's last character.
int64_t CaretOffset(AssemblyState& state, uint32_t wideColumn) {
  if (!state.lineStartCounted) SnapshotLineStart(state);
  int64_t caret = state.lineStartOffset + wideColumn - 1;
  SearchLineBreak(state, caret);
  if (state.lineBreakOffset >= 0 && caret > state.lineBreakOffset) caret = state.lineBreakOffset;
  return std::min(caret, state.bytesRead);
}

bool NameByteAt(const AssemblyState& state, int64_t offset) {
  const uint8_t* byte = ByteAt(state, offset);
  return byte != nullptr && IsNameChar(*byte);
}

}  // namespace

void BeginCapture(AssemblyState& state) {
  state.captured.clear();
  state.captureFrom = state.sourcePos - 1;
}

std::string EndCapture(AssemblyState& state) {
  if (state.captureFrom >= 0 && state.captureFrom < state.sourcePos - 1) {
    state.captured.append(reinterpret_cast<const char*>(state.sourceBuffer) + state.captureFrom,
                          static_cast<size_t>(state.sourcePos - 1 - state.captureFrom));
  }
  state.captureFrom = -1;
  return std::move(state.captured);
}

void FillSourceBlock(AssemblyState& state) {
  if (state.captureFrom >= 0) [[unlikely]] {
    if (state.captureFrom <= state.sourceEnd) {
      state.captured.append(reinterpret_cast<const char*>(state.sourceBuffer) + state.captureFrom,
                            static_cast<size_t>(state.sourceEnd + 1 - state.captureFrom));
    }
    state.captureFrom = 0;
  }
  if (state.macros.frameCount > 0) {
    FillFromTextSource(state);
    return;
  }
  if (state.countEditorLines) CountLeavingBlock(state);
  long count = 0;
  state.blockOffset = state.bytesRead;
  RefreshWideColumnBias(state);
  if (!state.sourceAtEof) {
    state.sourcePos = 0;
    count = ReadBlock(state.sourceFile, state.sourceBuffer, kBlockSize);
    if (count < 0) FailIo("read", state.sourceFile.name);
    if (count > 0) {
      state.sourceEnd = static_cast<int32_t>(count) - 1;
      state.sourceBuffer[count] = 0;
    }
    if (count != kBlockSize) state.sourceAtEof = true;
    if (count > 0 && state.checkedBytes >= 0) [[unlikely]] {
      state.readChecksum = ChecksumRead(state.readChecksum, state.sourceBuffer, state.bytesRead,
                                        count, state.checkedBytes);
    }
    if (count > 0) state.bytesRead += count;
    // Only the main source: an included file is checked against its size and time instead.
    if (state.sourceAtEof && !state.inPassOne && state.includeStack.empty() &&
        state.bytesRead < state.firstPassBytes) {
      FailIoBecause("read", state.sourceFile.name, "the file became shorter during the assembly");
    }
  }
  if (count == 0) {
    // Past the end the reader delivers the end-of-file character for as long as it is asked.
    state.sourceBuffer[0] = kEndOfFileChar;
    state.sourceBuffer[1] = 0;
    state.sourcePos = 0;
    state.sourceEnd = 0;
  }
}

uint64_t ChecksumRead(uint64_t sum, const uint8_t* bytes, int64_t offset, long count, int64_t limit) {
  // Each word is mixed in by steps that lose nothing (xor, a multiplication by an odd number,
  // a shift folded back), so that a byte changed anywhere changes the sum.
  constexpr uint64_t kOdd = 0x9E3779B97F4A7C15ull;
  const int64_t length = std::min<int64_t>(count, std::max<int64_t>(limit - offset, 0));
  int64_t at = 0;
  for (; at + 8 <= length; at += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + at, 8);
    sum = (sum ^ word) * kOdd;
    sum ^= sum >> 32;
  }
  for (; at < length; ++at) {
    sum = (sum ^ bytes[at]) * kOdd;
    sum ^= sum >> 32;
  }
  return sum;
}

int64_t EditorLineOfLineStart(AssemblyState& state) {
  if (!state.lineStartCounted) SnapshotLineStart(state);
  return 1 + (state.lineStartFeeds > 0 ? state.lineStartFeeds : state.lineStartReturns);
}

void NoteCommentStart(AssemblyState& state) {
  int64_t at = state.blockOffset + state.sourcePos - 1;
  state.commentColumn = ReaderWideColumn(state) + 1;
  state.commentCaret = state.commentColumn;
  RefreshWideColumnBias(state);
  while (at > state.lineStartOffset) {
    const uint8_t* before = ByteAt(state, at - 1);
    if (before == nullptr || (*before != ' ' && *before != kTab)) break;
    --at;
    --state.commentCaret;
  }
}

EditorColumns EditorColumnsOf(AssemblyState& state, uint32_t wideColumn) {
  EditorColumns columns;
  if (wideColumn == 0) return columns;
  const int64_t caret = CaretOffset(state, wideColumn);
  const int64_t lineStart = state.editorLineStart;
  columns.characters = static_cast<uint32_t>(caret - lineStart + 1);
  columns.screen = ScreenColumn(state, lineStart, caret, columns.characters);
  return columns;
}

std::string EditorNameAt(AssemblyState& state, uint32_t wideColumn) {
  constexpr int64_t kLongest = 8;
  if (wideColumn == 0) return "";
  int64_t at = CaretOffset(state, wideColumn);
  const int64_t lineStart = state.editorLineStart;
  if (!NameByteAt(state, at)) --at;
  if (at < lineStart || !NameByteAt(state, at)) return "";
  int64_t start = at, end = at + 1;
  while (start > lineStart && end - start <= kLongest && NameByteAt(state, start - 1)) --start;
  while (end - start <= kLongest && NameByteAt(state, end)) ++end;
  if (end - start > kLongest) return "";
  std::string name;
  for (int64_t offset = start; offset < end; ++offset) {
    const uint8_t ch = *ByteAt(state, offset);
    name += static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
  }
  return name;
}

void ResetSourceReader(AssemblyState& state) {
  state.macros.frameCount = 0;
  state.readerExpansion = -1;
  state.lineOrigin = -1;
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
  state.lastFeedEnd = 0;
  state.lastReturnEnd = 0;
  state.editorLineStart = 0;
  state.lineBreakOffset = -1;
  state.breakSearchedTo = 0;
  state.blockCarry = EditorCarry{};
  for (HeldBlock& held : state.heldBlocks) held.length = 0;
  state.columnAdjust = 0;
  state.columnAtEnd = false;
  RefreshWideColumnBias(state);
  NextChar(state);
}

void RewindSource(AssemblyState& state) {
  if (!RewindFile(state.sourceFile)) FailIo("rewind", state.sourceFile.name);
  ResetSourceReader(state);
}
