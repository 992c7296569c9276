#include "core/channels/ExpressionList.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/channels/Diagnostics.h"
#include "core/channels/SourceReader.h"
#include "core/state/AssemblyState.h"
#include "platform/Console.h"

namespace {

constexpr uint32_t kNoSymbol = 0xFFFFFFFF;
// A block keeps its last slot for the BlockEnd that closes it.
constexpr int kBlockDataEntries = kExprBlockEntries - 1;
// Set in the column of an ExprStart once its expression has been reported as too long, so
// that the report is made once per expression. Nothing else reads that column.
constexpr uint8_t kOverlongMark = 1;

// The fields are little-endian bytes; on a little-endian host they are copied as they stand.
constexpr bool kLittleEndianHost = std::endian::native == std::endian::little;

uint16_t EntryValue(const ExprEntry& entry) {
  if constexpr (kLittleEndianHost) {
    uint16_t value;
    std::memcpy(&value, entry.value, sizeof value);
    return value;
  }
  return static_cast<uint16_t>(entry.value[0] | (entry.value[1] << 8));
}

void SetEntryValue(ExprEntry& entry, uint16_t value) {
  if constexpr (kLittleEndianHost) {
    std::memcpy(entry.value, &value, sizeof value);
    return;
  }
  entry.value[0] = static_cast<uint8_t>(value & 0xFF);
  entry.value[1] = static_cast<uint8_t>(value >> 8);
}

uint32_t EntrySymbol(const ExprEntry& entry) {
  if constexpr (kLittleEndianHost) {
    uint32_t index;
    std::memcpy(&index, entry.symbol, sizeof index);
    return index;
  }
  return static_cast<uint32_t>(entry.symbol[0]) | (static_cast<uint32_t>(entry.symbol[1]) << 8) |
         (static_cast<uint32_t>(entry.symbol[2]) << 16) |
         (static_cast<uint32_t>(entry.symbol[3]) << 24);
}

void StoreEntry(ExprEntry& entry, uint8_t kind, uint16_t value, const SymbolRecord* symbol,
                uint8_t column) {
  uint32_t index = symbol != nullptr ? symbol->poolIndex : kNoSymbol;
  entry.kind = kind;
  SetEntryValue(entry, value);
  if constexpr (kLittleEndianHost) {
    std::memcpy(entry.symbol, &index, sizeof index);
  } else {
    for (int i = 0; i < 4; ++i) entry.symbol[i] = static_cast<uint8_t>(index >> (8 * i));
  }
  entry.column = column;
}

// The first place of the block now being filled (pass one) or read (pass two).
uint32_t BlockPlace(const AssemblyState& state) {
  return static_cast<uint32_t>(state.exprBlockNumber) * kExprBlockEntries;
}

// Pass one: keeps the full column of the entry just stored in `slot` when it lies past 255.
// Kept columns at that place or beyond belong to entries the list has dropped since, whose
// slots are being filled again; they go first. Only the editor formats ask, so the console
// run keeps no list and pays one test per entry. `wide` is the full column where the caller
// knows it (a token's), else 0 for the one that WideColumn finds from the reader.
[[gnu::noinline]] void KeepWideColumnOf(AssemblyState& state, int slot, uint8_t column,
                                        uint32_t wide) {
  std::vector<WideEntryColumn>& kept = state.wideEntryColumns;
  const uint32_t place = BlockPlace(state) + static_cast<uint32_t>(slot);
  while (!kept.empty() && kept.back().place >= place) kept.pop_back();
  if (wide == 0) wide = WideColumn(state, column);
  if (wide != column) kept.push_back({place, wide});
}

[[gnu::always_inline]] inline void KeepWideColumn(AssemblyState& state, int slot, uint8_t column, uint32_t wide = 0) {
  if (!state.countEditorLines) [[likely]] return;
  // The usual entry, on a line shorter than 256 columns with nothing kept, keeps nothing.
  if (wide == 0) wide = WideColumn(state, column);
  if (wide != column || !state.wideEntryColumns.empty()) KeepWideColumnOf(state, slot, column, wide);
}

// Pass two: the full column of the entry in `slot` of the block being read.
uint32_t WideColumnOfEntry(const AssemblyState& state, int slot, uint8_t column) {
  const std::vector<WideEntryColumn>& wide = state.wideEntryColumns;
  if (wide.empty()) return column;
  const uint32_t place = BlockPlace(state) + static_cast<uint32_t>(slot);
  auto found = std::lower_bound(wide.begin(), wide.end(), place,
                                [](const WideEntryColumn& e, uint32_t p) { return e.place < p; });
  return found != wide.end() && found->place == place ? found->column : column;
}

void WriteExprBlock(AssemblyState& state) {
  ++state.exprBlockNumber;
  // A block that does not fit ends the run: pass two could not evaluate the list.
  WriteFileBlock(state.exprFile, state.exprBuffer, sizeof state.exprBuffer);
}

void StartSpill(AssemblyState& state) {
  if (state.exprSpilled) return;
  state.exprExhausted = false;
  // Marked spilled only once the file exists, so that a failed creation removes nothing.
  if (!CreateSpillFile(state.exprFile, state.options->outputDirectory, kExprSpillLabel)) FailIo("create", kExprSpillLabel);
  state.exprSpilled = true;
}

// The newest expression moves to the start of a fresh block; the block before it is written.
void SpillExprBlock(AssemblyState& state) {
  StartSpill(state);
  const uint32_t movedFrom = BlockPlace(state) + state.exprIndex;
  state.exprBuffer[state.exprIndex].kind = TokenKind::BlockEnd;
  WriteExprBlock(state);
  int moved = state.exprCount - state.exprIndex;
  if (moved > 0) {
    std::memmove(&state.exprBuffer[0], &state.exprBuffer[state.exprIndex],
                 static_cast<size_t>(moved) * sizeof(ExprEntry));
    state.exprBuffer[0].kind = TokenKind::ExprStart;
    SetEntryValue(state.exprBuffer[0],
                  static_cast<uint16_t>(EntryValue(state.exprBuffer[0]) - state.exprIndex));
  }
  state.exprCount = static_cast<uint16_t>(moved);
  state.exprIndex = 0;
  for (auto kept = state.wideEntryColumns.rbegin();
       kept != state.wideEntryColumns.rend() && kept->place >= movedFrom; ++kept) {
    kept->place = BlockPlace(state) + (kept->place - movedFrom);
  }
}

// MakeRoom's step for a full block.
[[gnu::noinline]] bool MakeRoomInFullBlock(AssemblyState& state, uint8_t kind, uint8_t column) {
  if (state.exprIndex > 0) {
    SpillExprBlock(state);
    return true;
  }
  if (kind == TokenKind::ExprStart) {
    // The block holds one complete expression; it is closed behind it.
    StartSpill(state);
    state.exprBuffer[state.exprCount].kind = TokenKind::BlockEnd;
    WriteExprBlock(state);
    state.exprCount = 0;
    return true;
  }
  ExprEntry& start = state.exprBuffer[0];
  if (start.column != kOverlongMark) {
    start.column = kOverlongMark;
    QueueDiagnostic(state, 3, column);
  }
  return false;
}

// Makes room for one more entry. False when the entry cannot be kept: the newest expression
// already fills a whole block by itself, so moving it would gain nothing.
bool MakeRoom(AssemblyState& state, uint8_t kind, uint8_t column) {
  if (state.exprCount < kBlockDataEntries) [[likely]] return true;
  return MakeRoomInFullBlock(state, kind, column);
}

void LoseSync(AssemblyState& state) {
  QueueDiagnostic(state, 21, 0);
  state.exprSyncLost = true;
  state.exprExhausted = true;
}

// Pass two: brings the next block of the spill file in. False when the list has run out.
bool LoadNextExprBlock(AssemblyState& state) {
  // A list that never left memory is checked first: it is always exhausted, and its loss of
  // step is also shown on the console.
  if (!state.exprSpilled) {
    ConsoleLine("expression intermediate file loss of sync--asm failure");
    state.exprIndex = 0;
    LoseSync(state);
    return false;
  }
  if (state.exprExhausted) {
    LoseSync(state);
    return false;
  }
  long read = ReadBlock(state.exprFile, state.exprBuffer, sizeof state.exprBuffer);
  if (read < 0) FailIo("read", kExprSpillLabel);
  state.exprIndex = 0;
  ++state.exprBlockNumber;
  if (read < static_cast<long>(sizeof state.exprBuffer)) {
    // A request beyond the last block is out of step with the record stream; answering it
    // from what the buffer still holds would hand out another expression's value.
    LoseSync(state);
    return false;
  }
  return true;
}

// A push onto a full stack replaces the top value; false tells the caller so.
bool Push(uint16_t stack[], int& depth, uint16_t value) {
  bool fits = depth < kExprStackSlots;
  if (fits) ++depth;
  stack[depth] = value;
  return fits;
}

bool IsUnary(uint8_t kind) {
  return kind == TokenKind::Plus || kind == TokenKind::Minus || kind == TokenKind::Not;
}

// The binary operators' kinds, all below 64, as bits of one word.
constexpr uint64_t kBinaryKinds = [] {
  uint64_t bits = 0;
  for (uint8_t kind : {TokenKind::Star, TokenKind::Slash, TokenKind::Mod, TokenKind::Shl,
                       TokenKind::Shr, TokenKind::OrNot, TokenKind::And, TokenKind::Or,
                       TokenKind::Xor, TokenKind::Add, TokenKind::Subtract, TokenKind::Equals,
                       TokenKind::NotEqual, TokenKind::Less, TokenKind::LessEqual,
                       TokenKind::Greater, TokenKind::GreaterEqual}) {
    bits |= uint64_t{1} << kind;
  }
  return bits;
}();

bool IsBinary(uint8_t kind) { return kind < 64 && ((kBinaryKinds >> kind) & 1) != 0; }

constexpr uint16_t Truth(bool holds) { return holds ? 0xFFFF : 0; }

// Comparisons read both words unsigned; true is all ones, so NOT and AND combine them.
[[gnu::noinline]] uint16_t Compare(uint8_t kind, uint16_t left, uint16_t right) {
  switch (kind) {
    case TokenKind::Equals: return Truth(left == right);
    case TokenKind::NotEqual: return Truth(left != right);
    case TokenKind::Less: return Truth(left < right);
    case TokenKind::LessEqual: return Truth(left <= right);
    case TokenKind::Greater: return Truth(left > right);
    default: return Truth(left >= right);
  }
}

}  // namespace

