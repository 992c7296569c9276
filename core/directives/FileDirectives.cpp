#include "core/directives/FileDirectives.h"

#include <memory>
#include <string>
#include <utility>

#include "core/channels/CodeStream.h"
#include "core/channels/Diagnostics.h"
#include "core/channels/ExpressionList.h"
#include "core/channels/IncludeReader.h"
#include "core/channels/SourceReader.h"
#include "core/directives/ConditionalAssembly.h"
#include "core/expr/ExpressionParser.h"
#include "core/lex/Lexer.h"
#include "core/lex/OccurrenceRecorder.h"
#include "core/lex/SymbolTable.h"
#include "core/output/ListingFile.h"
#include "core/state/AssemblyState.h"

namespace {

constexpr uint8_t kNotEvaluated = 26;
constexpr uint8_t kFileNotFound = 57, kFileUnreadable = 58, kFileCycle = 59;
constexpr uint8_t kTooDeep = 60, kOutsideFile = 61, kNameExpected = 62, kInsideExpansion = 79;
constexpr uint8_t kTab = 9;
// The bytes of an .INCBIN go out as literal records of this many.
constexpr int kLiteralBytes = 8;
constexpr long long kAddressSpaceBytes = 0x10000;

// What is left of a line that cannot be carried out is read and dropped.
void DropRestOfLine(AssemblyState& state) {
  while (state.token.kind != TokenKind::EndOfLine && !state.sourceEnded) NextToken(state);
}

std::string Quoted(std::string_view path) {
  std::string text("\"");
  return text.append(path).append("\"");
}

// The file name of .INCLUDE and .INCBIN, read straight from the source: every byte up to the
// closing quote, however many. Leaves the reader after the quote and `column` at the opening
// one; false, with diagnostic 62 queued and the line skipped, without a closed name.
bool ReadQuotedName(AssemblyState& state, std::string& name, uint8_t& column) {
  while (state.currentChar == ' ' || state.currentChar == kTab) NextChar(state);
  column = static_cast<uint8_t>(state.column + 1);
  bool closed = false;
  if (state.currentChar == '"') {
    if (state.records != nullptr) state.records->quotedNameOffset = state.blockOffset + state.sourcePos;
    NextChar(state);
    while (state.currentChar != '"' && !IsLineEnd(state.currentChar) &&
           state.currentChar != kEndOfFileChar) {
      name.push_back(static_cast<char>(state.currentChar));
      NextChar(state);
    }
    closed = state.currentChar == '"';
  }
  if (!closed) {
    QueueDiagnostic(state, kNameExpected, column);
    NextToken(state);
    DropRestOfLine(state);
    return false;
  }
  NextChar(state);
  return true;
}

// Finds the named file and keeps it in the table of files read; false, with its diagnostic
// queued, when there is none to read.
bool OpenNamedFile(AssemblyState& state, const std::string& name, uint8_t column, HostFile& file,
                   bool data, uint32_t& index) {
  FileSearch found = FindNamedFile(state, name, file);
  if (found != FileSearch::Found) {
    QueueNotedDiagnostic(state, found == FileSearch::Missing ? kFileNotFound : kFileUnreadable,
                         column, Quoted(name));
    if (found == FileSearch::Missing && state.inPassOne && !name.empty()) {
      state.missingFiles.push_back(FirstPlaceLooked(state, name));
    }
    return false;
  }
  index = RecordSourceFile(state, file, data);
  if (state.records != nullptr) NoteFileReference(state, static_cast<uint32_t>(name.size()), index);
  return true;
}

// An .INCBIN operand after its comma, which pass one must know.
bool ReadKnownOperand(AssemblyState& state, long long& value) {
  NextToken(state);
  ParsedExpression parsed = ParseExpression(state);
  if (!parsed.evaluated) {
    DropLastExpression(state);
    QueueDiagnosticHere(state, kNotEvaluated);
    DropRestOfLine(state);
    return false;
  }
  value = parsed.value;
  return true;
}

// Places `count` bytes of the file from where it stands, as .DB places them; the location
// counter advances by the bytes read. A file that gives fewer is a read fault.
long long PlaceFileBytes(AssemblyState& state, HostFile& file, long long count) {
  uint8_t block[kBlockSize];
  long long placed = 0;
  while (placed < count) {
    const long want = static_cast<long>(count - placed < kBlockSize ? count - placed : kBlockSize);
    const long got = ReadBlock(file, block, static_cast<size_t>(want));
    if (got <= 0) break;
    for (long at = 0; at < got; at += kLiteralBytes) {
      StreamLiteral(state, block + at, static_cast<int>(got - at < kLiteralBytes ? got - at : kLiteralBytes));
    }
    placed += got;
  }
  PassOneState& one = state.passOne;
  one.locationCounter = static_cast<uint16_t>(one.locationCounter + placed);
  return placed;
}

// Reads and drops the bytes before OFFSET.
bool SkipFileBytes(HostFile& file, long long count) {
  uint8_t block[kBlockSize];
  while (count > 0) {
    const long want = static_cast<long>(count < kBlockSize ? count : kBlockSize);
    if (ReadBlock(file, block, static_cast<size_t>(want)) != want) return false;
    count -= want;
  }
  return true;
}

// The marks in the listing around the lines of an included file.
void ListFileMark(AssemblyState& state, std::string_view words, std::string_view path) {
  std::string mark(static_cast<size_t>(ListingTextColumn(state) - 1), ' ');
  ListOwnLine(state, mark.append("; ").append(words).append(path));
}

}  // namespace

