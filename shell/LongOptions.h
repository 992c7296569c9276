// The long options (arguments beginning with "--"): one table of name, value and what each
// sets, read when they are taken out of the program arguments before the rest are joined for
// the switch scanner; the --help and --version texts. Called by the program entry.
#pragma once
#include <string>
#include <vector>

#include "core/state/CpuBackend.h"
#include "core/state/Options.h"

enum class LongOptionOutcome { Run, Help, Version, Refused, LanguageServer };

// Sets the long options' fields of `options` and leaves in `remaining` the program name and the
// other arguments, in order. A long option that takes a value reads it after "=" or, without
// one, from the next argument. On Refused, `problem` says what was wrong with the first long
// option not understood, as PrintLongOptionProblem shows it.
LongOptionOutcome TakeLongOptions(Options& options, int argc, char** argv,
                                  std::vector<char*>& remaining, std::string& problem);

// The table of times --cycles names, for this program's processor: "" when it has it (or
// --cycles was not given), else what is wrong, as PrintLongOptionProblem shows it.
std::string ChooseCycleTable(Options& options, const CpuBackend& backend);

void PrintHelp(const CpuBackend& backend);
void PrintVersion(const CpuBackend& backend);
void PrintLongOptionProblem(const CpuBackend& backend, const std::string& problem);
