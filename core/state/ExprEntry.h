// One entry of a deferred expression in postfix form and the size of an expression-list
// block: the data the run state holds for the expression list.
#pragma once
#include <cstdint>

struct ExprEntry {
  uint8_t kind;
  uint8_t value[2];                // little-endian
  uint8_t symbol[4];               // pool index of the symbol record, little-endian
  uint8_t column;
};
static_assert(sizeof(ExprEntry) == 8, "an expression entry is 8 bytes");

constexpr int kExprBlockEntries = 1024;
