#include "core/lex/Lexer.h"

#include <bit>
#include <cstring>

#include "core/channels/Diagnostics.h"
#include "core/channels/SourceReader.h"
#include "core/lex/ReservedWords.h"
#include "core/lex/OccurrenceRecorder.h"
#include "core/lex/SymbolTable.h"
#include "core/state/AssemblyState.h"

namespace {

constexpr uint8_t kTab = 9;
constexpr uint8_t kNotADigit = 255;

constexpr bool IsLetter(uint8_t ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }
constexpr bool IsDigit(uint8_t ch) { return ch >= '0' && ch <= '9'; }
bool IsBlank(uint8_t ch) { return ch == ' ' || ch == kTab; }
char Upper(uint8_t ch) { return static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch); }

// How a character can start a word: not at all, always, or unless an apostrophe follows it,
// which makes it the radix letter of a number (B'101).
constexpr uint8_t kNoWord = 0, kPlainWord = 1, kRadixLetter = 2;

// Per-character tables for the two tests made on every character of a word or number.
struct CharTables {
  bool identifier[256] = {};
  uint8_t wordStart[256] = {};     // kNoWord, kPlainWord or kRadixLetter
  uint8_t digit[256] = {};
};

constexpr CharTables BuildCharTables() {
  CharTables tables;
  for (int ch = 0; ch < 256; ++ch) {
    uint8_t c = static_cast<uint8_t>(ch);
    tables.identifier[ch] = IsNameChar(c);
    const char upper = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    const bool radixLetter = upper == 'B' || upper == 'D' || upper == 'H' || upper == 'O' ||
                             upper == 'Q' || upper == 'X';
    tables.wordStart[ch] = !IsNameStart(c) ? kNoWord : radixLetter ? kRadixLetter : kPlainWord;
    tables.digit[ch] = IsDigit(c)                ? static_cast<uint8_t>(c - '0')
                       : (c >= 'A' && c <= 'F') ? static_cast<uint8_t>(c - 'A' + 10)
                       : (c >= 'a' && c <= 'f') ? static_cast<uint8_t>(c - 'a' + 10)
                                                : kNotADigit;
  }
  return tables;
}

constexpr CharTables kCharTables = BuildCharTables();

bool IsIdentifierChar(uint8_t ch) { return kCharTables.identifier[ch]; }
uint8_t DigitValue(uint8_t ch) { return kCharTables.digit[ch]; }

void EmptyName(Token& token) {
  std::memset(token.name, ' ', kNameLength);
  token.nameLength = 0;
}

// The first place from `at` below `stop` that holds no blank, or `stop`. A single blank
// between words is the usual run; an indentation is passed eight characters at a time.
[[gnu::always_inline]] inline int32_t BlankRunEnd(const uint8_t* block, int32_t at, int32_t stop) {
  if (at < stop && !IsBlank(block[at])) return at;
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kLow7 = kOnes * 0x7F;
  while (stop - at >= 8) {
    uint64_t group;
    std::memcpy(&group, block + at, 8);
    // A byte's top bit is set where it differs from a space, and where it differs from a tab.
    const uint64_t spaces = group ^ (kOnes * ' ');
    const uint64_t tabs = group ^ (kOnes * kTab);
    const uint64_t notSpace = (((spaces & kLow7) + kLow7) | spaces) & ~kLow7;
    const uint64_t notTab = (((tabs & kLow7) + kLow7) | tabs) & ~kLow7;
    const uint64_t others = notSpace & notTab;
    if (others != 0) {
      return at + (std::endian::native == std::endian::little ? std::countr_zero(others)
                                                             : std::countl_zero(others)) / 8;
    }
    at += 8;
  }
  while (at < stop && IsBlank(block[at])) ++at;
  return at;
}

// BlankRunEnd as a value the source reader's run steps take, inlined where they use it.
constexpr auto kBlankRunEnd = [](const uint8_t* block, int32_t at, int32_t stop) {
  return BlankRunEnd(block, at, stop);
};

