// The 8085 back-end of cross85: predefined symbols, instruction encodings and the pass-two
// completion of deferred operands. Bound into the core by apps/cross85.cpp.
#pragma once
#include "core/state/CpuBackend.h"

extern const CpuBackend kI8085Backend;