void ResetExprList(AssemblyState& state) {
  state.exprCount = 0;
  state.exprIndex = 0;
  state.exprSpilled = false;
  state.exprExhausted = true;
  state.exprSyncLost = false;
  state.exprBlockNumber = 0;
  state.wideEntryColumns.clear();
}

void AppendEntry(AssemblyState& state, const Token& token) {
  AppendFields(state, token.kind, token.value, token.symbol, token.column, token.wideColumn);
}

void AppendFields(AssemblyState& state, uint8_t kind, uint16_t value, const SymbolRecord* symbol,
                  uint8_t column, uint32_t wideColumn) {
  if (!MakeRoom(state, kind, column)) return;
  StoreEntry(state.exprBuffer[state.exprCount], kind, value, symbol, column);
  KeepWideColumn(state, state.exprCount, column, wideColumn);
  ++state.exprCount;
}

void AppendAssignment(AssemblyState& state, const Token& labelToken) {
  // Only an expression that is still the newest one in the list can take assignments.
  if (state.exprIndex >= state.exprCount) return;
  if (!MakeRoom(state, TokenKind::Assign, labelToken.column)) return;
  StoreEntry(state.exprBuffer[state.exprCount], TokenKind::Assign, 0, labelToken.symbol,
             labelToken.column);
  KeepWideColumn(state, state.exprCount, labelToken.column, labelToken.wideColumn);
  ++state.exprCount;
  ExprEntry& start = state.exprBuffer[state.exprIndex];
  SetEntryValue(start, static_cast<uint16_t>(EntryValue(start) + 1));
}

