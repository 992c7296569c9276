#include "core/output/SldFile.h"

#include <cstdio>
#include <string>

#include "core/channels/CodeStream.h"
#include "core/channels/IncludeReader.h"
#include "core/channels/SourceReader.h"
#include "core/lex/SymbolTable.h"
#include "core/state/AssemblyState.h"

namespace {

constexpr uint8_t kInstructionFlag = 1;
// A flat 64 KiB address space as one page in one slot: what both processors see.
constexpr std::string_view kMemoryModel =
    "pages.size:65536,pages.count:32,slots.count:1,slots.adr:0";

void StreamWideWord(AssemblyState& state, uint32_t value) {
  const uint16_t word = value > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(value);
  StreamPut(state, static_cast<uint8_t>(word >> 8));
  StreamPut(state, static_cast<uint8_t>(word & 0xFF));
}

// The label's data field: no module, the name without its padding (a local's scope), the
// local part (a local's own name, or none), then the flags.
std::string LabelData(const AssemblyState& state, const SymbolRecord& symbol, bool equate) {
  std::string data(",");
  if (const LocalSymbol* local = LocalOf(state, symbol)) {
    data += LocalScopeName(state, *local) + ',' + UnpaddedName(local->name);
  } else {
    data += UnpaddedName(symbol.name) + ',';
  }
  if (equate) data += ",+equ";
  if (symbol.referenced) data += ",+used";
  return data;
}

}  // namespace

void OpenSldFile(AssemblyState& state) {
  const Options& options = *state.options;
  if (!options.sldRequested) return;
  if (!CreateEmpty(state.sldFile, options.sldName)) FailIo("create", options.sldName);
  WriteText(state.sldFile, "|SLD.data.version|1\n");
  SldRecord model;
  model.sourceFile = state.sourceFile.hostPath;
  model.sourceLine = 1;
  model.page = -1;
  model.value = -1;
  model.type = 'Z';
  model.data = kMemoryModel;
  WriteSldRecord(state, model);
}

void WriteSldRecord(AssemblyState& state, const SldRecord& record) {
  char column[16] = "";
  if (record.column != 0) std::snprintf(column, sizeof column, ":%u", record.column);
  char fields[96];
  std::snprintf(fields, sizeof fields, "|%lld%s|", static_cast<long long>(record.sourceLine),
                column);
  std::string line(record.sourceFile);
  line += fields;
  line += record.definitionFile;
  std::snprintf(fields, sizeof fields, "|%lld|%d|%d|%c|",
                static_cast<long long>(record.definitionLine), record.page, record.value,
                record.type);
  line += fields;
  line += record.data;
  line += '\n';
  WriteText(state.sldFile, line);
}

void CloseSldFile(AssemblyState& state) {
  const Options& options = *state.options;
  if (!options.sldRequested || !IsOpen(state.sldFile)) return;
  if (!CloseFile(state.sldFile)) FailIo("close", options.sldName);
}

// Payload: flags, the statement's first address and wide column, the count of definitions,
// then each one's pool index, form and value.
void StreamSldLine(AssemblyState& state) {
  const PassOneState& one = state.passOne;
  if (!one.statementIsInstruction && one.lineDefinitionCount == 0) return;
  StreamExtendedRecord(state, ExtendedRecord::SldLine);
  StreamPut(state, one.statementIsInstruction ? kInstructionFlag : 0);
  StreamWideWord(state, one.statementStart);
  StreamWideWord(state, one.statementColumn);
  StreamPut(state, static_cast<uint8_t>(one.lineDefinitionCount));
  for (int i = 0; i < one.lineDefinitionCount; ++i) {
    const LineDefinition& definition = one.lineDefinitions[i];
    StreamLong(state, definition.poolIndex);
    StreamPut(state, static_cast<uint8_t>(definition.form));
    StreamWideWord(state, definition.value);
  }
}

void ExecuteSldLineRecord(AssemblyState& state) {
  const uint8_t flags = StreamGet(state);
  const uint16_t start = StreamGetWord(state);
  const uint16_t wideColumn = StreamGetWord(state);
  const uint8_t count = StreamGet(state);
  // An expanded line is placed at its use, with the body line as its definition.
  const SourcePlace place = CurrentSourcePlace(state);
  SldRecord record;
  record.sourceFile = place.path;
  record.sourceLine = place.line;
  record.column = CurrentSourceColumns(state, wideColumn).screen;
  record.definitionFile = place.definitionPath;
  record.definitionLine = place.definitionLine;
  for (int i = 0; i < count; ++i) {
    const uint32_t poolIndex = StreamGetLong(state);
    const auto form = static_cast<DefinitionForm>(StreamGet(state));
    uint16_t value = StreamGetWord(state);
    const SymbolRecord* symbol = SymbolAtIndex(state, poolIndex);
    if (symbol == nullptr) continue;
    // Pass two has just assigned a deferred equate the value it has on this line.
    if (form == DefinitionForm::DeferredEquate) value = symbol->value;
    const bool address = form == DefinitionForm::Address;
    const std::string data = LabelData(state, *symbol, !address);
    record.page = address ? 0 : -1;
    // A label's value is its address within its segment: the address the program runs at,
    // which a debugger's program counter holds, whatever the segment's load offset.
    record.value = value;
    record.type = 'L';
    record.data = data;
    WriteSldRecord(state, record);
  }
  if ((flags & kInstructionFlag) != 0) {
    record.page = 0;
    record.value = start;
    record.type = 'T';
    record.data = {};
    WriteSldRecord(state, record);
  }
}
