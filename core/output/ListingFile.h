// The listing file: character, line and page primitives over an 8192-byte buffer, the copy of
// each source line beside its address and code, and the pass-two listing records.
// Called by pass two, the directives' record handlers and the symbol table listing.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/state/AssemblyState.h"

// Whether what is listed now reaches the listing file; nothing needs formatting otherwise.
bool ListingKept(const AssemblyState& state);
// The column where the source text of a full listing line begins: 30, or 38 with --cycles,
// whose time field stands before it.
int ListingTextColumn(const AssemblyState& state);
// A time as the listing writes it, "[N]" or "[N/M]" (N alone when both are the same), into at
// least 24 characters; returns the count written, 0 for no time (N is 0).
int FormatTime(uint32_t taken, uint32_t notTaken, char* out);
void ListChar(AssemblyState& state, uint8_t ch);
void ListHexByte(AssemblyState& state, uint8_t byte);
void ListLineEnd(AssemblyState& state);
void ListNewPage(AssemblyState& state);
void ListHeading(AssemblyState& state);
void FlushListing(AssemblyState& state);
void OpenListing(AssemblyState& state);
void CloseListing(AssemblyState& state);
void ListText(AssemblyState& state, std::string_view text);
// A line of its own: the line end a source line without one (a file's last) did not write.
void ListOwnLine(AssemblyState& state, std::string_view text);
// Counts the line's diagnostics, shows those found in pass two on the console and lists each
// with its caret line and banner; empties the queue.
void ListDiagnostics(AssemblyState& state);

// The pass-two handlers of the listing records 19 to 25.
void ListFullLine(AssemblyState& state);            // 20
void ListContinuationLine(AssemblyState& state);    // 19
void ListCompactLine(AssemblyState& state);         // 21
void ListConditionalLine(AssemblyState& state);     // 22
void ListUnlistedLine(AssemblyState& state);        // 24
void ListUnlistedContinuation(AssemblyState& state);// 25
void ListPageEject(AssemblyState& state);           // 23
