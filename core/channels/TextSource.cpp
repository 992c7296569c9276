#include "core/channels/TextSource.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kSavedBytes = kBlockSize + kSourceTail;

TextFrame& TopFrame(AssemblyState& state) {
  return state.macros.frames[static_cast<size_t>(state.macros.frameCount - 1)];
}

// The next piece of the top frame's text in the block, its first character current.
void LoadNextPiece(AssemblyState& state, TextFrame& frame) {
  const std::string& text = state.macros.expansions[static_cast<size_t>(frame.expansion)].text;
  const size_t length = std::min(text.size() - frame.next, static_cast<size_t>(kBlockSize));
  std::memcpy(state.sourceBuffer, text.data() + frame.next, length);
  // The lexer reads a word eight bytes at a time up to a zero, as after a file's block.
  std::memset(state.sourceBuffer + length, 0, kSourceTail);
  frame.chunkStart = frame.next;
  frame.next += length;
  state.sourcePos = 0;
  state.sourceEnd = static_cast<int32_t>(length) - 1;
}

// The reader as it stood below the top frame, with the character then current read again by
// the next step.
void PopFrame(AssemblyState& state) {
  TextFrame& frame = TopFrame(state);
  std::memcpy(state.sourceBuffer, frame.savedBlock.get(), kSavedBytes);
  state.sourcePos = frame.savedPos - 1;
  state.sourceEnd = frame.savedEnd;
  state.sourceBuffer[state.sourcePos] = frame.savedChar;
  --state.macros.frameCount;
  state.readerExpansion =
      state.macros.frameCount > 0 ? TopFrame(state).expansion : -1;
}

// The top frame's text ends at the current character, which is dropped with the rest; the
// reader's character below it becomes current again.
void CutTopFrame(AssemblyState& state) {
  TextFrame& frame = TopFrame(state);
  std::string& text = state.macros.expansions[static_cast<size_t>(frame.expansion)].text;
  text.resize(std::min(text.size(), frame.chunkStart + static_cast<size_t>(state.sourcePos - 1)));
  PopFrame(state);
  state.currentChar = state.sourceBuffer[state.sourcePos++];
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
  ++macros.frameCount;
  state.readerExpansion = expansion;
  LoadNextPiece(state, frame);
  state.currentChar = state.sourceBuffer[state.sourcePos++];
}

void FillFromTextSource(AssemblyState& state) {
  TextFrame& frame = TopFrame(state);
  const std::string& text = state.macros.expansions[static_cast<size_t>(frame.expansion)].text;
  if (frame.next < text.size()) {
    LoadNextPiece(state, frame);
    return;
  }
  const auto done = static_cast<size_t>(frame.expansion);
  PopFrame(state);
  // Read to its end in pass one, and pass two will not read it again: its memory goes back.
  if (state.inPassOne && !PassTwoReadsSource(state)) {
    std::string().swap(state.macros.expansions[done].text);
  }
}

void EndTextSourceHere(AssemblyState& state) {
  if (state.macros.frameCount > 0) CutTopFrame(state);
}

void AbandonTextSources(AssemblyState& state) {
  while (state.macros.frameCount > 0) CutTopFrame(state);
}
