// The state of one assembly run: files, the four 8192-byte buffers, the diagnostic queue,
// segments, symbols and the bookkeeping of both passes. Created by RunAssembly and passed
// by reference to every subsystem.
#pragma once
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include "core/state/CpuBackend.h"
#include "core/state/ExprEntry.h"
#include "core/state/MacroState.h"
#include "core/state/Options.h"
#include "core/state/RunRecords.h"
#include "core/state/SourcePlace.h"
#include "core/state/SymbolRecord.h"
#include "core/state/Token.h"
#include "platform/HostFile.h"

constexpr int kBlockSize = 8192;
constexpr int kSourceTail = 8;
// Ctrl-Z: ends the source where it stands, and the reader gives it for ever after the last
// byte of a file or of an expansion.
constexpr uint8_t kEndOfFileChar = 26;
constexpr int kMaxLabels = 32;
constexpr int kErrorQueueSize = 256;
constexpr int kSegmentSlots = 256;

struct QueuedDiagnostic {
  uint8_t code = 0;
  uint8_t column = 0;
  uint32_t note = 0;        // 1 + the index of a text shown after the message, or 0
  uint32_t wideColumn = 0;  // the column without the 8-bit wrap, for the editor formats
};

// An editor's line at the start of a source block: where the line begins and the screen
// column of the block's first byte.
struct EditorCarry {
  int64_t lineStart = 0;
  uint32_t screenColumn = 1;
};

// A source block kept after the reader has left it, with the editor line where it begins.
struct HeldBlock {
  int64_t offset = 0;
  int32_t length = 0;
  EditorCarry carry;
  uint8_t bytes[kBlockSize];
};

// Everything the source reader keeps of the file it reads, set aside while an included file
// is read: the fields of AssemblyState of the same names, swapped with them.
struct ReaderFile {
  HostFile file;
  uint8_t buffer[kBlockSize + kSourceTail] = {};
  int32_t pos = 1, end = 0;
  bool atEof = false, sourceEnded = false, columnAtEnd = false;
  uint8_t currentChar = ' ';
  int64_t blockOffset = 0, bytesRead = 0, lineStartOffset = 0, countedTo = 0;
  int64_t lineFeeds = 0, carriageReturns = 0;
  bool lineStartCounted = false;
  int64_t lineStartFeeds = 0, lineStartReturns = 0, lastFeedEnd = 0, lastReturnEnd = 0;
  int64_t editorLineStart = 0, lineBreakOffset = -1, breakSearchedTo = 0, columnAdjust = 0;
  EditorCarry blockCarry;
  HeldBlock heldBlocks[2];
  uint64_t readChecksum = 0;
  int64_t checkedBytes = -1;
};

// A file whose reading an .INCLUDE interrupted, and where in it the .INCLUDE stands.
struct IncludeFrame {
  ReaderFile reader;
  IncludeLevel level;
  size_t conditionDepth = 0;   // the .IF blocks open where the included file began
  size_t inclusion = 0;        // the run's inclusions before this one, in either pass
};

// What pass one read of an included file, for pass two to read the same: its bytes, and the
// checksum of their content.
struct FileRead {
  int64_t bytes = 0;
  uint64_t checksum = 0;
};

struct WideEntryColumn {
  uint32_t place = 0;
  uint32_t column = 0;
};

// A name the line defined, kept for the debug map: an address label, an equate pass one
// evaluated (its value here), or a deferred equate, whose value pass two assigns.
enum class DefinitionForm : uint8_t { Address, Equate, DeferredEquate };
struct LineDefinition {
  uint32_t poolIndex = 0;
  uint16_t value = 0;
  DefinitionForm form = DefinitionForm::Address;
};
// A line defines its labels and at most one name of an .EQU or .SET.
constexpr int kMaxLineDefinitions = kMaxLabels + 1;

struct PassOneState {
  uint16_t locationCounter = 0;
  uint16_t lineAddress = 0;
  int16_t labelCount = 0;
  Token labels[kMaxLabels + 1];    // used from index 1
  bool listedLastLine = true;
  bool lineEndWritten = false;
  // The machine level the statement's form needs when it is above its operation word's:
  // an undocumented form of a documented mnemonic. Raised by the back-end, 0 at each line.
  uint8_t formLevel = 0;
  // For the debug map only: where the statement began, whether it assembled an instruction,
  // and the names its line defined.
  uint16_t statementStart = 0;
  uint32_t statementColumn = 0;
  bool statementIsInstruction = false;
  bool labelsAreEquates = false;   // DefineLabels is giving an equate's value
  int16_t lineDefinitionCount = 0;
  LineDefinition lineDefinitions[kMaxLineDefinitions];
};

