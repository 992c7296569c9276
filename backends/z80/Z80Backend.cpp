/*
 * Binds the Z80 tables and functions into the one constant through which the shared core reaches
 * them.
 */
#include "backends/z80/Z80Backend.h"
#include "backends/z80/Z80Families.h"
#include "backends/z80/Z80Records.h"
#include "backends/z80/Z80Seeds.h"
#include "backends/z80/Z80Timing.h"

// The directive kinds run 0 to 18 unchanged because the seed rows number them in Directive order;
// the ranges 67 to 90 and 168 to 172 span registers and conditions.
const CpuBackend kZ80Backend = {
    "crossz80",
    "Z80",
    kZ80SeedTable,
    kZ80SeedCount,
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
    {9, 10, 11, 12, 13, 14},
    Z80AssembleInstruction,
    Z80CompleteCpuRecord,
    &kZ80ReservedWords,
    {{67, 90}, {168, 172}},
    Z80TimeOfBytes,
    Z80TimeOfRecords,
    {"z80", "m1"},
};
