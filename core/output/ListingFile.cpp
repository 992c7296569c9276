#include "core/output/ListingFile.h"

#include <bit>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/channels/Diagnostics.h"
#include "core/channels/SourceReader.h"
#include "core/lex/OccurrenceRecorder.h"
#include "core/output/SymbolFile.h"
#include "core/state/AssemblyState.h"
#include "platform/Console.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kLineBytes = 8;
constexpr size_t kMaxHeadingLength = 255;
constexpr std::string_view kErrorBanner = "  ******  Error  ****** ";
constexpr std::string_view kWarningBanner = "  *****  Warning  ***** ";

bool EndsText(uint8_t ch) { return IsLineEnd(ch) || ch == kEndOfFileChar; }

bool ExpansionFollowsLastLine(const AssemblyState& state) {
  const MacroState& macros = state.macros;
  const size_t next = static_cast<size_t>(macros.listedExpansions);
  return next < macros.expansions.size() && macros.expansions[next].afterLastLine;
}

// A run of characters, kept or dropped and written out in blocks exactly as ListChar does
// one by one, but copied in pieces rather than a call per character.
void ListRun(AssemblyState& state, const uint8_t* text, int32_t count) {
  if (!ListingKept(state)) return;
  while (count > 0) {
    if (state.listingPos > state.listingEnd) FlushListing(state);
    int32_t part = state.listingEnd + 1 - state.listingPos;
    if (part > count) part = count;
    std::memcpy(state.listingBuffer + state.listingPos, text, static_cast<size_t>(part));
    state.listingPos += part;
    text += part;
    count -= part;
  }
}

constexpr uint8_t kCrLf[2] = {kCarriageReturn, kLineFeed};

void PutHexByte(uint8_t* at, uint8_t byte) {
  at[0] = static_cast<uint8_t>(kHexDigits[byte >> 4]);
  at[1] = static_cast<uint8_t>(kHexDigits[byte & 0x0F]);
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

// The first position from `at` on, below `stop`, whose character ends the text, or `stop`.
// Where the processor compares sixteen bytes at once, sixteen are tested for the four that
// end text. Else, and for the last few, eight are tested at once for a control character
// below 1B hexadecimal (the only ones that can end text); the test marks the first such
// character of a group exactly, so the group is left at once for it, and taken up again
// after it when it is a tab.
int32_t TextRunEnd(const uint8_t* block, int32_t at, int32_t stop) {
#if defined(__SSE2__)
  const __m128i lineFeed = _mm_set1_epi8(static_cast<char>(kLineFeed));
  const __m128i formFeed = _mm_set1_epi8(static_cast<char>(kFormFeed));
  const __m128i carriageReturn = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
  const __m128i endOfFile = _mm_set1_epi8(static_cast<char>(kEndOfFileChar));
  for (; stop - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + at));
    const __m128i ends = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeed), _mm_cmpeq_epi8(bytes, formFeed)),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturn), _mm_cmpeq_epi8(bytes, endOfFile)));
    const unsigned marks = static_cast<unsigned>(_mm_movemask_epi8(ends));
    if (marks != 0) return at + std::countr_zero(marks);
  }
#endif
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  while (stop - at >= 8) {
    uint64_t group;
    std::memcpy(&group, block + at, 8);
    const uint64_t marks = (group - kOnes * 0x1B) & ~group & kOnes * 0x80;
    if (marks == 0) {
      at += 8;
      continue;
    }
    at += (std::endian::native == std::endian::little ? std::countr_zero(marks)
                                                      : std::countl_zero(marks)) / 8;
    if (EndsText(block[at])) return at;
    ++at;
  }
  while (at < stop && !EndsText(block[at])) ++at;
  return at;
}