void DropLastExpression(AssemblyState& state) {
  if (state.exprIndex < state.exprCount) state.exprCount = state.exprIndex;
}

void FinishExprList(AssemblyState& state) {
  state.exprIndex = state.exprCount;
  state.exprBuffer[state.exprCount].kind = TokenKind::BlockEnd;
  if (state.exprSpilled) {
    WriteExprBlock(state);
    state.exprBlockNumber = -1;  // the first block read is block 0
    state.exprIndex = 0;
    state.exprBuffer[0].kind = TokenKind::BlockEnd;
    if (!RewindFile(state.exprFile)) FailIo("rewind", kExprSpillLabel);
  } else {
    state.exprBlockNumber = 0;
    state.exprIndex = 0;
  }
}

int16_t EvaluateNext(AssemblyState& state) {
  // Only the result's slot needs a start value: every other slot is pushed before it is read.
  uint16_t stack[kExprStackSlots + 1];
  stack[1] = 0;
  int depth = 0;
  if (state.exprSyncLost) return 0;
  // An empty final block sends the reader straight on to the next one.
  while (state.exprBuffer[state.exprIndex].kind == TokenKind::BlockEnd) {
    if (!LoadNextExprBlock(state)) return 0;
  }
  const ExprEntry& start = state.exprBuffer[state.exprIndex];
  uint16_t last = EntryValue(start);
  if (start.kind != TokenKind::ExprStart || last < state.exprIndex ||
      last >= kExprBlockEntries) {
    LoseSync(state);
    return 0;
  }
  bool overflowed = false;
  for (int p = state.exprIndex + 1; p <= last; ++p) {
    const ExprEntry& entry = state.exprBuffer[p];
    uint8_t kind = entry.kind;
    if (kind == TokenKind::Number || kind == TokenKind::UserSymbol) {
      uint16_t operand = 0;
      if (kind == TokenKind::Number) {
        operand = EntryValue(entry);
      } else if (SymbolRecord* symbol = SymbolAtIndex(state, EntrySymbol(entry));
                 symbol != nullptr && symbol->valueKnown) {
        operand = symbol->value;
      } else {
        QueueDiagnosticWide(state, 40, entry.column, WideColumnOfEntry(state, p, entry.column));
      }
      // The first operand that finds the stack full is reported, at its column.
      if (!Push(stack, depth, operand) && !overflowed) {
        overflowed = true;
        QueueDiagnosticWide(state, 3, entry.column, WideColumnOfEntry(state, p, entry.column));
      }
    } else if (IsUnary(kind)) {
      if (depth >= 1) stack[depth] = ApplyUnary(kind, stack[depth]);
    } else if (IsBinary(kind)) {
      if (depth >= 2) {
        --depth;
        stack[depth] = ApplyBinary(state, kind, stack[depth], stack[depth + 1], entry.column,
                                   WideColumnOfEntry(state, p, entry.column));
      }
    } else if (kind == TokenKind::Assign) {
      SymbolRecord* symbol = SymbolAtIndex(state, EntrySymbol(entry));
      if (symbol != nullptr) {
        symbol->value = stack[1];
        symbol->valueKnown = true;
      }
    } else {
      QueueDiagnosticWide(state, 25, entry.column, WideColumnOfEntry(state, p, entry.column));
    }
  }
  if (!state.inPassOne) state.exprIndex = static_cast<uint16_t>(last + 1);
  return static_cast<int16_t>(stack[1]);
}

