// The symbol table: one record per name in 38 x 38 buckets of sorted lists, seeded from the
// back-end's predefined rows, and the definition of a line's labels.
// Used by the lexer, pass one, the directives, the expressions and the listings.
#pragma once
#include <cstdint>
#include "core/state/SymbolRecord.h"

struct AssemblyState;

uint8_t HashClass(uint8_t ch);
SymbolRecord* LookupSymbol(AssemblyState& state, const char name[8]);
void SeedSymbols(AssemblyState& state);
// Takes the current token as one more label of the line (at most 32, then diagnostic 8).
void CollectLabel(AssemblyState& state);
void DefineLabels(AssemblyState& state, bool valueKnown, bool redefinable);
