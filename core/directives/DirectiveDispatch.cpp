#include "core/directives/DirectiveDispatch.h"
void DispatchDirective(AssemblyState&) {}
void UndefinedOpcode(AssemblyState&) {}
void SkipToLineEnd(AssemblyState&) {}
