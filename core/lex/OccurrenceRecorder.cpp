/*
 * Appends what a run sees to the vectors in `state.records`, each entry tied to a file and to an
 * offset or line. In pass one, names, labels, file references, repeats, blocks and untaken lines
 * are noted, and text from an expansion is left out. A label takes two steps: its occurrence is
 * remembered by index first, and its role is filled in once the symbol is defined. Statement bytes
 * also take two steps: they are appended and counted as pending, then the next statement line
 * claims them.
 */
#include "core/lex/OccurrenceRecorder.h"

#include <cstring>

#include "core/channels/IncludeReader.h"
#include "core/channels/SourceReader.h"


namespace {

bool ReadingFileText(const AssemblyState& state) {
  return state.inPassOne && state.readerExpansion < 0 && !state.macros.capturing &&
         state.conditions.skipDepth == 0;
}

}  // namespace

void NoteNameOccurrence(AssemblyState& state, const SymbolRecord& record, int64_t start, int64_t end) {
  if (!ReadingFileText(state)) return;
  // An empty or reversed span is dropped, which also keeps the cast of the length to 32 bits from
  // wrapping a negative difference.
  if (end <= start) return;
  Occurrence found;
  found.poolIndex = record.poolIndex;
  found.file = state.currentFile;
  found.offset = start;
  found.length = static_cast<uint32_t>(end - start);
  state.records->occurrences.push_back(found);
}

void NoteLabelOccurrence(AssemblyState& state, int index) {
  if (index < 0 || index > kMaxLabels) return;
  RunRecords& records = *state.records;
  // Cleared before any early return, so that a later definition can't give its role to the
  // occurrence an earlier line left under this index.
  records.labelOccurrence[index] = -1;
  if (!ReadingFileText(state) || records.occurrences.empty()) return;
  const Occurrence& last = records.occurrences.back();
  const SymbolRecord* named = SymbolAtIndex(state, last.poolIndex);
  // The last occurrence belongs to this label only if its symbol has the token's name and it lies
  // in this file; otherwise the index stays -1 and the definition is ignored.
  if (named != nullptr && std::memcmp(named->name, state.token.name, kNameLength) == 0 &&
      last.file == state.currentFile) {
    // Kept as an index, not a pointer, because the vector may move its elements as it grows.
    records.labelOccurrence[index] = static_cast<int64_t>(records.occurrences.size()) - 1;
  }
}

void NoteLabelDefinition(AssemblyState& state, int index, OccurrenceRole role) {
  if (index < 0 || index > kMaxLabels) return;
  RunRecords& records = *state.records;
  const int64_t at = records.labelOccurrence[index];
  if (at < 0 || at >= static_cast<int64_t>(records.occurrences.size())) return;
  records.occurrences[static_cast<size_t>(at)].role = role;
}

void NoteOccurrenceAt(AssemblyState& state, const SymbolRecord& record, OccurrenceRole role,
                      int64_t offset, uint32_t length) {
  // Unlike `ReadingFileText`, this lets names through while a macro is being captured, since words
  // of a macro body are noted here.
  if (!state.inPassOne || state.readerExpansion >= 0 || state.conditions.skipDepth != 0) return;
  Occurrence found;
  found.poolIndex = record.poolIndex;
  found.file = state.currentFile;
  found.role = role;
  found.offset = offset;
  found.length = length;
  state.records->occurrences.push_back(found);
}

void NoteLineBytes(AssemblyState& state, bool continuation) {
  const PassTwoState& two = state.passTwo;
  if (two.listByteCount <= 0) return;
  RunRecords& records = *state.records;
  const int count = two.listByteCount > 8 ? 8 : two.listByteCount;
  records.statementBytes.insert(records.statementBytes.end(), two.listBytes, two.listBytes + count);
  // With nothing pending, the statement before has already claimed its bytes, so these extend it
  // directly; otherwise they join the pending ones.
  if (continuation && records.pendingBytes == 0 && !records.statements.empty()) {
    records.statements.back().byteCount += static_cast<size_t>(count);
    return;
  }
  // Only the first bytes of a group set the address: with `location` at 0x1003 after 3 bytes it is
  // 0x1000, and later bytes only raise the count.
  if (records.pendingBytes == 0) records.pendingAddress = static_cast<uint16_t>(two.location - count);
  records.pendingBytes += static_cast<size_t>(count);
}

