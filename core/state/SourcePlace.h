// Where a line came from: the table of the files a run read (the source, the files it
// included and the data files it placed), and one level of the chain of includes above the
// line being read. Kept in AssemblyState; the include reader fills it, the diagnostics, the
// listing and the dependency file read it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "platform/HostFile.h"

// A file by the path the program opened it, as an editor or make finds it from the folder the
// run started in.
struct SourceFileEntry {
  std::string path;
  FileStamp stamp;        // as pass one read it; pass two reads only a file still the same
  bool data = false;      // placed by .INCBIN, not assembled
};

// One level of includes: the file whose .INCLUDE line is being carried out, by its index in
// the file table, and that line as an editor numbers it (0 where the run counts no editor
// lines). A macro expansion is one more level of the same kind.
struct IncludeLevel {
  uint32_t file = 0;
  int64_t line = 0;
};

// The place a diagnostic or a debug map gives for the line being read. A line of a macro
// expansion is placed at its outermost use, and the body line it came from is its definition
// place (empty and 0 for a line written in a file).
struct SourcePlace {
  std::string_view path;
  int64_t line = 0;       // as an editor numbers it; needs the editor line count
  std::string_view definitionPath;
  int64_t definitionLine = 0;
};

constexpr int kMaxIncludeDepth = 32;
