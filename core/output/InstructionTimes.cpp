/*
 * Works out an instruction's time in pass one from the stream records it left, adds it to the
 * label sums and puts it into the same stream. Pass two reads it from there for the listing line,
 * while the sums wait in the timing state for the closing section.
 */
#include "core/output/InstructionTimes.h"

#include <cstring>

#include "core/channels/CodeStream.h"
#include "core/lex/SymbolTable.h"
#include "core/output/ListingFile.h"
#include "core/state/AssemblyState.h"

namespace {

// The table with a wait state in each opcode fetch adds one T-state per fetch.
InstructionTime AsShown(CycleTable table, InstructionTime time) {
  if (table == CycleTable::WaitedFetch) {
    time.taken = static_cast<uint8_t>(time.taken + time.fetches);
    time.notTaken = static_cast<uint8_t>(time.notTaken + time.fetches);
  }
  return time;
}

}  // namespace

void NoteInstructionTime(AssemblyState& state, int32_t mark) {
  constexpr int kMostRecordBytes = 32;
  uint8_t records[kMostRecordBytes];
  const int count = StreamBytesSince(state, mark, records, kMostRecordBytes);
  const InstructionTime time =
      AsShown(state.options->cycleTable, state.backend->TimeOfRecords(state, records, count));
  // A zero time leaves nothing to count: no record is written and the run is not marked as timed.
  if (time.taken == 0) return;
  TimingState& timing = state.timing;
  // Labels from runStart on share the run, so each gets the full time, not a part of it.
  for (size_t i = timing.runStart; i < timing.labels.size(); ++i) {
    LabelTime& label = timing.labels[i];
    label.taken += time.taken;
    label.notTaken += time.notTaken;
    if (time.taken != time.notTaken) label.conditional = true;
  }
  timing.runTimed = true;
  StreamExtendedRecord(state, ExtendedRecord::InstructionTime);
  // ExecuteTimeRecord reads the two bytes back in this order.
  StreamPut(state, time.taken);
  StreamPut(state, time.notTaken);
}

void ExecuteTimeRecord(AssemblyState& state) {
  PassTwoState& two = state.passTwo;
  two.listTime.taken = StreamGet(state);
  two.listTime.notTaken = StreamGet(state);
  // The line number is kept with the time because ListTimeField shows the time only while this is
  // still the next line to list.
  std::memcpy(two.listTimeLine, state.nextLineNumber, sizeof two.listTimeLine);
  if (state.records != nullptr) {
    state.records->pendingTaken += two.listTime.taken;
    state.records->pendingNotTaken += two.listTime.notTaken;
  }
}

void ListLabelTimes(AssemblyState& state) {
  const TimingState& timing = state.timing;
  if (!ListingKept(state) || timing.labels.empty()) return;
  ListNewPage(state);
  ListText(state, "Times in T-states from each label to the next (taken/not taken)");
  ListLineEnd(state);
  ListLineEnd(state);
  for (const LabelTime& label : timing.labels) {
    const SymbolRecord* symbol = SymbolAtIndex(state, label.poolIndex);
    if (symbol == nullptr) continue;
    // A local label goes by its full name, as in the symbol table listing.
    std::string name = SymbolFullName(state, *symbol);
    // Only short names are padded; resizing a longer local name would cut it.
    if (name.size() < sizeof symbol->name) name.resize(sizeof symbol->name, ' ');
    ListText(state, name);
    ListChar(state, '=');
    ListHexByte(state, static_cast<uint8_t>(symbol->value >> 8));
    ListHexByte(state, static_cast<uint8_t>(symbol->value & 0xFF));
    ListText(state, "  ");
    char text[24];
    // Equal sums print as one number: times of 7 and 4 give [11], while 4 followed by a
    // conditional 12/7 gives [16/11].
    const uint32_t notTaken = label.conditional ? label.notTaken : label.taken;
    const int length = FormatTime(label.taken, notTaken, text);
    // FormatTime writes nothing for a zero sum, as for a label with no timed instruction after it.
    ListText(state, length == 0 ? std::string_view("[0]") : std::string_view(text, length));
    ListLineEnd(state);
  }
}

InstructionTime InstructionTimeOfBytes(const CpuBackend& backend, CycleTable table,
                                       const uint8_t* bytes, int count) {
  if (backend.TimeOfBytes == nullptr) return {};
  return AsShown(table, backend.TimeOfBytes(bytes, count));
}
