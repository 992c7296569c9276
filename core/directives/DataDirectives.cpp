#include "core/directives/DataDirectives.h"
void AssembleDb(AssemblyState&) {}
void AssembleDw(AssemblyState&, bool) {}
void AssembleStorage(AssemblyState&, bool) {}
void ListingBreak(AssemblyState&) {}