// One open .IF block of pass one.
struct ConditionalBlock {
  int32_t firstLine = 0;     // the line of its .IF, as the console numbers it
  bool taking = false;       // the lines of its current branch are assembled
  bool branchTaken = false;  // no later branch may be taken: one was, or the block lies in one not taken
  bool elseSeen = false;
  IncludeLevel written;      // the file and editor line its .IF is written in (editor lines only)
};

// The open blocks, innermost last, and the depth (from 1) of the outermost block whose branch
// is not taken: 0 while every line is assembled. A unit that reads a file or an expansion
// keeps the depth it began at: its lines cannot close a block opened below that depth, and
// its end closes what it opened.
struct ConditionalStack {
  std::vector<ConditionalBlock> blocks;
  size_t skipDepth = 0;
};

// For --cycles: each address label with the sum of the instruction times from its line to the
// next label that follows an instruction (taken and not-taken values, and whether a form with
// two was among them), in the order of definition; and the time of the current line.
struct LabelTime {
  uint32_t poolIndex = 0;
  uint32_t taken = 0;
  uint32_t notTaken = 0;
  bool conditional = false;
};
struct TimingState {
  std::vector<LabelTime> labels;
  size_t runStart = 0;          // the first label of the run the next instruction adds to
  bool runTimed = false;        // an instruction was added since that run began
  uint16_t runAddress = 0;      // where the run began
  // The run's back-end: the program's, but for an AssembleInstruction that also notes the
  // time, so that a run without --cycles takes no step for it.
  CpuBackend timedBackend;
  const CpuBackend* programBackend = nullptr;
  void (*untimedAssemble)(AssemblyState& state) = nullptr;
};

// An address label just defined begins a run of sums; labels at one address with no
// instruction between them share one.
inline void StartLabelTime(TimingState& timing, uint32_t poolIndex, uint16_t address) {
  if (timing.runTimed || address != timing.runAddress || timing.labels.empty()) {
    timing.runStart = timing.labels.size();
    timing.runTimed = false;
    timing.runAddress = address;
  }
  LabelTime label;
  label.poolIndex = poolIndex;
  timing.labels.push_back(label);
}

struct PassTwoState {
  uint16_t location = 0;
  uint16_t segmentBase = 0;
  int16_t exprValue = 0;
  uint16_t listAddress = 0;
  bool listShowsValue = false;
  uint16_t listValue = 0;
  uint8_t listBytes[8] = {};
  int16_t listByteCount = 0;
  // --cycles: the time of an instruction, and the number of the line it belongs to.
  InstructionTime listTime;
  char listTimeLine[6] = {};
  uint8_t objectBytes[16] = {};
  int16_t objectCount = 0;
  uint16_t objectAddress = 0;
  uint16_t objectSum = 0;
  bool moreRecords = true;
  uint8_t recordByte = 0;
};

// The bytes the object file loads, at their object addresses, for the memory images: which
// addresses were loaded, and which more than once (the later byte is the one kept).
constexpr uint32_t kAddressSpace = 0x10000;
struct LoadedMemory {
  uint8_t bytes[kAddressSpace] = {};
  std::bitset<kAddressSpace> loaded;
  std::bitset<kAddressSpace> reloaded;
};

struct LoadedImages {
  bool collecting = false;
  // Every segment at its load addresses: the one image (--binary with one object file), and
  // the .COM file.
  std::unique_ptr<LoadedMemory> program;
  // With one object file per segment, the bytes of each .SEG file, under the first segment
  // that names the file; each made at its first byte.
  bool perSegmentFile = false;
  std::unique_ptr<LoadedMemory> segmentFiles[kSegmentSlots];
  uint8_t fileOwner[kSegmentSlots] = {};
};

struct AssemblyState {
  Options* options = nullptr;
  // A run for the language service: its files are read from the overlay and written in
  // memory, and what it finds is also kept as data. Both nullptr in a batch run.
  FileOverlay* overlay = nullptr;
  RunRecords* records = nullptr;
  const CpuBackend* backend = nullptr;
  uint8_t directiveOfKind[TokenKind::FirstCpuKind];   // token kind -> Directive, or Count
  Token token;