// The usual line, whose text and line end lie wholly in the source block and fit in the
// listing block, goes over in one copy, its line end taken as PassSourceLine takes it. False,
// with nothing read, for any other line.
bool ListWholeLine(AssemblyState& state) {
  const uint8_t* block = state.sourceBuffer;
  const int32_t from = state.sourcePos - 1;
  if (!ListingKept(state) || EndsText(state.currentChar) || from < 0 ||
      block[from] != state.currentChar) {
    return false;
  }
  const int32_t end = TextRunEnd(block, state.sourcePos, state.sourceEnd + 1);
  // The two characters after the line end are looked at, so they must be in the block too.
  if (end + 2 > state.sourceEnd || !IsLineEnd(block[end])) return false;
  bool pageBreak = block[end] == kFormFeed;
  int32_t after = end + 1;
  if (block[after] == kLineFeed) ++after;
  if (block[after] == kFormFeed) {
    ++after;
    pageBreak = true;
  }
  const int32_t count = after - from;
  if (state.listingEnd + 1 - state.listingPos < count) return false;
  std::memcpy(state.listingBuffer + state.listingPos, block + from, static_cast<size_t>(count));
  state.listingPos += count;
  // A page break in the source starts a new listing page, without a heading.
  if (pageBreak) state.pageLine = 1;
  state.sourcePos = after;
  NextChar(state);
  return true;
}

// Reads one source line and its line end, copying them into the listing when `copy` is set.
// The line end is taken the way the lexer takes it in pass one (one CR, LF or FF, then at
// most one LF, then at most one FF), so that every line-end record meets its own line even
// where blank lines or stray control characters follow. The end-of-file character is never
// copied. Returns whether the line had a line end.
// Without a listing file nothing in pass two reads the text, unless the editor formats count
// its line ends: the source is then not read again at all.
bool PassSourceLine(AssemblyState& state, bool copy) {
  if (!PassTwoReadsSource(state)) return true;
  // A run that keeps records counts editor lines, whose test here is the only one a batch
  // run pays for.
  if (MarkLineStart(state) && state.records != nullptr && state.records->keepsStatements) {
    NoteStatementLine(state);
  }
  if (copy && ListWholeLine(state)) return true;
  // The text goes over in runs straight from the source block; only the character that ends
  // a run (the end of the text or of the block) is read with NextChar. Pass two keeps no
  // column, so nothing else is lost by not reading the run character by character.
  while (!EndsText(state.currentChar)) {
    if (copy) ListChar(state, state.currentChar);
    const int32_t end = TextRunEnd(state.sourceBuffer, state.sourcePos, state.sourceEnd + 1);
    if (copy) ListRun(state, state.sourceBuffer + state.sourcePos, end - state.sourcePos);
    state.sourcePos = end;
    NextChar(state);
  }
  if (!IsLineEnd(state.currentChar)) return false;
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
  return true;
}

// The fields before the source text are formatted into one run: columns 1 to 7 (number and
// blank), 8 to 12 (address and blank), 13 to 28 (code) and the blank of column 29; with
// --cycles then the instruction's time in columns 30 to 36 and a blank.
constexpr int kNumberWidth = 7;
constexpr int kAddressWidth = 5;
constexpr int kCodeWidth = 2 * kLineBytes;
constexpr int kPrefixWidth = kNumberWidth + kAddressWidth + kCodeWidth + 1;
constexpr int kTimeWidth = 8;

int TimeFieldWidth(const AssemblyState& state) {
  return state.listsTimes ? kTimeWidth : 0;
}

// The time of the line's instruction, or blanks, after the code field: the time is the line's
// when its record came just before the line's own line-end record.
[[gnu::noinline]] void ListTimeField(AssemblyState& state) {
  uint8_t field[kTimeWidth];
  std::memset(field, ' ', kTimeWidth);
  const PassTwoState& two = state.passTwo;
  if (std::memcmp(two.listTimeLine, state.nextLineNumber, sizeof two.listTimeLine) == 0) {
    char text[24];
    const int length = FormatTime(two.listTime.taken, two.listTime.notTaken, text);
    if (length < kTimeWidth) std::memcpy(field, text, static_cast<size_t>(length));
  }
  ListRun(state, field, kTimeWidth);
}

// A line of a macro expansion is marked beside its number.
void FormatLineNumber(const AssemblyState& state, uint8_t* at) {
  std::memcpy(at, state.nextLineNumber, 6);
  at[6] = state.readerExpansion >= 0 ? '+' : ' ';
}