void SkipBlanks(AssemblyState& state) {
  SkipRun(state, kBlankRunEnd, IsBlank);
}

// A word read character by character, for one that meets the end of a block: each character
// of the first eight replaces a blank of `name`. Its first character is read already.
[[gnu::noinline]] void ScanWordByCharacter(AssemblyState& state, uint64_t& name) {
  auto put = [&name](int at, uint8_t ch) {
    const int shift = std::endian::native == std::endian::little ? 8 * at : 56 - 8 * at;
    name ^= static_cast<uint64_t>(static_cast<uint8_t>(' ' ^ Upper(ch))) << shift;
  };
  put(0, static_cast<uint8_t>(state.token.text[0]));
  int length = 1;
  SkipWhile(state, [&put, &length](uint8_t ch) {
    if (!IsIdentifierChar(ch)) return false;
    if (length < kNameLength) put(length, ch);
    ++length;
    return true;
  });
}

// A word that starts and ends in the source block, its first `consumed` characters (none or
// one) read already and the current character after them: read in one run, its name made from
// its first eight bytes at once. False, with nothing read, for a word that meets the block's
// end (and on a big-endian host, where the carries of the case change would run into the
// word's own bytes).
[[gnu::always_inline]] inline bool ScanWordInBlock(AssemblyState& state, int consumed, uint64_t& name) {
  if constexpr (std::endian::native != std::endian::little) return false;
  const int32_t start = state.sourcePos - 1 - consumed;
  const uint8_t* block = state.sourceBuffer;
  if (start < 0 || block[start] != static_cast<uint8_t>(state.token.text[0])) return false;
  // The zero after the block's last byte ends the run there.
  int32_t at = state.sourcePos - 1;
  while (IsIdentifierChar(block[at])) ++at;
  if (at > state.sourceEnd) return false;
  state.currentChar = block[at];
  if (state.inPassOne) state.column = static_cast<uint8_t>(state.column + (at + 1 - state.sourcePos));
  state.sourcePos = at + 1;
  // Within a word only a lower-case letter lies at 61H or above; adding 1FH sets its top bit.
  // The bytes after the word may carry into the ones after them, never into the word's.
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  uint64_t bytes;
  std::memcpy(&bytes, block + start, 8);
  const uint64_t upper = bytes - (((bytes + kOnes * 0x1F) & kOnes * 0x80) >> 2);
  const int length = at - start;
  const uint64_t kept = length < kNameLength ? (1ull << (8 * length)) - 1 : ~0ull;
  name = (upper & kept) | (kOnes * ' ' & ~kept);
  return true;
}

// The 8 significant characters of a word, blank-padded; its first character stands in
// text[0] and is the current one, or with `consumed` 1 it has been read already.
[[gnu::always_inline]] inline uint64_t ScanWord(AssemblyState& state, int consumed) {
  // The name is gathered in a register and stored at once: the symbol lookup reads it as
  // one word, which stores of single characters would hold up.
  uint64_t name = 0x2020202020202020ull;
  if (!ScanWordInBlock(state, consumed, name)) {
    if (consumed == 0) NextChar(state);
    ScanWordByCharacter(state, name);
  }
  return name;
}

// Where the current token begins in its file, for a run that keeps records: where its editor
// column puts it in the line, since within a token nothing moves the column's adjustment.
int64_t TokenStartOffset(const AssemblyState& state) {
  return state.lineStartOffset + state.token.wideColumn - 1 - state.columnAdjust;
}

// A run that keeps records notes each name where it is scanned: its record is known there
// (a reserved word names nothing the answers speak of).
[[gnu::noinline]] void NoteScannedWord(AssemblyState& state, const SymbolRecord& record) {
  NoteNameOccurrence(state, record, TokenStartOffset(state), state.blockOffset + state.sourcePos - 1);
}

