/*
 * Moves the location counter to a new origin, page or segment in pass one and repeats each move in
 * pass two from the records streamed. A segment is a symbol listed in segmentTable, and its value
 * field holds the location to resume at while another segment is current. Both passes save the
 * segment being left before loading the one entered. Pass one also sets lineAddress before
 * DefineLabels, so a label on such a line gets the new address.
 */
#include "core/directives/SegmentDirectives.h"

#include "core/channels/CodeStream.h"
#include "core/channels/Diagnostics.h"
#include "core/channels/ExpressionList.h"
#include "core/expr/ExpressionParser.h"
#include "core/lex/Lexer.h"
#include "core/lex/SymbolTable.h"
#include "core/output/ObjectFile.h"
#include "core/state/AssemblyState.h"

namespace {

constexpr uint8_t kTooManySegments = 2;
constexpr uint8_t kOriginNotEvaluated = 14;
constexpr uint8_t kRedefinedAsSegment = 29;
// With entry 0, which .CODE uses, this makes 256 segments, the most an 8-bit segment number can
// tell apart.
constexpr int kMaxDeclaredSegments = 255;

}  // namespace

void AssembleOrg(AssemblyState& state) {
  NextToken(state);
  ParsedExpression origin = ParseExpression(state);
  if (origin.evaluated) {
    uint16_t address = static_cast<uint16_t>(origin.value);
    state.passOne.locationCounter = address;
    state.passOne.lineAddress = address;
    StreamWordRecord(state, RecordType::Origin, address);
  } else {
    // The counter and line address stay unchanged, and a label on the line gets the old address.
    DropLastExpression(state);
    QueueDiagnosticHere(state, kOriginNotEvaluated);
  }
  DefineLabels(state, true, false);
}

void AssemblePage(AssemblyState& state) {
  PassOneState& one = state.passOne;
  // Always moves on, even from a page start: 0x1234 gives 0x1300, 0x1300 gives 0x1400, and 0xFF10
  // wraps to 0.
  uint16_t page = static_cast<uint16_t>(((one.locationCounter >> 8) + 1) & 0xFF) << 8;
  one.locationCounter = page;
  one.lineAddress = page;
  DefineLabels(state, true, false);
  StreamWordRecord(state, RecordType::Origin, page);
  NextToken(state);
}

void AssembleSegment(AssemblyState& state) {
  DefineLabels(state, true, false);
  NextToken(state);
  if (state.token.kind != TokenKind::NewSymbol || state.token.symbol == nullptr) return;
  SymbolRecord* segment = state.token.symbol;
  if (segment->defined || segment->valueKnown) {
    QueueDiagnosticHere(state, kRedefinedAsSegment);
    return;
  }
  state.segmentsDeclared = true;
  NextToken(state);
  if (state.token.kind == TokenKind::Comma) NextToken(state);
  ParsedExpression offset = ParseExpression(state);
  if (!offset.evaluated) {
    DropLastExpression(state);
    QueueDiagnosticHere(state, kOriginNotEvaluated);
    // The segment is still declared, with offset 0, so later uses of its name find it.
    offset.value = 0;
  }
  if (state.segmentCount >= kMaxDeclaredSegments) {
    QueueDiagnosticHere(state, kTooManySegments);
    return;
  }
  // Counting up first gives the first declared segment number 1 and leaves 0 to .CODE.
  ++state.segmentCount;
  state.segmentTable[state.segmentCount] = segment;
  // The name takes the kind of .CODE, so writing it as an operation reaches AssembleCode, which
  // tells segments apart by segmentNumber.
  segment->kind = state.backend->directiveKind[static_cast<int>(Directive::Code)];
  segment->defined = true;
  segment->valueKnown = true;
  segment->redefinable = false;
  segment->value = 0;
  segment->segmentNumber = static_cast<uint8_t>(state.segmentCount);
  segment->segmentOffset = static_cast<uint16_t>(offset.value);
}

void AssembleCode(AssemblyState& state) {
  PassOneState& one = state.passOne;
  if (SymbolRecord* leaving = state.segmentTable[state.currentSegment]) {
    // Saved before the new value is loaded, so switching to the segment already current changes
    // nothing.
    leaving->value = one.locationCounter;
  }
  // Read before NextToken, while the token is still the segment name.
  uint8_t number = state.token.symbol != nullptr ? state.token.symbol->segmentNumber : 0;
  // A segment number always names a declared entry; an empty one falls back to .CODE.
  if (state.segmentTable[number] == nullptr) number = 0;
  state.currentSegment = number;
  SymbolRecord* entering = state.segmentTable[number];
  one.locationCounter = entering != nullptr ? entering->value : 0;
  one.lineAddress = one.locationCounter;
  StreamPut(state, RecordType::SegmentSwitch);
  StreamPut(state, number);
  DefineLabels(state, true, false);
  NextToken(state);
}

void ExecuteOriginRecord(AssemblyState& state) {
  uint16_t address = StreamGetWord(state);
  state.passTwo.location = address;
  state.passTwo.listAddress = address;
  NewObjectOrigin(state);
}

void ExecuteSegmentSwitchRecord(AssemblyState& state) {
  PassTwoState& two = state.passTwo;
  uint8_t number = StreamGet(state);
  SymbolRecord* entering = state.segmentTable[number];
  // Pass one writes only numbers of declared segments; any other means the stream is damaged.
  if (entering == nullptr) {
    // Nothing has been changed yet, so the current segment and its location stay as they were.
    ReportLossOfSync();
    return;
  }
  if (SymbolRecord* leaving = state.segmentTable[state.currentSegment]) leaving->value = two.location;
  state.currentSegment = number;
  two.location = entering->value;
  // The offset is kept apart from the location, so listAddress below does not include it.
  two.segmentBase = entering->segmentOffset;
  two.listAddress = two.location;
  NewObjectOrigin(state);
  SwitchSegmentFile(state, number);
}
