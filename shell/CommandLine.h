// The command line of the set-up loop: the switch defaults, the command text taken from the
// program arguments or the prompt, and the file names derived from the source name.
// Called by the program entry.
#pragma once
#include "core/state/Options.h"

void SetDefaultOptions(Options& options);
// Fills commandText from the program arguments (first attempt) or the prompt. Returns false
// when standard input has ended and no text could be read.
bool ReadCommandText(Options& options, int argc, char** argv);
void DeriveFileNames(Options& options);
