// The one current token of the lexer and the generic token kinds: the data that pass one,
// the directives, the expression parser and the back-ends read. Filled by the lexer.
#pragma once
#include <cstdint>
#include <string_view>

struct SymbolRecord;

// Generic token kinds; 0 to 18 are the directives (numbered by the back-end), 67 and above
// belong to the processor back-end.
namespace TokenKind {
enum : uint8_t {
  UserSymbol = 19, At = 20, Hash = 21, LabelColon = 22, Mod = 23, Assign = 26, ExprStart = 27,
  Add = 28, Plus = 29, Subtract = 30, Minus = 31, And = 32, OrNot = 33, Or = 34, Xor = 35,
  Star = 36, Slash = 37, Shl = 38, Shr = 39, Not = 40, RParen = 41, LParen = 42,
  EndOfLine = 43, EndOfFile = 44, Number = 45, BlockEnd = 46, String = 50, LBracket = 52,
  RBracket = 53, Greater = 54, Less = 55, Equals = 59, Comma = 61, Blank = 65, NewSymbol = 66,
  FirstCpuKind = 67,
  // The comparisons beyond the three single characters: <> and !=, <=, >=.
  NotEqual = 56, LessEqual = 57, GreaterEqual = 58,
  // The directives added after the original nineteen share one kind, the same in both
  // programs; the seeded record's value names the ExtendedDirective.
  ExtendedDirective = 47,
  // A name defined by .MACRO; its record's value is the definition's number.
  MacroName = 48,
};
}

// The directives of one kind, by the value of their seeded record.
enum class ExtendedDirective : uint8_t {
  None, Include, Incbin, If, Elseif, Else, Endif, Ifdef, Ifndef, Macro, Endm, Local, Exitm,
  Assert, Error, Rept, Irp, Endr,
  Count,
};

constexpr int kNameLength = 8;

// The characters of a name: a letter, '.' or '_' first, then digits too.
constexpr bool IsNameStart(uint8_t ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '.' || ch == '_';
}
constexpr bool IsNameChar(uint8_t ch) { return IsNameStart(ch) || (ch >= '0' && ch <= '9'); }
constexpr int kMaxTextLength = 255;
constexpr int kMaxStringLength = 254;

struct Token {
  char name[kNameLength] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  uint8_t nameLength = 0;          // 0 (empty, set by the operator characters) or 8
  uint8_t kind = TokenKind::Blank;
  uint16_t value = 0;
  SymbolRecord* symbol = nullptr;
  uint8_t column = 0;
  uint32_t wideColumn = 0;         // the column without the 8-bit wrap (editor formats only)
  uint16_t textLength = 0;
  char text[kMaxTextLength] = {};
};

inline std::string_view TokenName(const Token& token) { return {token.name, token.nameLength}; }
inline std::string_view TokenText(const Token& token) { return {token.text, token.textLength}; }
