#include "core/directives/SegmentDirectives.h"
void AssembleOrg(AssemblyState&) {}
void AssemblePage(AssemblyState&) {}
void AssembleSegment(AssemblyState&) {}
void AssembleCode(AssemblyState&) {}