// A label, as written before its colon, the colon read already.
[[gnu::noinline]] void NoteScannedLabel(AssemblyState& state) {
  const int64_t colon = state.blockOffset + state.sourcePos - 2;
  NoteNameOccurrence(state, *LookupSymbol(state, state.token.name), TokenStartOffset(state), colon);
}

// The local part of a local label, after its @: a name of its own, with a name's characters
// and significant length. Its record stands in the token as any name's does; a colon after it
// makes it a label.
void ScanLocalPart(AssemblyState& state, uint32_t scope) {
  Token& token = state.token;
  const char first = token.text[0];
  token.text[0] = static_cast<char>(state.currentChar);
  char local[kNameLength];
  const uint64_t bits = ScanWord(state, 0);
  std::memcpy(local, &bits, kNameLength);
  token.text[0] = first;
  SymbolRecord* record = LookupLocalSymbol(state, scope, local);
  std::memcpy(token.name, record->name, kNameLength);
  token.nameLength = kNameLength;
  // A run that keeps records notes where the local is written, as any name.
  if (state.records != nullptr) [[unlikely]] NoteScannedWord(state, *record);
  if (state.currentChar == ':') {
    NextChar(state);
    token.kind = TokenKind::LabelColon;
    return;
  }
  token.kind = record->kind;
  token.symbol = record;
}

// @NAME: the local label of the current scope; an @ without a name after it stays the
// character it was.
[[gnu::noinline]] void ScanAt(AssemblyState& state) {
  NextChar(state);
  if (!IsNameStart(state.currentChar)) {
    state.token.kind = TokenKind::At;
    return;
  }
  ScanLocalPart(state, state.locals.scope);
}

// SCOPE@NAME, the full name of a local label, its scope's name scanned already.
[[gnu::noinline]] void ScanFullLocalName(AssemblyState& state) {
  const uint8_t column = state.column;
  NextChar(state);
  if (!IsNameStart(state.currentChar)) {
    // The scope's name stands alone, and the @ is no character of the language here; it is
    // not noted as a name.
    QueueDiagnostic(state, 30, column);
    uint64_t bits;
    std::memcpy(&bits, state.token.name, kNameLength);
    SymbolRecord* record = FindReservedWord(state, bits);
    if (record == nullptr) record = LookupSymbol(state, state.token.name);
    state.token.kind = record->kind;
    state.token.symbol = record;
    return;
  }
  SymbolRecord* scope = LookupSymbol(state, state.token.name);
  ScanLocalPart(state, scope->poolIndex);
}

// The first character stands in text[0]; it is the current one, or with `consumed` 1 it has
// been read already.
[[gnu::noinline]] void ScanIdentifier(AssemblyState& state, int consumed) {
  Token& token = state.token;
  token.nameLength = kNameLength;
  const uint64_t name = ScanWord(state, consumed);
  std::memcpy(token.name, &name, kNameLength);
  // A word usually ends at a blank, a comma, a parenthesis or a line end, all below the colon
  // and the @ of a label and a local's full name: one test passes them.
  if (state.currentChar >= ':') {
    if (state.currentChar == ':') {
      NextChar(state);
      token.kind = TokenKind::LabelColon;
      if (state.records != nullptr) [[unlikely]] NoteScannedLabel(state);
      return;
    }
    if (state.currentChar == '@') [[unlikely]] {
      ScanFullLocalName(state);
      return;
    }
  }
  // Most words of a source are mnemonics, registers and directives: their small table stays
  // in the cache, where the symbol table's index, as large as the program's labels, would not.
  SymbolRecord* record = FindReservedWord(state, name);
  if (record == nullptr) {
    record = LookupSymbol(state, token.name);
    // A run that keeps records notes the name where it is written; a reserved word names
    // nothing the answers speak of.
    if (state.records != nullptr) [[unlikely]] NoteScannedWord(state, *record);
  }
  token.kind = record->kind;
  token.symbol = record;
}