  HostFile sourceFile, listingFile, objectFile, symbolFile, streamFile, exprFile;
  HostFile imageFile, equateFile;
  HostFile sldFile;
  LoadedImages images;

  // Source reader.
  // A block and, after its last byte, a zero and seven bytes more: a word's scan stops at the
  // zero, and its first eight bytes can be read as one word wherever it starts.
  uint8_t sourceBuffer[kBlockSize + kSourceTail] = {};
  int32_t sourcePos = 1;
  int32_t sourceEnd = 0;
  bool sourceAtEof = false;
  uint8_t currentChar = ' ';
  uint8_t column = 0;
  bool inPassOne = false;
  // The characters read since a directive asked for them (an .ASSERT's expression, for its
  // message): the part of a block left behind is kept when the next one comes in. -1: none
  // asked for.
  int32_t captureFrom = -1;
  std::string captured;

  // File offsets of the current block and of the current line's first character, and the
  // line ends before that character as an editor counts them (for the editor diagnostic
  // formats): counted only when those formats are on, a block at a time when the block is
  // left and up to the line start when a diagnostic asks.
  int64_t blockOffset = 0;
  int64_t bytesRead = 0;
  // The bytes pass one read of the source: pass two, meeting the end sooner, finds the
  // source shortened during the run.
  int64_t firstPassBytes = 0;
  int64_t lineStartOffset = 0;
  bool countEditorLines = false;
  // Pass one keeps the names each line defines: for the debug map, and for the times of
  // --cycles; the listing's lines have the time field of --cycles.
  bool notesDefinitions = false;
  bool listsTimes = false;
  int64_t countedTo = 0;            // line ends counted in the bytes before this offset
  int64_t lineFeeds = 0, carriageReturns = 0;
  bool lineStartCounted = false;
  int64_t lineStartFeeds = 0, lineStartReturns = 0;
  // Where the editor's line holding the line start begins: after the last line feed before it
  // (after the last carriage return while the source has no line feed yet). The ends of the
  // last line feed and carriage return counted serve to find it.
  int64_t lastFeedEnd = 0, lastReturnEnd = 0;
  int64_t editorLineStart = 0;
  // The columns an editor shows, counted from the editor's line: the first carriage return or
  // line feed at or after the line start (-1 while none is known, searched up to
  // breakSearchedTo), the editor line where the current block begins, and the last two blocks
  // left, since a caret may lie in them (the last one can be a few bytes before the end).
  int64_t lineBreakOffset = -1, breakSearchedTo = 0;
  EditorCarry blockCarry;
  HeldBlock heldBlocks[2];          // the last two blocks left, in either place
  // Pass one: the reader's column without the 8-bit wrap is its distance from the line start
  // plus columnAdjust, which follows the lexer's own settings of the column (after a comment);
  // columnAtEnd is set where the end of the source set the column to 1.
  int64_t columnAdjust = 0;
  bool columnAtEnd = false;
  // An included file: the checksum of what the reader read of it, over its first checkedBytes
  // bytes at most (pass two: as many as pass one read); -1 for the source itself, which is not
  // checked.
  uint64_t readChecksum = 0;
  int64_t checkedBytes = -1;
  // Pass one, editor formats: the wide column of the line's comment (0 while none was met)
  // and where an editor's caret stands for a column the lexer put just before it: after the
  // statement's last character, whatever the line end.
  int64_t commentColumn = 0, commentCaret = 0;
  // What a token's full column is found from, kept by RefreshWideColumnBias wherever a part
  // changes: blockOffset - lineStartOffset + columnAdjust, and whether the column takes the
  // long way (outside pass one, at the source's end or after a comment).
  int64_t wideColumnBias = 0;
  bool wideColumnSpecial = true;
  // The expansion the reader is in (-1 in the file), and the one the current line came from
  // with that line's place in its body (the place kept for the editor formats only).
  int32_t readerExpansion = -1;
  int32_t lineOrigin = -1;
  int32_t lineOriginLine = 0;

