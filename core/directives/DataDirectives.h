// The data and storage directives .DB, .DW, .DRW, .DS and .RS, and the listing breaks that
// keep a listing line at eight code bytes. Called by the directive dispatch.
#pragma once

struct AssemblyState;

void AssembleDb(AssemblyState& state);
void AssembleDw(AssemblyState& state, bool lowByteFirst);
void AssembleStorage(AssemblyState& state, bool reserve);
void ListingBreak(AssemblyState& state);

// Pass two, called from the record loop: storage record 16 and reserve record 18, with the
// record type already read.
void ExecuteStorageRecord(AssemblyState& state);