// After $, 0x or a radix letter and apostrophe: no closing apostrophe is expected.
[[gnu::noinline]] void ScanPrefixedNumber(AssemblyState& state, uint8_t radix) {
  uint16_t value = 0;
  for (uint8_t digit = DigitValue(state.currentChar); digit < radix;
       digit = DigitValue(state.currentChar)) {
    value = static_cast<uint16_t>(value * radix + digit);
    NextChar(state);
  }
  state.token.value = value;
  state.token.kind = TokenKind::Number;
}

// A radix letter either opens a prefixed number (B'101) or starts an identifier.
void ScanRadixLetter(AssemblyState& state, uint8_t radix) {
  NextChar(state);
  if (state.currentChar == '\'') {
    NextChar(state);
    ScanPrefixedNumber(state, radix);
  } else {
    ScanIdentifier(state, 1);
  }
}

// The radix is known only after the whole run of hexadecimal digits, so the run is converted
// in all four radixes at once; each conversion stops silently at its first bad digit. A
// trailing B or D that is taken as the radix letter is never a digit of that radix, so
// stopping there is the same as removing it.
[[gnu::noinline]] void ScanDigitLedNumber(AssemblyState& state) {
  bool zeroLed = false;
  if (state.currentChar == '0') {
    NextChar(state);
    zeroLed = true;
    if (state.currentChar == 'X' || state.currentChar == 'x') {
      NextChar(state);
      ScanPrefixedNumber(state, 16);
      return;
    }
  }
  constexpr uint8_t kRadixes[4] = {2, 8, 10, 16};
  uint16_t values[4] = {};
  bool stopped[4] = {};
  uint8_t last = '0';
  for (uint8_t digit = DigitValue(state.currentChar); digit != kNotADigit;
       digit = DigitValue(state.currentChar)) {
    for (int r = 0; r < 4; ++r) {
      if (stopped[r]) continue;
      if (digit < kRadixes[r]) {
        values[r] = static_cast<uint16_t>(values[r] * kRadixes[r] + digit);
      } else {
        stopped[r] = true;
      }
    }
    last = state.currentChar;
    NextChar(state);
  }
  int which;
  uint8_t suffix = state.currentChar;
  if (suffix == 'H' || suffix == 'h') {
    which = 3;
    NextChar(state);
  } else if (suffix == 'O' || suffix == 'o' || suffix == 'Q' || suffix == 'q') {
    which = 1;
    NextChar(state);
  } else if (last == 'B' || last == 'b') {
    which = 0;
  } else if (last == 'D' || last == 'd') {
    which = 2;
  } else {
    which = zeroLed ? 1 : 2;
  }
  state.token.value = values[which];
  state.token.kind = TokenKind::Number;
}

bool EndsCharacterConstant(uint8_t ch) {
  return IsLineEnd(ch) || ch == kEndOfFileChar || ch == '\'';
}

[[gnu::noinline]] void ScanCharacterConstant(AssemblyState& state) {
  Token& token = state.token;
  NextChar(state);
  token.kind = TokenKind::Number;
  // An apostrophe at the end of a line must not swallow the line end (and with it the next
  // line), nor the end of the source.
  if (IsLineEnd(state.currentChar) || state.currentChar == kEndOfFileChar) {
    token.value = 0;
    QueueDiagnosticHere(state, 28);
    return;
  }
  token.value = ReadEscapedChar(state);
  if (state.currentChar == '\'') {
    NextChar(state);
    return;
  }
  while (!EndsCharacterConstant(state.currentChar)) NextChar(state);
  if (state.currentChar == '\'') NextChar(state);
  QueueDiagnosticHere(state, 28);
}

