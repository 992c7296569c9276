// The text work of macros, on plain strings: a use's operands split into arguments, the whole
// names of a body line replaced by their arguments, the words that open a line, and the names
// given to a body's local names. Used by the macro directives; pure functions.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "core/state/MacroState.h"

// The name as the symbol table holds it: its first 8 characters, upper-cased, blank-padded.
MacroName NameOf(std::string_view word);
bool SameName(const MacroName& a, const MacroName& b);
std::string_view NameText(const MacroName& name);   // without the padding
// The word is one name and nothing else.
bool IsWholeName(std::string_view word);

// The operands of a use, up to a comment, cut at every comma outside parentheses, strings and
// character constants; each argument without the blanks around it. No operands give none.
std::vector<std::string_view> SplitArguments(std::string_view operands);
// The text up to a comment that stands outside strings and character constants.
std::string_view WithoutComment(std::string_view line);

// Appends `line` to `out` with every whole name that equals names[i] replaced by values[i];
// strings, character constants, numbers and the comment are copied as they stand.
void SubstituteLine(std::string_view line, const std::vector<MacroName>& names,
                    const std::vector<std::string_view>& values, std::string& out);

// Where a line's operation word stands, after its labels (names with a colon); empty when the
// line has none.
struct LineWords {
  size_t operationStart = 0;
  size_t operationEnd = 0;
};
LineWords FindOperationWord(std::string_view line);

// The n-th name made for a local name: two dots, which the manual keeps for these names, and
// n in six base-36 digits.
MacroName LocalName(uint32_t counter);
