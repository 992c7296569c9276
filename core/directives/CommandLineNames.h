// The names given values on the command line (--define): each text read as a source writes a
// name and a value, and each name made an equate before the first line is read. Called by the
// program entry, which refuses a bad text before anything is written, and by pass one's set-up.
#pragma once
#include <string>

struct AssemblyState;
struct CpuBackend;
struct Options;

// Reads options.defineTexts into options.definedNames; returns what is wrong with the first bad
// text, or "".
std::string ReadDefinedNames(Options& options, const CpuBackend& backend);
void DefineCommandLineNames(AssemblyState& state);
