// What a run keeps as data for the language service, beside the console forms: each
// diagnostic with its place, and each place a name of the symbol table is written in a file.
// Filled only when the run is given a RunRecords (AssemblyState::records); the diagnostics,
// the lexer, the symbol table and the macro directives add to it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct RecordedPlace {
  std::string path;
  int64_t line = 0;
};

struct DiagnosticRecord {
  std::string path;                    // the file that holds the line, as the run opened it
  int64_t line = 0;                    // as an editor numbers it
  uint32_t column = 0;                 // every byte one character, from 1; 0 for none
  int code = 0;
  char severity = 'E';                 // 'E' error, 'W' warning
  std::string text;
  std::vector<RecordedPlace> includedFrom;   // innermost first, each .INCLUDE line
  std::vector<RecordedPlace> macroBodies;    // innermost first, each body line
  std::vector<std::string> macroNames;       // the macro of each body line
  std::vector<std::string> notes;            // further notes shown after the diagnostic
};

enum class OccurrenceRole : uint8_t { Use, Address, Equate, Set, Macro };

// A name as written: the record it names, the file by the run's table, its bytes.
struct Occurrence {
  int64_t offset = 0;
  uint32_t poolIndex = 0;
  uint32_t file = 0;
  uint32_t length = 0;
  OccurrenceRole role = OccurrenceRole::Use;
};
static_assert(sizeof(Occurrence) <= 24, "a million-line source notes millions of names");

// A statement's address and the bytes pass two gave it (of a macro use: its expansion's), as
// a stretch of RunRecords::statementBytes.
struct StatementRecord {
  uint32_t file = 0;
  // A line of the file itself by the offset where it starts (lineStart), whose editor line the
  // language service finds in the text it holds when a hover asks, so that pass two counts no
  // line ends for it; a line of an expansion by its use's editor line, lineStart -1.
  int64_t line = 0;
  int64_t lineStart = -1;
  uint16_t address = 0;
  size_t firstByte = 0;
  size_t byteCount = 0;
  // With --cycles: the T-states of its instructions, taken and not taken, 0 for a statement
  // without one.
  uint32_t taken = 0, notTaken = 0;
};

// The quoted name of an .INCLUDE or .INCBIN, and the file it opened (by the run's table).
struct FileReference {
  uint32_t file = 0;
  int64_t offset = 0;
  uint32_t length = 0;
  uint32_t target = 0;
};

// A .REPT or .IRP line of a file and how many times its body is assembled.
struct RepeatRecord {
  uint32_t file = 0;
  int64_t line = 0;
  uint32_t count = 0;
  bool each = false;                   // .IRP: once for each argument
};

// Lines of one file, by editor line from 1: a block that folds (.IF to .ENDIF, .MACRO to
// .ENDM) or a line of a branch not taken.
struct LineSpan {
  uint32_t file = 0;
  int64_t firstLine = 0, lastLine = 0;
};

struct RunRecords {
  // Whether pass two records each statement's address and bytes (and times), which only a
  // hover reads: the language service asks for them in a run of their own.
  bool keepsStatements = true;
  std::vector<DiagnosticRecord> diagnostics;
  std::vector<Occurrence> occurrences;
  std::vector<StatementRecord> statements;
  std::vector<uint8_t> statementBytes;
  std::vector<FileReference> fileReferences;
  // Pass two: the bytes given since the last line was read, and where the first one went.
  size_t pendingBytes = 0;
  uint16_t pendingAddress = 0;
  uint32_t pendingTaken = 0, pendingNotTaken = 0;   // the times given with them
  int64_t quotedNameOffset = 0;        // the name ReadQuotedName read last
  std::vector<LineSpan> blocks;
  std::vector<LineSpan> untakenLines;
  std::vector<RepeatRecord> repeats;
  std::vector<LineSpan> openBlocks;    // blocks whose end is still to come
  // The occurrence of each label of the current line (index as PassOneState::labels), or -1.
  int64_t labelOccurrence[33] = {};
};
