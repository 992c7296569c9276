#include "backends/i8085/I8085Backend.h"
const CpuBackend kI8085Backend = {"cross85", "8085", nullptr, 0, {}, {12, 13, 14, 9, 10, 11}, nullptr, nullptr};
