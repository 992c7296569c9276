/*
 * Moves the source reader into an included file and back by swapping the reader's fields with
 * those kept in a frame, so the rest of the reader works on whichever file is current. Files are
 * looked for, opened and entered in a table before they are entered, and the frames form a stack
 * whose top belongs to the file that included the current one. Pass one stores a byte count and
 * checksum per inclusion, which pass two compares on leaving. The remaining functions turn the
 * current line, which may come from a macro or a repetition, into a file, line and column for
 * messages.
 */
#include "core/channels/IncludeReader.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/channels/SourceReader.h"

namespace {

// The exchange is its own inverse: on entry the frame gives up the new file and receives the
// including one, and on return the same call puts them back. A per-file reader field left out here
// would leak its value from one file into the other.
void SwapReaderFile(AssemblyState& state, ReaderFile& other) {
  using std::swap;
  swap(state.sourceFile, other.file);
  swap(state.sourceBuffer, other.buffer);
  swap(state.sourcePos, other.pos);
  swap(state.sourceEnd, other.end);
  swap(state.sourceAtEof, other.atEof);
  swap(state.sourceEnded, other.sourceEnded);
  swap(state.columnAtEnd, other.columnAtEnd);
  swap(state.currentChar, other.currentChar);
  swap(state.blockOffset, other.blockOffset);
  swap(state.bytesRead, other.bytesRead);
  swap(state.lineStartOffset, other.lineStartOffset);
  swap(state.countedTo, other.countedTo);
  swap(state.lineFeeds, other.lineFeeds);
  swap(state.carriageReturns, other.carriageReturns);
  swap(state.lineStartCounted, other.lineStartCounted);
  swap(state.lineStartFeeds, other.lineStartFeeds);
  swap(state.lineStartReturns, other.lineStartReturns);
  swap(state.lastFeedEnd, other.lastFeedEnd);
  swap(state.lastReturnEnd, other.lastReturnEnd);
  swap(state.editorLineStart, other.editorLineStart);
  swap(state.lineBreakOffset, other.lineBreakOffset);
  swap(state.breakSearchedTo, other.breakSearchedTo);
  swap(state.columnAdjust, other.columnAdjust);
  swap(state.blockCarry, other.blockCarry);
  swap(state.heldBlocks, other.heldBlocks);
  swap(state.readChecksum, other.readChecksum);
  swap(state.checkedBytes, other.checkedBytes);
  // The bias is not swapped but worked out again, as FillSourceBlock does whenever blockOffset
  // moves.
  RefreshWideColumnBias(state);
}

// Pass two has read of an included file what pass one read: the rest up to as many bytes is
// read now, and the checksums compared. False for a file rewritten between the passes, even to
// the same size and time.
bool ReadsAsPassOneRead(ReaderFile& reader, const FileRead& first) {
  uint8_t block[kBlockSize];
  // The blocks have the size FillSourceBlock uses, because ChecksumRead groups bytes in eights
  // from the start of a block, and another division could give a different sum for the same bytes.
  // The loop is skipped when pass two has already read that far.
  while (reader.bytesRead < first.bytes) {
    const long count = ReadBlock(reader.file, block, kBlockSize);
    if (count < 0) FailIo("read", reader.file.name);
    if (count == 0) return false;
    // The offset passed is the one before this block is added. Bytes past first.bytes stay out of
    // the sum: with 100 bytes in pass one and a block of 120 at offset 0, 100 are mixed in.
    reader.readChecksum = ChecksumRead(reader.readChecksum, block, reader.bytesRead, count, first.bytes);
    reader.bytesRead += count;
  }
  return reader.readChecksum == first.checksum;
}

// A candidate path: Found when it opens as a plain file; a folder, a device or a file the
// host refuses is Unreadable, and a name the host does not know is Missing.
FileSearch TryPath(const std::string& path, HostFile& file) {
  if (!OpenHostPathForReading(file, path)) {
    return LastFailureWasMissing() ? FileSearch::Missing : FileSearch::Unreadable;
  }
  if (IsRegularFile(file)) return FileSearch::Found;
  // The caller may try its next candidate with the same HostFile, so the rejected one is closed
  // first.
  CloseFile(file);
  return FileSearch::Unreadable;
}

std::string InFolder(std::string_view folder, std::string_view written) {
  std::string path(folder);
  // An empty folder adds no separator, which would otherwise turn a relative name into one from
  // the root.
  if (!path.empty() && HostFolderLength(path) != path.size()) path += '/';
  path.append(written);
  return path;
}

}  // namespace

