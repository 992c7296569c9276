/*
 * Cuts lines of source text into pieces (names, quoted constants, numbers, comments, single other
 * characters) so that macro text can be split and replaced without touching what lies inside a
 * constant. NextPiece is the centre: comment removal, argument splitting and substitution walk a
 * line by jumping from one piece's end to the next, and each piece is at least one character long,
 * so the walks end. FindOperationWord needs only names and colons and scans by itself. Nothing is
 * kept between calls; the views returned point into the caller's text, which must outlive them.
 */
#include "core/directives/MacroText.h"

#include <algorithm>

#include "core/state/Token.h"

namespace {

constexpr uint8_t kTab = 9;

bool IsBlank(uint8_t ch) { return ch == ' ' || ch == kTab; }
char Upper(uint8_t ch) { return static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch); }
// Reads as 0 past the end, so callers may look one character ahead without checking the length
// first.
uint8_t At(std::string_view text, size_t at) {
  return at < text.size() ? static_cast<uint8_t>(text[at]) : 0;
}

// The radix a letter gives when an apostrophe follows it at the start of a word (H'1F), or 0.
int RadixOfLetter(uint8_t ch) {
  switch (Upper(ch)) {
    case 'B': return 2;
    case 'O': case 'Q': return 8;
    case 'D': return 10;
    case 'H': case 'X': return 16;
    default: return 0;
  }
}

// A character that is no hexadecimal digit gets 99, above every radix used here; with radix 8, '7'
// passes and '8' stops the run.
bool IsDigitOf(uint8_t ch, int radix) {
  int value = ch >= '0' && ch <= '9' ? ch - '0'
              : Upper(ch) >= 'A' && Upper(ch) <= 'F' ? Upper(ch) - 'A' + 10
                                                      : 99;
  return value < radix;
}

size_t SkipDigits(std::string_view text, size_t at, int radix) {
  while (at < text.size() && IsDigitOf(At(text, at), radix)) ++at;
  return at;
}

size_t SkipNameChars(std::string_view text, size_t at) {
  while (at < text.size() && IsNameChar(At(text, at))) ++at;
  return at;
}

// The end of the string or character constant that opens at `at`, read as the lexer reads it.
size_t SkipQuoted(std::string_view text, size_t at) {
  if (At(text, at) == '"') {
    // A backslash skips the character after it, so an escaped quote does not close the string. A
    // string left open runs to the end of the line.
    for (++at; at < text.size(); ++at) {
      if (text[at] == '\\') {
        ++at;
      } else if (text[at] == '"') {
        return at + 1;
      }
    }
    return text.size();
  }
  ++at;                                 // the apostrophe; then one character or an escape
  if (At(text, at) == '\\') ++at;
  if (at < text.size()) ++at;
  // The closing apostrophe is optional: 'A' ends after three characters, 'A followed by a blank
  // after two.
  if (At(text, at) == '\'') ++at;
  return std::min(at, text.size());
}

// One piece of a line that is not a name: its end from `at`, where no name starts.
enum class Piece { Name, Quoted, Number, Comment, Other };
struct PieceEnd {
  Piece piece;
  size_t end;
};

PieceEnd NextPiece(std::string_view text, size_t at) {
  const uint8_t ch = At(text, at);
  if (ch == ';') return {Piece::Comment, text.size()};
  if (ch == '"' || ch == '\'') return {Piece::Quoted, SkipQuoted(text, at)};
  // The name characters after a leading digit belong to the number, so the letters in 0FFH are
  // never taken for a name to replace.
  if (ch >= '0' && ch <= '9') return {Piece::Number, SkipNameChars(text, at)};
  if (ch == '$') return {Piece::Number, SkipDigits(text, at + 1, 16)};
  if (IsNameStart(ch)) {
    const int radix = RadixOfLetter(ch);
    // Tested before a plain name: in H'1F the digits start at offset 2 and the piece ends at 4.
    // Read as a name, the H could be replaced and the apostrophe would open a character constant.
    if (radix != 0 && At(text, at + 1) == '\'') {
      return {Piece::Number, SkipDigits(text, at + 2, radix)};
    }
    return {Piece::Name, SkipNameChars(text, at + 1)};
  }
  return {Piece::Other, at + 1};
}

