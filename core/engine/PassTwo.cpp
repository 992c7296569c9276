/*
 * Replays the record stream of pass one to make the object code, the listing and the other output
 * files. RunPassTwo sets up the outputs, then ReplayRecords reads one type byte at a time into
 * passTwo.recordByte and hands the record to the extended handler, the back-end or ExecuteRecord.
 * Records carry no length here, so each handler must read exactly its own operands, or the next
 * byte is mistaken for a type. Values that pass one left open are worked out by EvaluateNext when
 * their record comes up. The closing tables and files follow once the stream is done.
 */
#include "core/engine/PassTwo.h"

#include "core/channels/CodeStream.h"
#include "core/channels/Diagnostics.h"
#include "core/channels/ExpressionList.h"
#include "core/channels/IncludeReader.h"
#include "core/channels/SourceReader.h"
#include "core/directives/AssertDirectives.h"
#include "core/directives/ConditionalAssembly.h"
#include "core/directives/DataDirectives.h"
#include "core/directives/FileDirectives.h"
#include "core/directives/MacroDirectives.h"
#include "core/directives/SegmentDirectives.h"
#include "core/output/EquateFile.h"
#include "core/output/InstructionTimes.h"
#include "core/output/ListingFile.h"
#include "core/output/MemoryImage.h"
#include "core/output/ObjectFile.h"
#include "core/output/OutputPlan.h"
#include "core/output/SldFile.h"
#include "core/output/SymbolListing.h"
#include "core/state/AssemblyState.h"
#include "core/lex/OccurrenceRecorder.h"
#include "platform/Console.h"

namespace {

void EmitLow(AssemblyState& state, int16_t value) {
  EmitByte(state, static_cast<uint8_t>(value & 0xFF));
}

void EmitHigh(AssemblyState& state, int16_t value) {
  // The value is made unsigned before the shift, so a negative one gives its plain two's
  // complement byte: -2 is 0xFFFE and yields 0xFF.
  EmitByte(state, static_cast<uint8_t>((static_cast<uint16_t>(value) >> 8) & 0xFF));
}

// The records whose numbers differ between the two programs. Returns false for a type that
// is not one of them.
bool ExecuteNumberedRecord(AssemblyState& state, uint8_t type) {
  // The numbers come from the run's state, so they are compared one by one and cannot be case
  // labels.
  const GenericRecordNumbers& numbers = Records(state);
  PassTwoState& two = state.passTwo;
  if (type == numbers.deferredListingValue) {
    two.exprValue = EvaluateNext(state);
    two.listShowsValue = true;
    two.listValue = static_cast<uint16_t>(two.exprValue);
  } else if (type == numbers.knownListingValue) {
    two.listShowsValue = true;
    two.listValue = StreamGetWord(state);
  } else if (type == numbers.deferredByte) {
    two.exprValue = EvaluateNext(state);
    // A byte may be meant as signed or unsigned, hence -128 to 255. A value outside is reported
    // but its low byte still goes out, so 256 emits 0 and the code after it keeps its address.
    if (two.exprValue > 255 || two.exprValue < -128) QueueDiagnostic(state, 36, 0);
    EmitLow(state, two.exprValue);
  } else if (type == numbers.deferredWordHighFirst) {
    two.exprValue = EvaluateNext(state);
    // The two word records differ in byte order alone: 0x1234 goes out as 12 34 here and as 34 12
    // in the low-first form.
    EmitHigh(state, two.exprValue);
    EmitLow(state, two.exprValue);
  } else if (type == numbers.deferredWordLowFirst) {
    two.exprValue = EvaluateNext(state);
    EmitLow(state, two.exprValue);
    EmitHigh(state, two.exprValue);
  } else {
    // Nothing has been read from the stream on this path, so the caller can still try the same
    // type elsewhere.
    return false;
  }
  return true;
}

// The kind byte after the extended type picks the unit that reads the rest.
void ExecuteExtendedRecord(AssemblyState& state) {
  const auto kind = static_cast<ExtendedRecord>(StreamGet(state));
  switch (kind) {
    case ExtendedRecord::None: break;
    case ExtendedRecord::IncludeBegins:
    case ExtendedRecord::IncludeEnds:
    case ExtendedRecord::NotedDiagnostic: ExecuteFileRecord(state, kind); break;
    case ExtendedRecord::MacroExpansion: TakeUpExpansion(state); break;
    case ExtendedRecord::ExpansionEnds: LeaveExpansion(state); break;
    case ExtendedRecord::UnclosedBlock: ExecuteUnclosedBlockRecord(state); break;
    case ExtendedRecord::SldLine: ExecuteSldLineRecord(state); break;
    case ExtendedRecord::Assertion: ExecuteAssertionRecord(state); break;
    case ExtendedRecord::InstructionTime: ExecuteTimeRecord(state); break;
    // An unknown kind has an unknown length, so there is no telling where the next record starts.
    default: ReportLossOfSync(); break;
  }
}

void SetUpPassTwo(AssemblyState& state) {
  PassTwoState& two = state.passTwo;
  // Counting starts afresh: the diagnostics of pass one come back through the stream as carried
  // records, and the summary is printed from the total after this pass.
  state.diagnosticTotal = 0;
  // A run in memory writes nothing that could meet another file.
  if (state.overlay == nullptr) PrepareOutputs(state);
  // Also puts pass two at address 0 of segment 0 with an empty object record.
  BeginObjectOutput(state);
  two.listAddress = 0;
  two.listShowsValue = false;
  two.listByteCount = 0;
  two.recordByte = 0;
  OpenListing(state);
  OpenSldFile(state);
  // The source is read a second time, from its start, in step with the records that stand for its
  // lines.
  RewindSource(state);
}

// A run that keeps records takes each line's bytes, as the listing has them, at its line
// record, before the record is carried out.
[[gnu::cold, gnu::noinline]] void NoteLineRecord(AssemblyState& state) {
  // The caller has checked that state.records is not null; this function relies on it.
  if (!state.records->keepsStatements) return;
  const uint8_t type = state.passTwo.recordByte;
  if (type == RecordType::Continuation || type == RecordType::UnlistedContinuation) {
    NoteLineBytes(state, true);
  } else if (type == RecordType::ListedLine || type == RecordType::CompactLine ||
             type == RecordType::ConditionalLine || type == RecordType::UnlistedLine) {
    NoteLineBytes(state, false);
  }
}

// Types 28 to 127 belong to the back-end; read as a signed byte, 128 to 255 fall below 28
// and reach the generic handler, which reports them.
void ReplayRecords(AssemblyState& state) {
  PassTwoState& two = state.passTwo;
  two.moreRecords = true;
  while (two.moreRecords) {
    // Kept in the state because the handlers get nothing but the state: ExecuteRecord and
    // NoteLineRecord take the type from here.
    two.recordByte = StreamGet(state);
    if (static_cast<int8_t>(two.recordByte) >= RecordType::FirstCpuRecord) {
      // The extended type lies in the back-end's range, so it must be picked out before the
      // back-end is asked.
      if (two.recordByte == RecordType::Extended) {
        ExecuteExtendedRecord(state);
      } else {
        state.backend->CompleteCpuRecord(state);
      }
    } else {
      ExecuteRecord(state);
    }
  }
}

}  // namespace