void DeleteExprFile(AssemblyState& state) {
  if (!state.exprSpilled) return;
  // Closing the spill file is its removal.
  if (IsOpen(state.exprFile) && !CloseFile(state.exprFile)) FailIo("close", kExprSpillLabel);
  state.exprSpilled = false;
}

uint16_t ApplyBinary(AssemblyState& state, uint8_t kind, uint16_t left, uint16_t right,
                     uint8_t column, uint32_t wideColumn) {
  switch (kind) {
    case TokenKind::Star:
      return static_cast<uint16_t>(static_cast<uint32_t>(left) * right);
    case TokenKind::Slash:
    case TokenKind::Mod: {
      int32_t dividend = static_cast<int16_t>(left);
      int32_t divisor = static_cast<int16_t>(right);
      if (divisor == 0) {
        QueueDiagnosticWide(state, 13, column, wideColumn);
        divisor = 1;
      }
      // Worked in 32 bits, so the most negative word over -1 wraps back to itself with
      // remainder 0 instead of overflowing.
      int32_t result = kind == TokenKind::Slash ? dividend / divisor : dividend % divisor;
      return static_cast<uint16_t>(result);
    }
    case TokenKind::Shl:
    case TokenKind::Shr: {
      unsigned count = right & 0xFF;
      if (count >= 16) return 0;
      return static_cast<uint16_t>(kind == TokenKind::Shl ? left << count : left >> count);
    }
    case TokenKind::OrNot:
      return static_cast<uint16_t>(left | static_cast<uint16_t>(~right));
    case TokenKind::And:
      return left & right;
    case TokenKind::Or:
      return left | right;
    case TokenKind::Xor:
      return left ^ right;
    case TokenKind::Add:
      return static_cast<uint16_t>(left + right);
    case TokenKind::Subtract:
      return static_cast<uint16_t>(left - right);
    case TokenKind::Equals: case TokenKind::NotEqual: case TokenKind::Less:
    case TokenKind::LessEqual: case TokenKind::Greater: case TokenKind::GreaterEqual:
      return Compare(kind, left, right);
    default:
      return left;
  }
}

uint16_t ApplyUnary(uint8_t kind, uint16_t operand) {
  switch (kind) {
    case TokenKind::Minus:
      return static_cast<uint16_t>(0u - operand);
    case TokenKind::Not:
      return static_cast<uint16_t>(~operand);
    default:
      return operand;
  }
}
