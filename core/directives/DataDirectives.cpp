/*
 * Turns data operands into literal bytes or deferred records in the code stream, advancing the
 * location counter by the same amount. Each assembling function defines the line's labels first,
 * then lets ParseExpression decide whether a value is known now or must wait for pass two. Storage
 * directives stream no data, only the new location, which ExecuteStorageRecord reads back in pass
 * two.
 */
#include "core/directives/DataDirectives.h"

#include "core/channels/CodeStream.h"
#include "core/channels/Diagnostics.h"
#include "core/channels/ExpressionList.h"
#include "core/expr/ExpressionParser.h"
#include "core/lex/Lexer.h"
#include "core/lex/SymbolTable.h"
#include "core/output/ObjectFile.h"
#include "core/state/AssemblyState.h"

namespace {

constexpr uint8_t kSizeNotEvaluated = 26;
constexpr uint8_t kByteOutOfRange = 36;
constexpr int kBytesPerListingLine = 8;
constexpr int kWordsPerListingLine = 4;

// Breaks the listing before the item that would not fit on the current listing line.
void CountItem(AssemblyState& state, int& itemCounter, int width) {
  // Callers start the counter at -1, so the first item makes it 0 without a break; with width 8
  // the ninth item makes it 8 and breaks first.
  ++itemCounter;
  if (itemCounter > 0 && itemCounter % width == 0) ListingBreak(state);
}

void StreamByte(AssemblyState& state, uint8_t byte) { StreamLiteral(state, &byte, 1); }

}  // namespace

void AssembleDb(AssemblyState& state) {
  PassOneState& one = state.passOne;
  DefineLabels(state, true, false);
  int itemCounter = -1;
  do {
    CountItem(state, itemCounter, kBytesPerListingLine);
    ++one.locationCounter;
    NextToken(state);
    if (state.token.kind == TokenKind::String) {
      int length = state.token.textLength;
      // Takes back the count made for the whole operand, since each character counts itself: from
      // 0, a two-character string goes 1, 0, 1, 2.
      --itemCounter;
      for (int i = 0; i < length; ++i) {
        CountItem(state, itemCounter, kBytesPerListingLine);
        StreamByte(state, static_cast<uint8_t>(state.token.text[i]));
      }
      // One byte was already added before the operand was read: three characters add 2 more, and
      // an empty string takes the 1 back.
      one.locationCounter = static_cast<uint16_t>(one.locationCounter + length - 1);
      NextToken(state);
    } else {
      ParsedExpression item = ParseExpression(state);
      if (item.evaluated) {
        // A value out of range still yields its low byte (300 gives 0x2C), so the bytes written
        // keep matching the location counter.
        if (item.value > 255 || item.value < -128) QueueDiagnosticWithoutColumn(state, kByteOutOfRange);
        StreamByte(state, static_cast<uint8_t>(item.value & 0xFF));
      } else {
        StreamPut(state, Records(state).deferredByte);
      }
    }
  } while (state.token.kind == TokenKind::Comma);
}

void AssembleDw(AssemblyState& state, bool lowByteFirst) {
  PassOneState& one = state.passOne;
  DefineLabels(state, true, false);
  int itemCounter = -1;
  do {
    CountItem(state, itemCounter, kWordsPerListingLine);
    one.locationCounter = static_cast<uint16_t>(one.locationCounter + 2);
    NextToken(state);
    ParsedExpression item = ParseExpression(state);
    if (item.evaluated) {
      uint8_t high = static_cast<uint8_t>(static_cast<uint16_t>(item.value) >> 8);
      uint8_t low = static_cast<uint8_t>(item.value & 0xFF);
      // 0x1234 becomes 0x34, 0x12 with lowByteFirst and 0x12, 0x34 without; higher bits are
      // dropped with no diagnostic.
      uint8_t bytes[2] = {lowByteFirst ? low : high, lowByteFirst ? high : low};
      StreamLiteral(state, bytes, 2);
    } else {
      StreamPut(state, lowByteFirst ? Records(state).deferredWordLowFirst
                                    : Records(state).deferredWordHighFirst);
    }
  } while (state.token.kind == TokenKind::Comma);
}

void AssembleStorage(AssemblyState& state, bool reserve) {
  PassOneState& one = state.passOne;
  DefineLabels(state, true, false);
  NextToken(state);
  ParsedExpression size = ParseExpression(state);
  if (!size.evaluated) {
    // Later addresses depend on the size, so it cannot wait for pass two; the queued expression is
    // dropped because no record will consume it.
    DropLastExpression(state);
    QueueDiagnosticHere(state, kSizeNotEvaluated);
    return;
  }
  one.locationCounter = static_cast<uint16_t>(one.locationCounter + size.value);
  // The record carries the location after the block, not its size: 16 bytes at 0x0100 write
  // 0x0110.
  StreamWordRecord(state, reserve ? RecordType::Reserve : RecordType::Storage, one.locationCounter);
}

void ListingBreak(AssemblyState& state) {
  PassOneState& one = state.passOne;
  bool listing = state.options->listingActive;
  uint8_t continuation = listing ? RecordType::Continuation : RecordType::UnlistedContinuation;
  // The first break of a statement writes the line's own line end; later ones continue it.
  if (!one.lineEndWritten) {
    WriteLineEndRecord(state);
    one.lineEndWritten = true;
    state.lineEndType = continuation;
    return;
  }
  StreamPut(state, continuation);
}

void ExecuteStorageRecord(AssemblyState& state) {
  state.passTwo.location = StreamGetWord(state);
  NewObjectOrigin(state);
}
