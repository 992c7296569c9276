#include "core/channels/TextSource.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kSavedBytes = kBlockSize + kSourceTail;

TextFrame& TopFrame(AssemblyState& state) {
  return state.macros.frames[static_cast<size_t>(state.macros.frameCount - 1)];
}

std::string& TextOf(AssemblyState& state, const TextFrame& frame) {
  return state.macros.expansions[static_cast<size_t>(frame.expansion)].text;
}

// The next piece of the frame's text in the block, its first character the next one read.
void LoadNextPiece(AssemblyState& state, TextFrame& frame) {
  const std::string& text = TextOf(state, frame);
  const size_t length = std::min(text.size() - frame.next, static_cast<size_t>(kBlockSize));
  std::memcpy(state.sourceBuffer, text.data() + frame.next, length);
  // The lexer reads a word eight bytes at a time up to a zero, as after a file's block.
  std::memset(state.sourceBuffer + length, 0, kSourceTail);
  frame.chunkStart = frame.next;
  frame.next += length;
  state.sourcePos = 0;
  state.sourceEnd = static_cast<int32_t>(length) - 1;
}

// The block of an expansion that has ended: the end character, read again at every step.
void LoadTextEnd(AssemblyState& state, TextFrame& frame) {
  frame.ended = true;
  state.sourceBuffer[0] = kEndOfFileChar;
  state.sourceBuffer[1] = 0;
  state.sourcePos = 0;
  state.sourceEnd = 0;
}

// The frame's text ends before its character at `at` of the reader's block of it.
void CutText(AssemblyState& state, TextFrame& frame, int32_t at) {
  if (frame.ended) return;
  std::string& text = TextOf(state, frame);
  text.resize(std::min(text.size(), frame.chunkStart + static_cast<size_t>(at)));
  frame.next = text.size();
  frame.ended = true;
}

}  // namespace

void PushTextSource(AssemblyState& state, int32_t expansion) {
  MacroState& macros = state.macros;
  if (macros.frames.size() <= static_cast<size_t>(macros.frameCount)) macros.frames.emplace_back();
  TextFrame& frame = macros.frames[static_cast<size_t>(macros.frameCount)];
  if (!frame.savedBlock) frame.savedBlock = std::make_unique<uint8_t[]>(kSavedBytes);
  std::memcpy(frame.savedBlock.get(), state.sourceBuffer, kSavedBytes);
  frame.savedPos = state.sourcePos;
  frame.savedEnd = state.sourceEnd;
  frame.savedChar = state.currentChar;
  frame.expansion = expansion;
  frame.next = 0;
  frame.line = -1;
  frame.ended = false;
  ++macros.frameCount;
  state.readerExpansion = expansion;
  if (TextOf(state, frame).empty()) {
    LoadTextEnd(state, frame);
  } else {
    LoadNextPiece(state, frame);
  }
  state.currentChar = state.sourceBuffer[state.sourcePos++];
}

void FillFromTextSource(AssemblyState& state) {
  TextFrame& frame = TopFrame(state);
  if (!frame.ended && frame.next < TextOf(state, frame).size()) {
    LoadNextPiece(state, frame);
  } else {
    LoadTextEnd(state, frame);
  }
}

void PopTextSource(AssemblyState& state) {
  MacroState& macros = state.macros;
  const TextFrame& frame = TopFrame(state);
  std::memcpy(state.sourceBuffer, frame.savedBlock.get(), kSavedBytes);
  state.sourcePos = frame.savedPos - 1;
  state.sourceEnd = frame.savedEnd;
  state.sourceBuffer[state.sourcePos] = frame.savedChar;
  --macros.frameCount;
  state.readerExpansion = macros.frameCount > 0 ? TopFrame(state).expansion : -1;
  if (macros.frameCount > 0 && TopFrame(state).ended) LoadTextEnd(state, TopFrame(state));
  state.currentChar = state.sourceBuffer[state.sourcePos++];
}

void EndTextSourceHere(AssemblyState& state) {
  if (state.macros.frameCount == 0) return;
  TextFrame& frame = TopFrame(state);
  CutText(state, frame, state.sourcePos - 1);
  LoadTextEnd(state, frame);
  state.currentChar = state.sourceBuffer[state.sourcePos++];
}

void EndTextSourcesHere(AssemblyState& state) {
  MacroState& macros = state.macros;
  // Each frame's place in the one below is the position its push kept.
  for (int32_t below = macros.frameCount - 2; below >= 0; --below) {
    const TextFrame& above = macros.frames[static_cast<size_t>(below + 1)];
    CutText(state, macros.frames[static_cast<size_t>(below)], above.savedPos - 1);
  }
  EndTextSourceHere(state);
}
