// The option scanner: reads switches and the source name from the command text, in the
// set-up loop (errors queued as command-line errors) or from a .COMMAND line (errors queued
// as diagnostics). Called by the shell's set-up loop and the .COMMAND directive.
#pragma once
#include <cstdint>
#include "core/state/Options.h"

struct AssemblyState;

// Scans commandText. In the in-source phase (parsingCommandLine false) errors are queued as
// diagnostics on `state` at the state's column plus the position in the text.
void ScanOptionText(Options& options, AssemblyState* state);
void QueueCommandError(Options& options, uint8_t code, uint8_t column);
// Prints and empties the queued command-line errors, one line each.
void PrintCommandErrors(Options& options);
