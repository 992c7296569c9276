#include "backends/i8085/I8085Backend.h"

#include "backends/i8085/I8085Encoder.h"
#include "backends/i8085/I8085Symbols.h"
#include "backends/i8085/I8085Timing.h"

// directiveKind lists cross85's kinds in the order of the Directive enumeration.
const CpuBackend kI8085Backend = {
    "cross85",
    "8085",
    kI8085SeedTable,
    kI8085SeedRows,
    {0, 17, 1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 9, 10, 11, 12, 13, 14, 18},
    {12, 13, 14, 9, 10, 11},
    AssembleI8085Instruction,
    CompleteI8085Record,
    &kI8085ReservedWords,
    {{147, 156}, {0, 0}},
    I8085TimeOfBytes,
    I8085TimeOfRecords,
    {"8085", nullptr},
};