std::string FirstPlaceLooked(const AssemblyState& state, std::string_view written) {
  if (IsAbsoluteHostPath(written)) return std::string(written);
  // sourceFile is swapped on entry, so a name inside an included file is taken relative to that
  // file's folder, not the main source's.
  const std::string& including = state.sourceFile.hostPath;
  return InFolder(std::string_view(including).substr(0, HostFolderLength(including)), written);
}

FileSearch FindNamedFile(AssemblyState& state, std::string_view written, HostFile& file) {
  file.overlay = state.overlay;
  // An empty name joined to a folder would otherwise try the folder itself.
  if (written.empty()) return FileSearch::Missing;
  if (IsAbsoluteHostPath(written)) return TryPath(std::string(written), file);
  FileSearch result = TryPath(FirstPlaceLooked(state, written), file);
  for (const std::string& folder : state.options->includeFolders) {
    if (result == FileSearch::Found) break;
    FileSearch next = TryPath(InFolder(folder, written), file);
    // A later Missing does not hide an earlier Unreadable: Unreadable beside the source and then
    // Missing in a folder stays Unreadable, while a Found further on replaces it and ends the
    // search.
    if (next != FileSearch::Missing) result = next;
  }
  return result;
}

uint32_t RecordSourceFile(AssemblyState& state, const HostFile& file, bool data) {
  std::vector<SourceFileEntry>& files = state.sourceFiles;
  std::string key = file.hostPath;
  // The suffix gives a file read both as source and as data two entries, one of each kind.
  key += data ? 'd' : 's';
  // The size before the push is the index the new entry will have, so the third file added gets 2.
  // For a known key that number is dropped and the stored index returned.
  const auto [known, added] = state.sourceFileIndex.try_emplace(std::move(key),
                                                                static_cast<uint32_t>(files.size()));
  if (added) files.push_back({file.hostPath, StampOf(file), data});
  return known->second;
}

void EnterIncludedFile(AssemblyState& state, std::unique_ptr<IncludeFrame> frame, uint32_t file) {
  SwapReaderFile(state, frame->reader);
  frame->conditionDepth = state.conditions.blocks.size();
  // Pass one keeps what it reads of each inclusion; pass two reads as much of it again.
  std::vector<FileRead>& reads = state.includedReads;
  // Inclusions are numbered in order of entry, so pass two pairs its nth with pass one's nth. If A
  // includes B, A is 0 and B is 1 although B is left first; a file included twice has two numbers.
  frame->inclusion = state.inPassOne ? reads.size() : state.inclusionsEntered++;
  if (state.inPassOne) reads.emplace_back();
  state.readChecksum = 0;
  // Pass one sums whatever it reads; pass two stops at the byte count pass one recorded, or has no
  // limit if there is no such record.
  state.checkedBytes = state.inPassOne || frame->inclusion >= reads.size()
                           ? INT64_MAX
                           : reads[frame->inclusion].bytes;
  state.sourceEnded = false;
  state.currentFile = file;
  // The frame must be on the stack, and the checksum fields set, before the reset, which reads the
  // first block at once. With an empty stack, FillSourceBlock would measure this file against the
  // main source's length.
  state.includeStack.push_back(std::move(frame));
  ResetSourceReader(state);
}

