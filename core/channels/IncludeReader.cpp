#include "core/channels/IncludeReader.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/channels/SourceReader.h"

namespace {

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
}

// A candidate path: Found when it opens as a plain file; a folder, a device or a file the
// host refuses is Unreadable, and a name the host does not know is Missing.
FileSearch TryPath(const std::string& path, HostFile& file) {
  if (!OpenHostPathForReading(file, path)) {
    return LastFailureWasMissing() ? FileSearch::Missing : FileSearch::Unreadable;
  }
  if (IsRegularFile(file)) return FileSearch::Found;
  CloseFile(file);
  return FileSearch::Unreadable;
}

std::string InFolder(std::string_view folder, std::string_view written) {
  std::string path(folder);
  if (!path.empty() && HostFolderLength(path) != path.size()) path += '/';
  path.append(written);
  return path;
}

}  // namespace

std::string FirstPlaceLooked(const AssemblyState& state, std::string_view written) {
  if (IsAbsoluteHostPath(written)) return std::string(written);
  const std::string& including = state.sourceFile.hostPath;
  return InFolder(std::string_view(including).substr(0, HostFolderLength(including)), written);
}

FileSearch FindNamedFile(AssemblyState& state, std::string_view written, HostFile& file) {
  if (written.empty()) return FileSearch::Missing;
  if (IsAbsoluteHostPath(written)) return TryPath(std::string(written), file);
  FileSearch result = TryPath(FirstPlaceLooked(state, written), file);
  for (const std::string& folder : state.options->includeFolders) {
    if (result == FileSearch::Found) break;
    FileSearch next = TryPath(InFolder(folder, written), file);
    if (next != FileSearch::Missing) result = next;
  }
  return result;
}

uint16_t RecordSourceFile(AssemblyState& state, const HostFile& file, bool data) {
  std::vector<SourceFileEntry>& files = state.sourceFiles;
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].path == file.hostPath && files[i].data == data) return static_cast<uint16_t>(i);
  }
  if (files.size() >= 0xFFFF) return 0xFFFF;
  files.push_back({file.hostPath, StampOf(file), data});
  return static_cast<uint16_t>(files.size() - 1);
}

void EnterIncludedFile(AssemblyState& state, std::unique_ptr<IncludeFrame> frame, uint16_t file) {
  SwapReaderFile(state, frame->reader);
  frame->conditionDepth = state.conditions.blocks.size();
  state.sourceEnded = false;
  state.currentFile = file;
  state.includeStack.push_back(std::move(frame));
  ResetSourceReader(state);
}

void ReturnToIncludingFile(AssemblyState& state) {
  std::unique_ptr<IncludeFrame> frame = std::move(state.includeStack.back());
  state.includeStack.pop_back();
  SwapReaderFile(state, frame->reader);
  state.currentFile = frame->level.file;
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

SourcePlace CurrentSourcePlace(AssemblyState& state) {
  if (state.lineOrigin >= 0) [[unlikely]] {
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
  if (state.countEditorLines) place.line = EditorLineOfLineStart(state);
  return place;
}

IncludeLevel CurrentIncludeLevel(AssemblyState& state) {
  IncludeLevel level;
  level.file = state.currentFile;
  level.line = CurrentSourcePlace(state).line;
  return level;
}

EditorColumns CurrentSourceColumns(AssemblyState& state, uint32_t wideColumn) {
  if (state.lineOrigin < 0) return EditorColumnsOf(state, wideColumn);
  const MacroExpansion& expansion = state.macros.expansions[static_cast<size_t>(state.lineOrigin)];
  return {expansion.useCharacters, expansion.useScreen};
}

SourcePlace BodyLinePlace(const AssemblyState& state, int32_t expansion, int32_t bodyLine) {
  const MacroState& macros = state.macros;
  const MacroDefinition& definition =
      macros.definitions[static_cast<size_t>(macros.expansions[static_cast<size_t>(expansion)].definition)];
  SourcePlace place;
  place.path = state.sourceFiles[definition.file].path;
  if (bodyLine >= 0 && static_cast<size_t>(bodyLine) < definition.bodyLines.size()) {
    place.line = definition.bodyLines[static_cast<size_t>(bodyLine)];
  }
  return place;
}
