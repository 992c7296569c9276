#include "core/output/ListingFile.h"

#include "core/engine/AssemblyState.h"
#include "core/engine/Diagnostics.h"
#include "core/engine/SourceReader.h"
#include "core/output/SymbolFile.h"
#include "platform/Console.h"

namespace {

constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kFormFeed = 12;
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kLineBytes = 8;
constexpr size_t kMaxHeadingLength = 255;

bool IsLineEnd(uint8_t ch) { return ch == kCarriageReturn || ch == kLineFeed || ch == kFormFeed; }

void ListBlanks(AssemblyState& state, int count) {
  for (int i = 0; i < count; ++i) ListChar(state, ' ');
}

// Page accounting for a line end already written: the page breaks once it holds
// pageLength - 1 lines.
void CountListedLine(AssemblyState& state) {
  if (state.pageLine < state.options->pageLength - 1) {
    ++state.pageLine;
  } else {
    ListNewPage(state);
  }
}

void AdvanceLineNumber(AssemblyState& state) {
  for (int i = 0; i < 6; ++i) state.currentLineNumber[i] = state.nextLineNumber[i];
  for (int i = 5; i >= 0; --i) {
    if (state.nextLineNumber[i] != '9') {
      ++state.nextLineNumber[i];
      return;
    }
    state.nextLineNumber[i] = '0';
  }
}

// Reads one source line and its line end, copying them into the listing when `copy` is set.
// The line end is taken the way the lexer takes it in pass one (one CR, LF or FF, then at
// most one LF, then at most one FF), so that every line-end record meets its own line even
// where blank lines or stray control characters follow. The end-of-file character is never
// copied.
void PassSourceLine(AssemblyState& state, bool copy) {
  while (!IsLineEnd(state.currentChar) && state.currentChar != kEndOfFileChar) {
    if (copy) ListChar(state, state.currentChar);
    NextChar(state);
  }
  if (!IsLineEnd(state.currentChar)) return;
  auto take = [&state, copy] {
    if (copy) {
      ListChar(state, state.currentChar);
      // A page break in the source starts a new listing page, without a heading.
      if (state.currentChar == kFormFeed) state.pageLine = 1;
    }
    NextChar(state);
  };
  take();
  if (state.currentChar == kLineFeed) take();
  if (state.currentChar == kFormFeed) take();
}

void ListLineNumber(AssemblyState& state) {
  for (char digit : state.nextLineNumber) ListChar(state, static_cast<uint8_t>(digit));
  ListChar(state, ' ');
}

void ListAddressField(AssemblyState& state) {
  PassTwoState& two = state.passTwo;
  uint16_t shown = two.listAddress;
  if (two.listShowsValue) {
    shown = two.listValue;
    two.listShowsValue = false;
  }
  ListHexByte(state, static_cast<uint8_t>(shown >> 8));
  ListHexByte(state, static_cast<uint8_t>(shown & 0xFF));
  ListChar(state, ' ');
}

void ListCodeField(AssemblyState& state) {
  PassTwoState& two = state.passTwo;
  int count = two.listByteCount;
  if (count > kLineBytes) count = kLineBytes;
  if (count < 0) count = 0;
  for (int i = 0; i < count; ++i) ListHexByte(state, two.listBytes[i]);
  ListBlanks(state, 2 * (kLineBytes - count));
  two.listByteCount = 0;
}

// The line's code and value are dropped when it is not printed with its address, so that
// they do not turn up on a later line.
void DiscardLineFields(AssemblyState& state) {
  state.passTwo.listAddress = state.passTwo.location;
  state.passTwo.listByteCount = 0;
  state.passTwo.listShowsValue = false;
}

void ListSourceText(AssemblyState& state) {
  AdvanceLineNumber(state);
  ListChar(state, ' ');
  PassSourceLine(state, true);
  state.passTwo.listAddress = state.passTwo.location;
  CountListedLine(state);
  ListDiagnostics(state);
}

void SkipSourceLine(AssemblyState& state) {
  AdvanceLineNumber(state);
  PassSourceLine(state, false);
}

// A line printed without address and code, its text from column 24.
void ListLineWithoutCode(AssemblyState& state) {
  state.passTwo.listByteCount = 0;
  state.passTwo.listShowsValue = false;
  ListLineNumber(state);
  ListBlanks(state, 15);
  ListSourceText(state);
}

}  // namespace

