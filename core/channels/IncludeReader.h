// Reading a project of many files: finding a file a source names, the table of files read,
// and switching the source reader into an included file and back, in either pass. Called by
// the file directives and their pass-two records; CurrentSourcePlace serves every unit that
// names the place of a line.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include "core/channels/SourceReader.h"
#include "core/state/AssemblyState.h"

enum class FileSearch : uint8_t { Found, Missing, Unreadable };

// Looks for `written` as .INCLUDE and .INCBIN do: as it stands when absolute, else beside the
// file being read, then in each --include-dir folder in order. Found leaves `file` open on
// the first that is a plain readable file.
FileSearch FindNamedFile(AssemblyState& state, std::string_view written, HostFile& file);
// Where FindNamedFile looks first: the name itself when absolute, else beside the file being
// read. A file found nowhere is listed as a prerequisite there, for make to wait for.
std::string FirstPlaceLooked(const AssemblyState& state, std::string_view written);

// The index of an open file in the table of files read, added on its first use.
uint32_t RecordSourceFile(AssemblyState& state, const HostFile& file, bool data);

// The reader leaves the file it reads for `frame`'s, which must be open, keeping its own in
// the frame until ReturnToIncludingFile; the new file, `file` in the table, is read from its
// first character (in pass one the column is then the caller's to set). The frame's level
// names the file being left and the line of its .INCLUDE.
void EnterIncludedFile(AssemblyState& state, std::unique_ptr<IncludeFrame> frame, uint32_t file);
// Closes the file being read and takes up the one that included it where it was left.
void ReturnToIncludingFile(AssemblyState& state);
// Back in the source itself, every included file closed (after .END in one, at a pass's end).
void ReturnToSource(AssemblyState& state);
// The file being read is already open as the source or as a file including it.
bool IsBeingRead(AssemblyState& state, const HostFile& file);

// The file and editor line of the line being read (the line last marked); for a line of a
// macro expansion, those of its use and of its body line.
SourcePlace CurrentSourcePlace(AssemblyState& state);
// The columns an editor shows for `wideColumn` on the line being read; on an expanded line,
// those of the use's macro name.
EditorColumns CurrentSourceColumns(AssemblyState& state, uint32_t wideColumn);
// The body line `bodyLine` (from 0) of the macro an expansion expands, where its definition
// stands.
SourcePlace BodyLinePlace(const AssemblyState& state, int32_t expansion, int32_t bodyLine);
// Whether the current line is placed at itself: a line of a file, or of repetitions written
// in a file (however nested), whose body lines are lines of that file.
bool LinePlacedAtItself(const AssemblyState& state);
// A repetition's line `bodyLine`: which repetition it belongs to, and its line in the body.
struct RepetitionLine {
  size_t repetition = 0;
  size_t line = 0;
};
RepetitionLine RepetitionLineOf(const AssemblyState& state, int32_t expansion, int32_t bodyLine);
// The same as a level of the include chain, for a frame about to be entered.
IncludeLevel CurrentIncludeLevel(AssemblyState& state);
// The file and editor line the line being read is written in: for a line of a macro
// expansion, its body line in the file that defines the macro.
IncludeLevel WrittenLineLevel(AssemblyState& state);
