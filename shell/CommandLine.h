// The command line of the set-up loop: the switch defaults, the command text taken from the
// program arguments or the prompt, and the file names derived from the source name.
// Called by the program entry.
#pragma once
#include <string>

#include "core/state/Options.h"

void SetDefaultOptions(Options& options);
// Fills commandText from the program arguments (first attempt) or the prompt. Returns false
// when standard input has ended and no text could be read.
bool ReadCommandText(Options& options, int argc, char** argv);
void DeriveFileNames(Options& options);
// True when the set-up loop must not prompt (--no-prompt, or --source naming the source).
bool NeverPrompts(const Options& options);
// With --source: the name the switch text of the arguments also gives, or "" when it gives none.
std::string SourceNamedInArguments(const Options& options, int argc, char** argv);