  // Line and pass bookkeeping.
  int32_t lineCount = 0;
  bool sourceEnded = false;
  uint8_t lineEndType = 20;
  char currentLineNumber[6] = {'0', '0', '0', '0', '0', '0'};
  char nextLineNumber[6] = {'0', '0', '0', '0', '0', '1'};
  int64_t diagnosticTotal = 0;     // counted without wrapping
  uint16_t startAddress = 0;

  // Diagnostics of the current line, used from index 1.
  QueuedDiagnostic errorQueue[kErrorQueueSize + 1];
  int16_t errorCount = 0;
  uint32_t diagnosticsQueued = 0;   // every one queued, kept or not: whether a step drew one

  // Record stream.
  uint8_t streamBuffer[kBlockSize];
  int32_t streamPos = 0;
  int32_t streamEnd = kBlockSize - 1;
  bool streamSpilled = false;

  // Expression list.
  ExprEntry exprBuffer[kExprBlockEntries];
  uint16_t exprCount = 0;
  uint16_t exprIndex = 0;
  bool exprSpilled = false;
  bool exprExhausted = true;
  bool exprSyncLost = false;
  // For the editor formats only: the entries whose column lies past 255, which their 8-bit
  // column cannot hold, by their place in the list (block number * kExprBlockEntries + slot)
  // in rising order. Pass one counts the blocks it writes, pass two those it reads.
  std::vector<WideEntryColumn> wideEntryColumns;
  int32_t exprBlockNumber = 0;

  // Listing.
  uint8_t listingBuffer[kBlockSize];
  int32_t listingPos = 0;
  int32_t listingEnd = kBlockSize - 1;
  int16_t pageLine = 1;
  std::string title;
  std::string headingLine;

  // Segments.
  SymbolRecord* segmentTable[kSegmentSlots] = {};
  uint16_t currentSegment = 0;
  uint16_t segmentCount = 0;
  bool segmentsDeclared = false;

  // Symbols.
  SymbolPool symbolPool;
  SymbolIndex symbolIndex;
  LocalSymbols locals;
  // The back-end's reserved words and, slot by slot, the seeded record each one names.
  const ReservedWordTable* reservedWords = &kNoReservedWords;
  SymbolRecord* reservedRecords[ReservedWordTable::kSlotCount] = {};

  MacroState macros;

  PassOneState passOne;
  PassTwoState passTwo;
  TimingState timing;
  ConditionalStack conditions;

  // Projects of many files: the files read, the file the reader is in, the files that
  // include it (innermost last), and an include pass one carries out after its line's end.
  std::vector<SourceFileEntry> sourceFiles;
  // The index of each file in the table by the path it was opened by, and whether it was
  // placed ("d") or assembled ("s") after it.
  std::unordered_map<std::string, uint32_t> sourceFileIndex;
  // The files .INCLUDE or .INCBIN named and pass one found nowhere, where each was looked for
  // first: prerequisites of the --deps rule all the same.
  std::vector<std::string> missingFiles;
  uint32_t currentFile = 0;
  std::vector<std::unique_ptr<IncludeFrame>> includeStack;
  std::unique_ptr<IncludeFrame> pendingInclude;
  uint32_t pendingFile = 0;
  std::vector<FileRead> includedReads;   // pass one's reading of each inclusion, in order
  size_t inclusionsEntered = 0;          // pass two
  bool endDirectiveSeen = false;   // .END, which ends the assembly from any file
  // A run for the language service that ran out of memory for the symbol table: it ends at
  // the line's end, the names read meanwhile standing for a record that no table holds.
  bool outOfMemory = false;
  SymbolRecord spareRecord;
  std::vector<std::string> diagnosticNotes;   // the texts QueuedDiagnostic::note names
};

// Pass two reads the source text again: for the listing, or to count the editor's lines.
inline bool PassTwoReadsSource(const AssemblyState& state) {
  return state.options->listingRequested || state.countEditorLines;
}

// A fresh state bound to the options and the back-end of this program start.
std::unique_ptr<AssemblyState> CreateAssemblyState(Options& options, const CpuBackend& backend);

inline const GenericRecordNumbers& Records(const AssemblyState& state) {
  return state.backend->records;
}

// The record an expression entry refers to by its pool index; nullptr for an index never given.
inline SymbolRecord* SymbolAtIndex(AssemblyState& state, uint32_t poolIndex) {
  const SymbolPool& pool = state.symbolPool;
  if (poolIndex >= pool.count) return nullptr;
  return &RecordAt(pool, poolIndex);
}
