/*
 * Converts between byte offsets in UTF-8 text and zero-based positions, scanning from the start of
 * the text on each call and keeping no state. Both directions step through SequenceLength, so they
 * agree on what a character costs. PositionInLine finds its line by line feeds alone, then lets
 * PositionOfOffset number it.
 */
#include "lsp/TextPositions.h"

namespace {

// The length of the UTF-8 sequence that starts with `lead`, 1 for a byte that starts none.
int SequenceLength(std::string_view text, size_t at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
  // A sequence cut off by the end of the text counts byte by byte, so a caller's step never passes
  // that end.
  if (at + static_cast<size_t>(length) > text.size()) return 1;
  for (int i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + static_cast<size_t>(i)]) >> 6) != 2) return 1;
  }
  return length;
}

size_t LineStart(std::string_view text, int64_t line) {
  size_t at = 0;
  for (int64_t seen = 0; seen < line; ++seen) {
    while (at < text.size() && text[at] != '\n' && text[at] != '\r') ++at;
    if (at >= text.size()) return text.size();
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    ++at;
  }
  return at;
}

int64_t UnitsBetween(std::string_view text, size_t from, size_t to) {
  int64_t units = 0;
  while (from < to) {
    const int length = SequenceLength(text, from);
    units += length == 4 ? 2 : 1;
    from += static_cast<size_t>(length);
  }
  return units;
}

}  // namespace

int64_t OffsetOfPosition(std::string_view text, TextPosition position) {
  if (position.line < 0) return 0;
  size_t at = LineStart(text, position.line);
  int64_t units = 0;
  // A character inside a surrogate pair moves past it: with a four-byte sequence opening the line,
  // character 1 gives the line start plus 4.
  while (at < text.size() && text[at] != '\n' && text[at] != '\r' && units < position.character) {
    const int length = SequenceLength(text, at);
    units += length == 4 ? 2 : 1;
    at += static_cast<size_t>(length);
  }
  return static_cast<int64_t>(at);
}

TextPosition PositionOfOffset(std::string_view text, int64_t offset) {
  if (offset < 0) offset = 0;
  const size_t end = offset > static_cast<int64_t>(text.size()) ? text.size() : static_cast<size_t>(offset);
  TextPosition position;
  size_t lineStart = 0;
  for (size_t at = 0; at < end; ++at) {
    const char ch = text[at];
    if (ch == '\n' || (ch == '\r' && (at + 1 >= text.size() || text[at + 1] != '\n'))) {
      ++position.line;
      lineStart = at + 1;
    }
  }
  position.character = UnitsBetween(text, lineStart, end);
  return position;
}

TextPosition PositionInLine(std::string_view text, int64_t line, int64_t bytes) {
  size_t at = 0;
  for (int64_t seen = 1; seen < line && at < text.size(); ++seen) {
    const size_t feed = text.find('\n', at);
    if (feed == std::string_view::npos) {
      at = text.size();
      break;
    }
    at = feed + 1;
  }
  size_t end = at;
  while (end < text.size() && static_cast<int64_t>(end - at) < bytes && text[end] != '\n' && text[end] != '\r') ++end;
  TextPosition position = PositionOfOffset(text, static_cast<int64_t>(at));
  position.character += UnitsBetween(text, at, end);
  return position;
}