std::string_view Trimmed(std::string_view text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsBlank(At(text, first))) ++first;
  while (last > first && IsBlank(At(text, last - 1))) --last;
  return text.substr(first, last - first);
}

}  // namespace


MacroName NameOf(std::string_view word) {
  MacroName name;
  // Characters past the eighth are dropped, so COUNTER12 and COUNTER1 give the same name.
  for (size_t i = 0; i < word.size() && i < 8; ++i) name.text[i] = Upper(At(word, i));
  return name;
}

bool SameName(const MacroName& a, const MacroName& b) {
  return std::string_view(a.text, 8) == std::string_view(b.text, 8);
}

std::string_view NameText(const MacroName& name) {
  std::string_view text(name.text, 8);
  // For an all-blank name find_last_not_of gives npos, and npos + 1 wraps to 0, which yields an
  // empty text.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

bool IsWholeName(std::string_view word) {
  return !word.empty() && IsNameStart(At(word, 0)) && SkipNameChars(word, 1) == word.size();
}

std::string_view WithoutComment(std::string_view line) {
  size_t at = 0;
  while (at < line.size()) {
    const PieceEnd next = NextPiece(line, at);
    if (next.piece == Piece::Comment) return line.substr(0, at);
    at = next.end;
  }
  return line;
}

std::vector<std::string_view> SplitArguments(std::string_view operands) {
  std::vector<std::string_view> arguments;
  const std::string_view text = WithoutComment(operands);
  // Blank operands give no argument at all, whereas "A," gives two, the second empty.
  if (Trimmed(text).empty()) return arguments;
  int depth = 0;
  size_t start = 0;
  size_t at = 0;
  while (at < text.size()) {
    // `at` stands at the start of a piece here, so a comma or parenthesis inside a constant is
    // never seen. In A,(B,C) the second comma comes at depth 1 and the result is A and (B,C).
    const uint8_t ch = At(text, at);
    if (ch == '(') {
      ++depth;
    } else if (ch == ')' && depth > 0) {
      --depth;
    } else if (ch == ',' && depth == 0) {
      arguments.push_back(Trimmed(text.substr(start, at - start)));
      start = at + 1;
    }
    at = NextPiece(text, at).end;
  }
  arguments.push_back(Trimmed(text.substr(start)));
  return arguments;
}

void SubstituteLine(std::string_view line, const std::vector<MacroName>& names,
                    const std::vector<std::string_view>& values, std::string& out) {
  size_t at = 0;
  while (at < line.size()) {
    const PieceEnd next = NextPiece(line, at);
    const std::string_view piece = line.substr(at, next.end - at);
    bool replaced = false;
    if (next.piece == Piece::Name) {
      const MacroName name = NameOf(piece);
      // The first matching name wins, and a name without a value at its index stays as written.
      // The value is appended without being scanned again, so names inside an argument are not
      // replaced in turn.
      for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
        if (SameName(name, names[i])) {
          out += values[i];
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += piece;
    at = next.end;
  }
}

LineWords FindOperationWord(std::string_view line) {
  LineWords words;
  size_t at = 0;
  for (;;) {
    while (IsBlank(At(line, at))) ++at;
    if (!IsNameStart(At(line, at))) break;
    const size_t end = SkipNameChars(line, at + 1);
    // The colon must follow the name directly: in "L1: L2: NOP" the loop passes two labels and
    // returns NOP, while in "L1 :" L1 itself is the operation word.
    if (At(line, end) != ':') {
      words.operationStart = at;
      words.operationEnd = end;
      return words;
    }
    at = end + 1;
  }
  words.operationStart = words.operationEnd = at;
  return words;
}

MacroName LocalName(uint32_t counter) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  MacroName name;
  name.text[0] = name.text[1] = '.';
  // Filled from the last digit backwards: counter 37 gives ..000011. Six digits hold 36^6 =
  // 2,176,782,336 different names, after which they repeat.
  for (int i = 7; i >= 2; --i) {
    name.text[i] = kDigits[counter % 36];
    counter /= 36;
  }
  return name;
}
