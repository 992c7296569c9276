// The source reader: delivers the source one character at a time from 8192-byte blocks, and
// code 26 for ever after the end. Used by the lexer, the listing and the .COMMAND directive.
#pragma once
#include "core/state/AssemblyState.h"

constexpr uint8_t kEndOfFileChar = 26;
constexpr uint8_t kLineFeed = 10, kFormFeed = 12, kCarriageReturn = 13;

// A source line ends at any one of these; the lexer and the listing take the same run of them.
constexpr bool IsLineEnd(uint8_t ch) {
  return ch == kCarriageReturn || ch == kLineFeed || ch == kFormFeed;
}

void FillSourceBlock(AssemblyState& state);   // the block-boundary step of NextChar

inline void NextChar(AssemblyState& state) {
  if (state.sourcePos > state.sourceEnd) FillSourceBlock(state);
  state.currentChar = state.sourceBuffer[state.sourcePos++];
  if (state.inPassOne) ++state.column;
}

void ResetSourceReader(AssemblyState& state);  // both passes' reset; reads the first character
void RewindSource(AssemblyState& state);       // pass two: reopen the source at its start
