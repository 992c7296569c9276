// The lexer: turns the characters of the source reader into the one current Token,
// converting constants and resolving identifiers through the symbol table.
// Called by pass one, the directives, the expression parser and the back-ends.
#pragma once
#include <cstdint>
#include "core/state/Token.h"

struct AssemblyState;

void ScanToken(AssemblyState& state);
void NextToken(AssemblyState& state);   // ScanToken until the kind is not Blank
uint8_t ReadEscapedChar(AssemblyState& state);
