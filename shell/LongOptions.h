// The long options (arguments beginning with "--"): taken out of the program arguments before
// the rest are joined for the switch scanner, and the --help and --version texts.
// Called by the program entry.
#pragma once
#include <string>
#include <vector>

#include "core/state/CpuBackend.h"
#include "core/state/Options.h"

enum class LongOptionOutcome { Run, Help, Version, Unknown };

// Sets the long options' fields of `options` and leaves in `remaining` the program name and the
// other arguments, in order. On Unknown, `unknown` is the first argument not understood.
LongOptionOutcome TakeLongOptions(Options& options, int argc, char** argv,
                                  std::vector<char*>& remaining, std::string& unknown);

void PrintHelp(const CpuBackend& backend);
void PrintVersion(const CpuBackend& backend);
void PrintUnknownOption(const CpuBackend& backend, const std::string& option);