// Line ends belong to the string; the end of the source does not.
[[gnu::noinline]] void ScanString(AssemblyState& state) {
  Token& token = state.token;
  token.textLength = 0;
  NextChar(state);
  while (state.currentChar != '"' && state.currentChar != kEndOfFileChar &&
         token.textLength < kMaxStringLength) {
    token.text[token.textLength++] = static_cast<char>(ReadEscapedChar(state));
  }
  if (state.currentChar == '"') {
    NextChar(state);
  } else {
    QueueDiagnosticHere(state, 9);
  }
  token.kind = TokenKind::String;
  token.value = token.textLength;
}

// The line end after a comment carries a column two to the left of the semicolon.
[[gnu::noinline]] void ScanComment(AssemblyState& state) {
  uint8_t at = state.column;
  int64_t wideAt = 0;
  if (state.countEditorLines) {
    wideAt = ReaderWideColumn(state);
    NoteCommentStart(state);
  }
  SkipWhile(state, [](uint8_t ch) { return ch == kTab || ch >= 32; });
  state.token.kind = TokenKind::Blank;
  state.column = at > 2 ? static_cast<uint8_t>(at - 2) : at;
  if (state.countEditorLines) SetReaderWideColumn(state, wideAt - (at - state.column));
}

void ScanOperator(AssemblyState& state, uint8_t kind) {
  NextChar(state);
  state.token.kind = kind;
}

void ScanNamelessOperator(AssemblyState& state, uint8_t kind) {
  ScanOperator(state, kind);
  EmptyName(state.token);
}

// The second character of a two-character operator, taken when it is `second`.
bool TakeSecond(AssemblyState& state, uint8_t second, uint8_t kind) {
  if (state.currentChar != second) return false;
  NextChar(state);
  state.token.kind = kind;
  EmptyName(state.token);
  return true;
}

// A doubled < or > is a shift; one followed by = (or < by >) a comparison of two characters;
// a single one a comparison.
[[gnu::noinline]] void ScanAngle(AssemblyState& state, uint8_t single, uint8_t doubled) {
  uint8_t ch = state.currentChar;
  NextChar(state);
  if (TakeSecond(state, ch, doubled)) return;
  if (TakeSecond(state, '=', single == TokenKind::Less ? TokenKind::LessEqual
                                                       : TokenKind::GreaterEqual)) {
    return;
  }
  if (single == TokenKind::Less && TakeSecond(state, '>', TokenKind::NotEqual)) return;
  state.token.kind = single;
}

// = and == are one comparison.
[[gnu::noinline]] void ScanEquals(AssemblyState& state) {
  NextChar(state);
  if (!TakeSecond(state, '=', TokenKind::Equals)) state.token.kind = TokenKind::Equals;
}

// A ! alone is no character of the language: reported at its own column, a blank in its place.
[[gnu::noinline]] void ScanBang(AssemblyState& state) {
  const uint8_t column = state.column;
  NextChar(state);
  if (TakeSecond(state, '=', TokenKind::NotEqual)) return;
  QueueDiagnostic(state, 30, column);
  state.token.kind = TokenKind::Blank;
  state.token.textLength = 0;
  SkipBlanks(state);
}

[[gnu::noinline]] void ScanUnrecognised(AssemblyState& state) {
  QueueDiagnosticHere(state, 30);
  state.token.kind = TokenKind::Blank;
  state.token.textLength = 0;
  NextChar(state);
  SkipBlanks(state);
}

// The editor formats' column of the token starting, without the 8-bit wrap.
inline void KeepTokenWideColumn(AssemblyState& state) {
  state.token.wideColumn = static_cast<uint32_t>(WideColumn(state, state.token.column));
}

