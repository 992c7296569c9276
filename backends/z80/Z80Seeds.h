// The predefined-symbol rows of crossz80: the Z80 mnemonics, registers, pairs and
// conditions, the names of the undocumented instructions, then the generic directive and
// operator rows. Bound by kZ80Backend.
#pragma once
#include "core/lex/ReservedWords.h"
#include "core/lex/SymbolTable.h"

constexpr int kZ80SeedCount = 139;
extern const SeedEntry kZ80SeedTable[kZ80SeedCount];
extern const ReservedWordTable kZ80ReservedWords;
