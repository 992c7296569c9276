// Positions as the protocol counts them: zero-based lines ended by "\n", "\r\n" or "\r", and
// characters in UTF-16 code units (a byte that is not UTF-8 counts as one), converted to and
// from the byte offsets the language service answers in. Used by the server's handlers.
#pragma once
#include <cstdint>
#include <string_view>

struct TextPosition {
  int64_t line = 0;
  int64_t character = 0;
};

// A position past a line's end means its end; a line past the text's end, the text's end.
int64_t OffsetOfPosition(std::string_view text, TextPosition position);
TextPosition PositionOfOffset(std::string_view text, int64_t offset);
// The position `bytes` bytes into the editor line `line` (from 1) as the assembler numbers its
// lines, by line feeds.
TextPosition PositionInLine(std::string_view text, int64_t line, int64_t bytes);