void ReturnToIncludingFile(AssemblyState& state) {
  // The stack must not be empty here; ReturnToSource tests that before each call.
  std::unique_ptr<IncludeFrame> frame = std::move(state.includeStack.back());
  state.includeStack.pop_back();
  SwapReaderFile(state, frame->reader);
  state.currentFile = frame->level.file;
  ReaderFile& left = frame->reader;
  // After the swap the frame holds the file just finished, so its counts are taken from there.
  if (frame->inclusion < state.includedReads.size()) {
    FileRead& first = state.includedReads[frame->inclusion];
    if (state.inPassOne) {
      first = {left.bytesRead, left.readChecksum};
    } else if (!ReadsAsPassOneRead(left, first)) {
      FailIoBecause("read", left.file.hostPath, "it changed while it was being assembled");
    }
  }
  // Closing comes last because the comparison may still have to read the rest of the file.
  if (!CloseFile(frame->reader.file)) FailIo("close", frame->reader.file.name);
}

void ReturnToSource(AssemblyState& state) {
  while (!state.includeStack.empty()) ReturnToIncludingFile(state);
}

bool IsBeingRead(AssemblyState& state, const HostFile& file) {
  if (SameOpenFile(state.sourceFile, file)) return true;
  return std::any_of(state.includeStack.begin(), state.includeStack.end(),
                     [&file](const std::unique_ptr<IncludeFrame>& frame) {
                       return SameOpenFile(frame->reader.file, file);
                     });
}

namespace {


// The expansion must be a valid index, since a negative one would become a huge subscript; callers
// test lineOrigin or parent first.
const MacroDefinition& DefinitionOf(const AssemblyState& state, int32_t expansion) {
  const MacroState& macros = state.macros;
  return macros.definitions[static_cast<size_t>(macros.expansions[static_cast<size_t>(expansion)].definition)];
}

SourcePlace BodyLineOfDefinition(const AssemblyState& state, const MacroDefinition& definition,
                                 int32_t expansion, int32_t bodyLine) {
  SourcePlace place;
  place.path = state.sourceFiles[definition.file].path;
  // A repetition's lines run through its body once for each repetition.
  const size_t line = definition.repeat == RepeatKind::None
                          ? static_cast<size_t>(bodyLine)
                          : RepetitionLineOf(state, expansion, bodyLine).line;
  // A line outside the body leaves place.line at its default, with the path still filled in.
  if (bodyLine >= 0 && line < definition.bodyLines.size()) place.line = definition.bodyLines[line];
  return place;
}

// The place of a line of repetitions that a file holds: its body line in that file.
[[gnu::noinline]] SourcePlace RepeatedLinePlace(const AssemblyState& state) {
  SourcePlace place = BodyLinePlace(state, state.lineOrigin, state.lineOriginLine);
  place.definitionPath = place.path;
  place.definitionLine = place.line;
  return place;
}

}  // namespace

bool LinePlacedAtItself(const AssemblyState& state) {
  int32_t expansion = state.lineOrigin;
  // Walks outwards through nested repetitions. One written in a file settles it as true, a macro
  // on the way as false; a line with no expansion skips the loop.
  while (expansion >= 0) {
    const MacroDefinition& definition = DefinitionOf(state, expansion);
    if (definition.repeat == RepeatKind::None) return false;
    if (definition.inFile) return true;
    expansion = state.macros.expansions[static_cast<size_t>(expansion)].parent;
  }
  return true;
}

RepetitionLine RepetitionLineOf(const AssemblyState& state, int32_t expansion, int32_t bodyLine) {
  const int32_t repetition = state.macros.expansions[static_cast<size_t>(expansion)].repetition;
  if (repetition < 0 || bodyLine < 0) return {};
  return {static_cast<size_t>(repetition), static_cast<size_t>(bodyLine)};
}