void FormatAddressField(AssemblyState& state, uint8_t* at) {
  PassTwoState& two = state.passTwo;
  uint16_t shown = two.listAddress;
  if (two.listShowsValue) {
    shown = two.listValue;
    two.listShowsValue = false;
  }
  PutHexByte(at, static_cast<uint8_t>(shown >> 8));
  PutHexByte(at + 2, static_cast<uint8_t>(shown & 0xFF));
  at[4] = ' ';
}

void FormatCodeField(AssemblyState& state, uint8_t* at) {
  PassTwoState& two = state.passTwo;
  int count = two.listByteCount;
  if (count > kLineBytes) count = kLineBytes;
  if (count < 0) count = 0;
  std::memset(at, ' ', kCodeWidth);
  for (int i = 0; i < count; ++i) PutHexByte(at + 2 * i, two.listBytes[i]);
  two.listByteCount = 0;
}

// The line's code and value are dropped when it is not printed with its address, so that
// they do not turn up on a later line.
void DiscardLineFields(AssemblyState& state) {
  state.passTwo.listAddress = state.passTwo.location;
  state.passTwo.listByteCount = 0;
  state.passTwo.listShowsValue = false;
}

// The text of a line whose fields, up to the blank before the text, are already written.
void ListSourceText(AssemblyState& state) {
  AdvanceLineNumber(state);
  const bool lineEnded = PassSourceLine(state, true);
  state.passTwo.listAddress = state.passTwo.location;
  CountListedLine(state);
  // The last line of a source without a final line end gets none of its own, but its caret
  // and message lines, or the expansion of a macro it uses, must not run on behind its text.
  if (!lineEnded && (state.errorCount > 0 || ExpansionFollowsLastLine(state))) {
    ListRun(state, kCrLf, 2);
  }
  if (state.errorCount > 0) ListDiagnostics(state);
}

void SkipSourceLine(AssemblyState& state) {
  AdvanceLineNumber(state);
  PassSourceLine(state, false);
}

// A line printed without address and code, its text from column 24.
void ListLineWithoutCode(AssemblyState& state) {
  state.passTwo.listByteCount = 0;
  state.passTwo.listShowsValue = false;
  uint8_t prefix[kNumberWidth + 16 + kTimeWidth];
  const int blanks = 16 + TimeFieldWidth(state);
  FormatLineNumber(state, prefix);
  std::memset(prefix + kNumberWidth, ' ', static_cast<size_t>(blanks));
  ListRun(state, prefix, kNumberWidth + blanks);
  ListSourceText(state);
}

}  // namespace

int ListingTextColumn(const AssemblyState& state) {
  return kPrefixWidth + 1 + TimeFieldWidth(state);
}

int FormatTime(uint32_t taken, uint32_t notTaken, char* out) {
  if (taken == 0) return 0;
  int at = 0;
  auto number = [&](uint32_t value) {
    char digits[10];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) out[at++] = digits[--count];
  };
  out[at++] = '[';
  number(taken);
  if (notTaken != taken) {
    out[at++] = '/';
    number(notTaken);
  }
  out[at++] = ']';
  return at;
}

bool ListingKept(const AssemblyState& state) {
  return state.options->listingRequested && state.options->listingActive;
}

void ListText(AssemblyState& state, std::string_view text) {
  for (char ch : text) ListChar(state, static_cast<uint8_t>(ch));
}

void ListOwnLine(AssemblyState& state, std::string_view text) {
  if (!ListingKept(state)) return;
  if (state.listingPos > 0 && !IsLineEnd(state.listingBuffer[state.listingPos - 1])) {
    ListRun(state, kCrLf, 2);
  }
  ListText(state, text);
  ListLineEnd(state);
}

// Diagnostics carried from pass one arrive with 128 added to their code: they are counted and
// listed, but were shown on the console already.
void ListDiagnostics(AssemblyState& state) {
  for (int i = 1; i <= state.errorCount; ++i) {
    const QueuedDiagnostic& entry = state.errorQueue[i];
    ++state.diagnosticTotal;
    int code = entry.code;
    if (code <= 128) {
      ShowPassTwoDiagnostic(state, entry);
    } else {
      code -= 128;
    }
    if (entry.column != 0) {
      const int offset = ListingTextColumn(state) - 2;
      for (int blank = 0; blank < entry.column + offset; ++blank) ListChar(state, ' ');
      ListChar(state, '^');
      ListLineEnd(state);
    }
    ListText(state, MessageClass(code) == 'W' ? kWarningBanner : kErrorBanner);
    ListText(state, entry.note != 0 ? DiagnosticText(state, entry) : std::string(MessageText(code)));
    ListLineEnd(state);
  }
  state.errorCount = 0;
}

