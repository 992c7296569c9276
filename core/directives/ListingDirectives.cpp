#include "core/directives/ListingDirectives.h"
void AssembleTitle(AssemblyState&) {}
void AssembleEject(AssemblyState&) {}
void AssembleCommand(AssemblyState&) {}