void AssembleInclude(AssemblyState& state) {
  DefineLabels(state, true, false);
  // An expansion is read in place of its file; a file opened from inside one would have to
  // end inside it.
  if (state.lineOrigin >= 0) {
    QueueDiagnosticHere(state, kInsideExpansion);
    NextToken(state);
    DropRestOfLine(state);
    return;
  }
  std::string name;
  uint8_t column = 0;
  if (!ReadQuotedName(state, name, column)) return;
  auto frame = std::make_unique<IncludeFrame>();
  HostFile& file = frame->reader.file;
  uint32_t index = 0;
  if (OpenNamedFile(state, name, column, file, false, index)) {
    if (IsBeingRead(state, file)) {
      QueueNotedDiagnostic(state, kFileCycle, column, Quoted(name));
    } else if (state.includeStack.size() >= kMaxIncludeDepth) {
      QueueDiagnostic(state, kTooDeep, column);
    } else {
      frame->level = CurrentIncludeLevel(state);
      state.pendingFile = index;
      state.pendingInclude = std::move(frame);
    }
    if (frame != nullptr) CloseFile(file);
  }
  NextToken(state);
}

void AssembleIncbin(AssemblyState& state) {
  DefineLabels(state, true, false);
  std::string name;
  uint8_t column = 0;
  if (!ReadQuotedName(state, name, column)) return;
  NextToken(state);
  long long offset = 0, length = 0;
  bool lengthGiven = false;
  if (state.token.kind == TokenKind::Comma) {
    if (!ReadKnownOperand(state, offset)) return;
    lengthGiven = state.token.kind == TokenKind::Comma;
    if (lengthGiven && !ReadKnownOperand(state, length)) return;
  }
  HostFile file;
  uint32_t index = 0;
  if (!OpenNamedFile(state, name, column, file, true, index)) return;
  const long long size = FileSizeOf(file);
  const long long count = lengthGiven ? length : size - offset;
  if (offset < 0 || offset > size || count < 0 || offset + count > size ||
      count > kAddressSpaceBytes) {
    QueueNotedDiagnostic(state, kOutsideFile, column,
                         Quoted(name) + " (" + std::to_string(size) + " bytes)");
  } else if (!SkipFileBytes(file, offset) || PlaceFileBytes(state, file, count) != count) {
    QueueNotedDiagnostic(state, kFileUnreadable, column, Quoted(name));
  }
  CloseFile(file);
}

void BeginPendingInclude(AssemblyState& state) {
  StreamExtendedRecord(state, ExtendedRecord::IncludeBegins);
  StreamLong(state, state.pendingFile);
  EnterIncludedFile(state, std::move(state.pendingInclude), state.pendingFile);
  state.column = 0;
  MarkLineStart(state);
  // The line end's own scan then reads the included file's first token.
  state.token.kind = TokenKind::EndOfLine;
}

bool ResumeIncludingFile(AssemblyState& state) {
  while (state.sourceEnded && !state.endDirectiveSeen && !state.includeStack.empty()) {
    IncludedFileEnded(state);
    StreamExtendedRecord(state, ExtendedRecord::IncludeEnds);
    ReturnToIncludingFile(state);
    // An including file that ended on its .INCLUDE line ends too.
    if (state.sourceEnded) continue;
    state.column = 0;
    MarkLineStart(state);
    ScanToken(state);
  }
  return !state.sourceEnded;
}

// A block of .IF may not reach past the end of the file that opened it.
void IncludedFileEnded(AssemblyState& state) {
  CloseBlocksAtFileEnd(state, state.includeStack.back()->conditionDepth);
}

void StreamNotedDiagnostic(AssemblyState& state, const QueuedDiagnostic& entry) {
  StreamExtendedRecord(state, ExtendedRecord::NotedDiagnostic);
  StreamPut(state, entry.code);
  StreamPut(state, entry.column);
  StreamLong(state, entry.note);
}

void ExecuteFileRecord(AssemblyState& state, ExtendedRecord kind) {
  if (kind == ExtendedRecord::NotedDiagnostic) {
    const uint8_t code = StreamGet(state);
    const uint8_t column = StreamGet(state);
    QueueDiagnostic(state, static_cast<uint8_t>(code + 128), column);
    state.errorQueue[state.errorCount].note = StreamGetLong(state);
    return;
  }
  if (kind == ExtendedRecord::IncludeEnds) {
    if (!PassTwoReadsSource(state) || state.includeStack.empty()) return;
    const std::string path = state.sourceFile.hostPath;
    ReturnToIncludingFile(state);
    ListFileMark(state, "end of file ", path);
    return;
  }
  const uint32_t index = StreamGetLong(state);
  if (!PassTwoReadsSource(state) || index >= state.sourceFiles.size()) return;
  const SourceFileEntry& entry = state.sourceFiles[index];
  auto frame = std::make_unique<IncludeFrame>();
  HostFile& file = frame->reader.file;
  // The listing must show the bytes pass one assembled: a file changed since is not read.
  file.overlay = state.overlay;
  if (!OpenHostPathForReading(file, entry.path)) FailIo("open", entry.path);
  if (!(StampOf(file) == entry.stamp)) {
    FailIoBecause("read", entry.path, "it changed while it was being assembled");
  }
  frame->level = CurrentIncludeLevel(state);
  ListFileMark(state, "file ", entry.path);
  EnterIncludedFile(state, std::move(frame), index);
}