// Every token but the words that StartsWord sends straight to the identifier: kept apart, so
// that the way to those stays short.
[[gnu::noinline]] void ScanOtherToken(AssemblyState& state, uint8_t ch) {
  Token& token = state.token;
  switch (ch) {
    case ' ':
    case kTab:
      token.kind = TokenKind::Blank;
      SkipBlanks(state);
      return;
    case 'B': case 'b':
      ScanRadixLetter(state, 2);
      return;
    case 'O': case 'o': case 'Q': case 'q':
      ScanRadixLetter(state, 8);
      return;
    case 'D': case 'd':
      ScanRadixLetter(state, 10);
      return;
    case 'H': case 'h': case 'X': case 'x':
      ScanRadixLetter(state, 16);
      return;
    case '$':
      NextChar(state);
      ScanPrefixedNumber(state, 16);
      return;
    case kCarriageReturn:
    case kLineFeed:
    case kFormFeed:
      token.kind = TokenKind::EndOfLine;
      NextChar(state);
      if (state.currentChar == kLineFeed) NextChar(state);
      if (state.currentChar == kFormFeed) NextChar(state);
      return;
    case '"':
      ScanString(state);
      return;
    case '\'':
      ScanCharacterConstant(state);
      return;
    case ',': ScanOperator(state, TokenKind::Comma); return;
    case ']': ScanOperator(state, TokenKind::RBracket); return;
    case '[': ScanOperator(state, TokenKind::LBracket); return;
    case ')': ScanOperator(state, TokenKind::RParen); return;
    case '(': ScanOperator(state, TokenKind::LParen); return;
    case '+': ScanOperator(state, TokenKind::Plus); return;
    case '-': ScanOperator(state, TokenKind::Minus); return;
    case '/': ScanOperator(state, TokenKind::Slash); return;
    case '*': ScanOperator(state, TokenKind::Star); return;
    case '@': ScanAt(state); return;
    case '=': ScanEquals(state); return;
    case '!': ScanBang(state); return;
    case '#': ScanOperator(state, TokenKind::Hash); return;
    case '~': ScanNamelessOperator(state, TokenKind::Not); return;
    case '|': ScanNamelessOperator(state, TokenKind::Or); return;
    case '&': ScanNamelessOperator(state, TokenKind::And); return;
    case '^': ScanNamelessOperator(state, TokenKind::Xor); return;
    case '%': ScanNamelessOperator(state, TokenKind::Mod); return;
    case '>': ScanAngle(state, TokenKind::Greater, TokenKind::Shr); return;
    case '<': ScanAngle(state, TokenKind::Less, TokenKind::Shl); return;
    case ';':
      ScanComment(state);
      return;
    case kEndOfFileChar:
      token.kind = TokenKind::EndOfFile;
      state.sourceEnded = true;
      state.column = 1;
      state.columnAtEnd = true;
      RefreshWideColumnBias(state);
      return;
    default:
      break;
  }
  if (IsLetter(ch) || ch == '.' || ch == '_') {
    ScanIdentifier(state, 0);
  } else if (IsDigit(ch)) {
    ScanDigitLedNumber(state);
  } else {
    ScanUnrecognised(state);
  }
}

// The fields a token has before any character of it is read; the editor formats' column too
// where `editor` is set.
inline void StartToken(AssemblyState& state, uint8_t ch, bool editor) {
  Token& token = state.token;
  token.column = static_cast<uint8_t>(state.column + 1);
  if (editor) KeepTokenWideColumn(state);
  token.symbol = nullptr;
  token.text[0] = static_cast<char>(ch);
  token.textLength = 1;
}

// Words are the commonest tokens: most go straight to the identifier, and so does one that
// starts with a radix letter when the next character, in the block, is no apostrophe.
inline bool StartsWord(const AssemblyState& state, uint8_t ch) {
  const uint8_t wordStart = kCharTables.wordStart[ch];
  return wordStart == kPlainWord ||
         (wordStart == kRadixLetter && state.sourcePos <= state.sourceEnd &&
          state.sourceBuffer[state.sourcePos] != '\'');
}

// The editor formats count columns at every token (a run that keeps records, always one of
// them, notes names as it scans them): kept off the way of a batch run.
[[gnu::always_inline]] inline void ScanStartedToken(AssemblyState& state, uint8_t ch) {
  if (StartsWord(state, ch)) {
    ScanIdentifier(state, 0);
  } else {
    ScanOtherToken(state, ch);
  }
}

