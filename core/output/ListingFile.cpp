#include "core/output/ListingFile.h"
void ListChar(AssemblyState&, uint8_t) {}
void ListHexByte(AssemblyState&, uint8_t) {}
void ListLineEnd(AssemblyState&) {}
void ListNewPage(AssemblyState&) {}
void ListHeading(AssemblyState&) {}
void FlushListing(AssemblyState&) {}
void OpenListing(AssemblyState&) {}
void CloseListing(AssemblyState&) {}
void ListFullLine(AssemblyState&) {}
void ListContinuationLine(AssemblyState&) {}
void ListCompactLine(AssemblyState&) {}
void ListConditionalLine(AssemblyState&) {}
void ListUnlistedLine(AssemblyState&) {}
void ListUnlistedContinuation(AssemblyState&) {}
void ListPageEject(AssemblyState&) {}