void RunPassTwo(AssemblyState& state) {
  SetUpPassTwo(state);
  ReplayRecords(state);
  // After .END in an included file no record leads back.
  ReturnToSource(state);
  // These steps come after the replay because they report on the whole program. The symbol table
  // and the label times are listed only when the options ask for them.
  ListLineEnd(state);
  if (state.options->symbolTableRequested) ListSymbolTable(state);
  if (state.options->cycleTable != CycleTable::None) ListLabelTimes(state);
  FinishObjectOutput(state);
  WriteMemoryImages(state);
  WriteEquateFile(state);
  CloseSldFile(state);
}

void ExecuteRecord(AssemblyState& state) {
  PassTwoState& two = state.passTwo;
  uint8_t type = two.recordByte;
  // For these types the number is itself the count of literal bytes that follow: type 3 is
  // followed by three bytes to emit.
  if (type >= 1 && type <= 8) {
    for (int i = 0; i < type; ++i) EmitByte(state, StreamGet(state));
    return;
  }
  // Must come before the switch, which has no case for these numbers and would report them as a
  // loss of sync.
  if (ExecuteNumberedRecord(state, type)) return;
  if (state.records != nullptr) [[unlikely]] NoteLineRecord(state);
  switch (type) {
    case RecordType::Nothing: break;
    case RecordType::Origin: ExecuteOriginRecord(state); break;
    case RecordType::Storage:
    case RecordType::Reserve: ExecuteStorageRecord(state); break;
    case RecordType::SegmentSwitch: ExecuteSegmentSwitchRecord(state); break;
    case RecordType::Continuation: ListContinuationLine(state); break;
    case RecordType::ListedLine: ListFullLine(state); break;
    case RecordType::CompactLine: ListCompactLine(state); break;
    case RecordType::ConditionalLine: ListConditionalLine(state); break;
    case RecordType::PageEject: ListPageEject(state); break;
    case RecordType::UnlistedLine: ListUnlistedLine(state); break;
    case RecordType::UnlistedContinuation: ListUnlistedContinuation(state); break;
    case RecordType::CarriedDiagnostic: {
      // Code, then column, as ReportPassOneDiagnostics wrote them. Two statements fix the order of
      // the reads, which two calls inside one argument list would not.
      uint8_t code = StreamGet(state);
      uint8_t column = StreamGet(state);
      // Adding 128 keeps a carried code apart from one queued by this pass: 7 becomes 135, while
      // the range check on bytes queues a plain 36. The 56 messages leave room for this in a byte.
      QueueDiagnostic(state, static_cast<uint8_t>(code + 128), column);
      break;
    }
    // Clearing the flag ends the loop in ReplayRecords after this record.
    case RecordType::EndOfStream: two.moreRecords = false; break;
    default: ReportLossOfSync(); break;
  }
}
