// The Z80 back-end of crossz80: predefined symbols, instruction families and the pass-two
// completion of deferred operands. Bound into the core by apps/crossz80.cpp.
#pragma once
#include "core/state/CpuBackend.h"

extern const CpuBackend kZ80Backend;