[[gnu::always_inline]] inline void ScanEditorTokenHere(AssemblyState& state) {
  const uint8_t ch = state.currentChar;
  StartToken(state, ch, true);
  ScanStartedToken(state, ch);
}

[[gnu::noinline]] void ScanEditorToken(AssemblyState& state) { ScanEditorTokenHere(state); }

[[gnu::always_inline]] inline void ScanBatchToken(AssemblyState& state) {
  const uint8_t ch = state.currentChar;
  StartToken(state, ch, false);
  ScanStartedToken(state, ch);
}

[[gnu::noinline]] void NextTokenAnywhere(AssemblyState& state) {
  do {
    // Blanks before a token are passed over here, as the blank token they make would be.
    if (IsBlank(state.currentChar)) SkipBlanks(state);
    if (state.countEditorLines) {
      ScanEditorTokenHere(state);
    } else {
      ScanBatchToken(state);
    }
  } while (state.token.kind == TokenKind::Blank);
}

[[gnu::noinline]] void NextOtherToken(AssemblyState& state, uint8_t ch) {
  ScanOtherToken(state, ch);
  if (state.token.kind == TokenKind::Blank) NextTokenAnywhere(state);
}

// The editor formats take the same short way, with the token's full column.
[[gnu::noinline]] void NextEditorToken(AssemblyState& state) {
  if (IsBlank(state.currentChar) && !SkipRunInBlock(state, kBlankRunEnd)) {
    NextTokenAnywhere(state);
    return;
  }
  const uint8_t ch = state.currentChar;
  StartToken(state, ch, true);
  if (StartsWord(state, ch)) {
    ScanIdentifier(state, 0);
  } else {
    NextOtherToken(state, ch);
  }
}

}  // namespace

void ScanToken(AssemblyState& state) {
  if (state.countEditorLines) [[unlikely]] {
    ScanEditorToken(state);
    return;
  }
  ScanBatchToken(state);
}

// The usual token, whose blanks end in the block, is found with no call but the one that
// scans it; any other goes the general way.
void NextToken(AssemblyState& state) {
  if (state.countEditorLines) {
    NextEditorToken(state);
    return;
  }
  if (IsBlank(state.currentChar) && !SkipRunInBlock(state, kBlankRunEnd)) {
    NextTokenAnywhere(state);
    return;
  }
  const uint8_t ch = state.currentChar;
  StartToken(state, ch, false);
  if (StartsWord(state, ch)) {
    ScanIdentifier(state, 0);
  } else {
    NextOtherToken(state, ch);
  }
}

uint8_t ReadEscapedChar(AssemblyState& state) {
  uint8_t ch = state.currentChar;
  if (ch != '\\') {
    NextChar(state);
    return ch;
  }
  NextChar(state);
  ch = state.currentChar;
  uint8_t result = 0;
  switch (ch) {
    case '\\': case '\'': case '"': result = ch; break;
    case 'o': case 'O': result = 0; break;
    case 't': case 'T': result = 9; break;
    case 'b': case 'B': result = 8; break;
    case 'r': case 'R': result = 13; break;
    case 'f': case 'F': result = 12; break;
    case 'n': case 'N': result = 10; break;
    case 'x': case 'X':
      NextChar(state);
      for (int i = 0; i < 2 && DigitValue(state.currentChar) != kNotADigit; ++i) {
        result = static_cast<uint8_t>(result * 16 + DigitValue(state.currentChar));
        NextChar(state);
      }
      return result;
    default:
      if (ch >= '0' && ch <= '7') {
        for (int i = 0; i < 3 && state.currentChar >= '0' && state.currentChar <= '7'; ++i) {
          result = static_cast<uint8_t>(result * 8 + (state.currentChar - '0'));
          NextChar(state);
        }
        return result;
      }
      QueueDiagnosticHere(state, 15);
      return 0;
  }
  NextChar(state);
  return result;
}
