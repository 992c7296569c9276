// What one assembly of a main source found, copied out of its run state before the state
// goes, and the places and kinds the answers speak of. Made by the language service; read by
// its answers and the hover text.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include "core/state/Options.h"
#include "core/state/RunRecords.h"

// A place in a file: its normal host path and a byte range.
struct ServiceLocation {
  std::string path;
  int64_t offset = 0;
  uint32_t length = 0;
};

enum class SymbolKind : uint8_t { Label, Equate, Set, Macro, Undefined };

struct ServiceSymbol {
  std::string name;            // as the symbol table holds it, blanks removed
  SymbolKind kind = SymbolKind::Undefined;
  bool valueKnown = false;
  uint16_t value = 0;
  int64_t definition = -1;     // the occurrence that defines it, or -1
  std::vector<std::string> parameters;   // of a macro
  // Of a local label: the pool index of its scope's label (kNoScope before the first one)
  // and its own name after the @, as the symbol table holds it.
  bool local = false;
  uint32_t scope = 0;
  std::string localName;
};

// T-states, taken and not taken (equal for an instruction that does not branch).
struct TimePair {
  uint32_t taken = 0, notTaken = 0;
};

// What a hover shows beyond the symbols: each statement's address, bytes and instruction
// times, and the address labels' sums to the next label (as the listing of --cycles gives
// them). Recording and timing every statement costs each change's assembly; so they come from
// a second assembly of the result's own snapshot with a cycle table, made for the first hover
// on a statement or a label and gone with the result. A label on which the two runs disagree
// has no sum.
struct HoverDetail {
  bool made = false;
  std::vector<StatementRecord> statements;
  std::vector<uint8_t> statementBytes;
  std::unordered_map<uint32_t, TimePair> labels;   // by pool index
};

using SymbolMap = std::unordered_map<uint32_t, ServiceSymbol>;

// What one assembly of a main source found, copied out of its run state.
struct AssemblyResult {
  std::string mainPath;
  uint64_t generation = 0;
  Options options;                                // what it was assembled with
  std::vector<std::string> files;                 // the run's file table, normal host paths
  std::map<std::string, std::shared_ptr<const std::string>> texts;   // the snapshot it read
  std::vector<DiagnosticRecord> diagnostics;
  std::vector<Occurrence> occurrences;
  SymbolMap symbols;                              // by pool index
  std::vector<FileReference> fileReferences;
  std::vector<LineSpan> blocks;
  std::vector<LineSpan> untakenLines;
  std::vector<RepeatRecord> repeats;
  bool outOfMemory = false;       // the symbol table found no room: the run ended early
  HoverDetail detail;
};