void NoteStatementLine(AssemblyState& state) {
  RunRecords& records = *state.records;
  if (records.pendingBytes == 0) return;
  // The line is placed as CurrentSourcePlace places it: a line of an expansion at its use.
  uint32_t file = state.currentFile;
  int64_t line = 0, lineStart = -1;
  if (state.lineOrigin >= 0) {
    const MacroExpansion& expansion = state.macros.expansions[static_cast<size_t>(state.lineOrigin)];
    file = expansion.use.file;
    line = expansion.use.line;
  } else {
    lineStart = state.lineStartOffset;
  }
  std::vector<StatementRecord>& statements = records.statements;
  if (statements.empty() || statements.back().file != file || statements.back().line != line ||
      statements.back().lineStart != lineStart) {
    StatementRecord& added = statements.emplace_back();
    added.file = file;
    added.line = line;
    added.lineStart = lineStart;
    added.address = records.pendingAddress;
    // The pending bytes are the tail of `statementBytes`: with 10 stored and 3 pending, the
    // statement starts at 7.
    added.firstByte = records.statementBytes.size() - records.pendingBytes;
  }
  statements.back().byteCount += records.pendingBytes;
  statements.back().taken += records.pendingTaken;
  statements.back().notTaken += records.pendingNotTaken;
  records.pendingBytes = 0;
  records.pendingTaken = records.pendingNotTaken = 0;
}

void NoteFileReference(AssemblyState& state, uint32_t length, uint32_t target) {
  if (!state.inPassOne || state.readerExpansion >= 0 || state.conditions.skipDepth != 0) return;
  state.records->fileReferences.push_back({state.currentFile, state.records->quotedNameOffset, length, target});
}

void NoteRepetition(AssemblyState& state, uint32_t count, bool each) {
  if (!ReadingFileText(state) || !state.countEditorLines) return;
  state.records->repeats.push_back({state.currentFile, EditorLineOfLineStart(state), count, each});
}

void NoteBlockOpen(AssemblyState& state) {
  // Skipped branches are not excluded, so blocks nested in them still pair with their closing
  // lines.
  if (!state.inPassOne || state.readerExpansion >= 0 || !state.countEditorLines) return;
  const int64_t line = EditorLineOfLineStart(state);
  state.records->openBlocks.push_back({state.currentFile, line, line});
}

void NoteBlockClose(AssemblyState& state) {
  RunRecords& records = *state.records;
  if (!state.inPassOne || state.readerExpansion >= 0 || records.openBlocks.empty()) return;
  LineSpan block = records.openBlocks.back();
  // Popped even if the span is then discarded, for being on one line or ending in another file, so
  // that outer blocks keep matching.
  records.openBlocks.pop_back();
  block.lastLine = EditorLineOfLineStart(state);
  if (block.file == state.currentFile && block.lastLine > block.firstLine) records.blocks.push_back(block);
}

void NoteUntakenLine(AssemblyState& state) {
  if (!state.inPassOne || state.readerExpansion >= 0 || !state.countEditorLines) return;
  const int64_t line = EditorLineOfLineStart(state);
  std::vector<LineSpan>& lines = state.records->untakenLines;
  // Consecutive lines of one file grow one span: 10, 11 and 12 become 10 to 12, while 14 starts a
  // new one.
  if (!lines.empty() && lines.back().file == state.currentFile && lines.back().lastLine + 1 == line) {
    lines.back().lastLine = line;
  } else {
    lines.push_back({state.currentFile, line, line});
  }
}