void ListChar(AssemblyState& state, uint8_t ch) {
  if (!ListingKept(state)) return;
  if (state.listingPos > state.listingEnd) FlushListing(state);
  state.listingBuffer[state.listingPos++] = ch;
}

void ListHexByte(AssemblyState& state, uint8_t byte) {
  uint8_t digits[2];
  PutHexByte(digits, byte);
  ListRun(state, digits, 2);
}

void ListLineEnd(AssemblyState& state) {
  ListRun(state, kCrLf, 2);
  CountListedLine(state);
}

void ListNewPage(AssemblyState& state) {
  ListChar(state, kFormFeed);
  state.pageLine = 1;
  ListHeading(state);
}

void ListHeading(AssemblyState& state) {
  if (state.title.empty()) return;
  ListRun(state, reinterpret_cast<const uint8_t*>(state.headingLine.data()),
          static_cast<int32_t>(state.headingLine.size()));
  ListRun(state, kCrLf, 2);
  // The heading always stays on its own page: breaking here would start another page with
  // another heading, for ever, on pages of two lines or fewer.
  if (state.pageLine < state.options->pageLength - 1) ++state.pageLine;
}

void FlushListing(AssemblyState& state) {
  if (state.options->listingRequested && state.listingPos > 0 && IsOpen(state.listingFile)) {
    long written = WriteFileBlock(state.listingFile, state.listingBuffer,
                                  static_cast<size_t>(state.listingPos));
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
    state.listingFile.shortWriteEndsRun = false;  // the run finishes without the listing
    if (!CreateEmpty(state.listingFile, options.listingName)) {
      ReportIncompleteFile(state.listingFile, "create");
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
  // A source without a single line never finishes one, so a diagnostic queued at the start
  // of pass two (an output file that cannot be created) is reported here, not lost.
  if (state.errorCount > 0) ListDiagnostics(state);
  CloseSymbolFile(state);
  if (state.options->listingRequested && IsOpen(state.listingFile)) {
    FlushListing(state);
    if (!CloseFile(state.listingFile)) FailIo("close", state.listingFile.name);
  }
}

void ListFullLine(AssemblyState& state) {
  if (!ListingKept(state)) {
    DiscardLineFields(state);
    ListSourceText(state);
    return;
  }
  // The fields are formatted in place when the listing block has room for them.
  uint8_t prefix[kPrefixWidth];
  const bool inPlace = state.listingEnd + 1 - state.listingPos >= kPrefixWidth;
  uint8_t* fields = inPlace ? state.listingBuffer + state.listingPos : prefix;
  FormatLineNumber(state, fields);
  FormatAddressField(state, fields + kNumberWidth);
  FormatCodeField(state, fields + kNumberWidth + kAddressWidth);
  fields[kPrefixWidth - 1] = ' ';
  if (inPlace) {
    state.listingPos += kPrefixWidth;
  } else {
    ListRun(state, prefix, kPrefixWidth);
  }
  if (state.listsTimes) [[unlikely]] ListTimeField(state);
  state.passTwo.listAddress = state.passTwo.location;
  ListSourceText(state);
}

void ListContinuationLine(AssemblyState& state) {
  if (!ListingKept(state)) {
    DiscardLineFields(state);
    CountListedLine(state);
    ListDiagnostics(state);
    return;
  }
  uint8_t line[kPrefixWidth + 1];
  std::memset(line, ' ', kNumberWidth);
  FormatAddressField(state, line + kNumberWidth);
  FormatCodeField(state, line + kNumberWidth + kAddressWidth);
  line[kPrefixWidth - 1] = kCarriageReturn;
  line[kPrefixWidth] = kLineFeed;
  ListRun(state, line, sizeof line);
  state.passTwo.listAddress = state.passTwo.location;
  CountListedLine(state);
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
