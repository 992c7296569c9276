// The debug map NAME.SLD (--sld): SLD text of version 1, which source-level debuggers read,
// one record a line naming the source line of each instruction start, label and equate.
// Pass one streams what a line defined and assembled; pass two writes the records.
#pragma once
#include <cstdint>
#include <string_view>

struct AssemblyState;

// One record of the map. The definition file and line name the body line of an expanded
// line (empty and 0 for a line written in the source itself); column 0 is left out.
struct SldRecord {
  std::string_view sourceFile;
  int64_t sourceLine = 0;
  uint32_t column = 0;
  std::string_view definitionFile;
  int64_t definitionLine = 0;
  int32_t page = 0;
  int32_t value = 0;
  char type = 'T';
  std::string_view data;
};

void OpenSldFile(AssemblyState& state);     // pass two's set-up: the version and memory model
void WriteSldRecord(AssemblyState& state, const SldRecord& record);
void CloseSldFile(AssemblyState& state);
// Pass one, at the end of a line: the line's instruction start and definitions, if any.
void StreamSldLine(AssemblyState& state);
// Pass two: the records of that line, once the line has been read again.
void ExecuteSldLineRecord(AssemblyState& state);