void ListChar(AssemblyState& state, uint8_t ch) {
  const Options& options = *state.options;
  if (!options.listingRequested || !options.listingActive) return;
  if (state.listingPos > state.listingEnd) FlushListing(state);
  state.listingBuffer[state.listingPos++] = ch;
}

void ListHexByte(AssemblyState& state, uint8_t byte) {
  ListChar(state, static_cast<uint8_t>(kHexDigits[byte >> 4]));
  ListChar(state, static_cast<uint8_t>(kHexDigits[byte & 0x0F]));
}

void ListLineEnd(AssemblyState& state) {
  ListChar(state, kCarriageReturn);
  ListChar(state, kLineFeed);
  CountListedLine(state);
}

void ListNewPage(AssemblyState& state) {
  ListChar(state, kFormFeed);
  state.pageLine = 1;
  ListHeading(state);
}

void ListHeading(AssemblyState& state) {
  if (state.title.empty()) return;
  for (char ch : state.headingLine) ListChar(state, static_cast<uint8_t>(ch));
  ListChar(state, kCarriageReturn);
  ListChar(state, kLineFeed);
  // The heading always stays on its own page: breaking here would start another page with
  // another heading, for ever, on pages of two lines or fewer.
  if (state.pageLine < state.options->pageLength - 1) ++state.pageLine;
}

void FlushListing(AssemblyState& state) {
  if (state.options->listingRequested && state.listingPos > 0 && IsOpen(state.listingFile)) {
    long written = WriteBlock(state.listingFile, state.listingBuffer,
                              static_cast<size_t>(state.listingPos));
    if (written < 0) FailIo("write", state.listingFile.name);
    if (written < state.listingPos) ConsoleLine("disk full cannot finish listing");
  }
  state.listingPos = 0;
}

void OpenListing(AssemblyState& state) {
  Options& options = *state.options;
  OpenSymbolFile(state);
  if (options.listingRequested) {
    state.listingPos = 0;
    state.listingEnd = kBlockSize - 1;
    if (!CreateEmpty(state.listingFile, options.listingName)) {
      QueueDiagnostic(state, 42, 0);
      options.listingRequested = false;
    }
  }
  state.headingLine.clear();
  if (!state.title.empty()) {
    state.headingLine = "Title: " + state.title + options.stampLine;
    if (state.headingLine.size() > kMaxHeadingLength) state.headingLine.resize(kMaxHeadingLength);
  }
  for (int i = 0; i < 6; ++i) state.nextLineNumber[i] = i == 5 ? '1' : '0';
  state.pageLine = 1;
  state.passTwo.listShowsValue = false;
  state.passTwo.listByteCount = 0;
  ListHeading(state);
}

void CloseListing(AssemblyState& state) {
  CloseSymbolFile(state);
  if (state.options->listingRequested && IsOpen(state.listingFile)) {
    FlushListing(state);
    if (!CloseFile(state.listingFile)) FailIo("close", state.listingFile.name);
  }
}

void ListFullLine(AssemblyState& state) {
  ListLineNumber(state);
  ListAddressField(state);
  ListCodeField(state);
  state.passTwo.listAddress = state.passTwo.location;
  ListSourceText(state);
}

void ListContinuationLine(AssemblyState& state) {
  ListBlanks(state, 7);
  ListAddressField(state);
  ListCodeField(state);
  state.passTwo.listAddress = state.passTwo.location;
  ListLineEnd(state);
  ListDiagnostics(state);
}

void ListCompactLine(AssemblyState& state) { ListLineWithoutCode(state); }

void ListConditionalLine(AssemblyState& state) {
  if (state.errorCount > 0) {
    ListFullLine(state);
    return;
  }
  ListContinuationLine(state);
  SkipSourceLine(state);
}

void ListUnlistedLine(AssemblyState& state) {
  if (state.errorCount > 0) {
    ListLineWithoutCode(state);
  } else {
    SkipSourceLine(state);
  }
  DiscardLineFields(state);
}

void ListUnlistedContinuation(AssemblyState& state) {
  if (state.errorCount > 0) {
    ListContinuationLine(state);
  } else {
    DiscardLineFields(state);
  }
}

void ListPageEject(AssemblyState& state) { ListNewPage(state); }