SourcePlace CurrentSourcePlace(AssemblyState& state) {
  if (state.lineOrigin >= 0) [[unlikely]] {
    if (LinePlacedAtItself(state)) return RepeatedLinePlace(state);
    const MacroExpansion& expansion = state.macros.expansions[static_cast<size_t>(state.lineOrigin)];
    const SourcePlace body = BodyLinePlace(state, state.lineOrigin, state.lineOriginLine);
    SourcePlace place;
    place.path = state.sourceFiles[expansion.use.file].path;
    place.line = expansion.use.line;
    place.definitionPath = body.path;
    place.definitionLine = body.line;
    return place;
  }
  SourcePlace place;
  place.path = state.sourceFile.hostPath;
  // Without countEditorLines the blocks already overwritten were never counted, so no number can
  // be given.
  if (state.countEditorLines) place.line = EditorLineOfLineStart(state);
  return place;
}

IncludeLevel CurrentIncludeLevel(AssemblyState& state) {
  IncludeLevel level;
  // ReturnToIncludingFile restores currentFile from this field, so the level must be taken before
  // the new file is entered.
  level.file = state.currentFile;
  level.line = CurrentSourcePlace(state).line;
  return level;
}

IncludeLevel WrittenLineLevel(AssemblyState& state) {
  if (state.lineOrigin < 0) return CurrentIncludeLevel(state);
  const MacroState& macros = state.macros;
  const int32_t definition = macros.expansions[static_cast<size_t>(state.lineOrigin)].definition;
  IncludeLevel level;
  level.file = macros.definitions[static_cast<size_t>(definition)].file;
  level.line = BodyLinePlace(state, state.lineOrigin, state.lineOriginLine).line;
  return level;
}

EditorColumns CurrentSourceColumns(AssemblyState& state, uint32_t wideColumn) {
  if (state.lineOrigin < 0) return EditorColumnsOf(state, wideColumn);
  if (LinePlacedAtItself(state)) {
    // The column in the repeated line, as the body line shows it where no value before it
    // changed its length: a tab to the next stop of 8 on the screen.
    EditorColumns columns;
    if (wideColumn == 0) return columns;
    const MacroDefinition& definition = DefinitionOf(state, state.lineOrigin);
    const RepetitionLine at = RepetitionLineOf(state, state.lineOrigin, state.lineOriginLine);
    // The conditional makes a temporary string that the reference keeps alive. Past the body it is
    // empty, and every character then counts as one column.
    const std::string& text = at.line < definition.body.size() ? definition.body[at.line] : "";
    columns.characters = wideColumn;
    uint32_t screen = 0;
    // Counts the columns before the caret. For a body line of A, B, tab, C and wideColumn 4,
    // screen goes 1, 2, 8, and the result is 9.
    for (uint32_t i = 0; i + 1 < wideColumn; ++i) {
      screen = i < text.size() && text[i] == '\t' ? (screen / 8 + 1) * 8 : screen + 1;
    }
    columns.screen = screen + 1;
    return columns;
  }
  const MacroExpansion& expansion = state.macros.expansions[static_cast<size_t>(state.lineOrigin)];
  // The place reported is the macro's use, so wideColumn, which belongs to the expanded text, is
  // not used.
  return {expansion.useCharacters, expansion.useScreen};
}

SourcePlace BodyLinePlace(const AssemblyState& state, int32_t expansion, int32_t bodyLine) {
  const MacroState& macros = state.macros;
  const MacroDefinition* definition = &DefinitionOf(state, expansion);
  // A repetition written on lines of an expansion is placed at the line of that expansion's
  // body that its line came from: its body lines are the `span` lines before its .ENDR.
  while (definition->repeat != RepeatKind::None && !definition->inFile) {
    const MacroExpansion& made = macros.expansions[static_cast<size_t>(expansion)];
    if (made.parent < 0) break;
    bodyLine = made.parentLine - definition->span +
               static_cast<int32_t>(RepetitionLineOf(state, expansion, bodyLine).line);
    expansion = made.parent;
    definition = &DefinitionOf(state, expansion);
  }
  return BodyLineOfDefinition(state, *definition, expansion, bodyLine);
}

