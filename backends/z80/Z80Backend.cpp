#include "backends/z80/Z80Backend.h"
const CpuBackend kZ80Backend = {"crossz80", "Z80", nullptr, 0, {}, {9, 10, 11, 12, 13, 14}, nullptr, nullptr};
