// Every file a run writes, by the role the user knows it by, checked before the first is
// written: none may be the source, a file the run read or another of them, by whatever name
// it is reached. Called by the set-up (the names the options give) and by pass two before it
// creates anything (every name, the included files and the .SEG files known by then).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/HostFile.h"

struct AssemblyState;
struct Options;

struct NamedOutput {
  std::string name;        // DOS form, as opened and shown
  std::string_view role;   // "the listing", "the debug map", ...
  bool sourceOnly = false; // only checked against the source: may not be written at all
};

// The outputs a command line asks for, before the source is read. The symbol file counts
// against the source even without D, since a .COMMAND line may ask for it.
std::vector<NamedOutput> OutputsOfOptions(const Options& options);
// Every output of the run, once pass one is done.
std::vector<NamedOutput> OutputsOfRun(const AssemblyState& state);
// The refusal, one line without the program's name, when an output is the source, a file in
// `read` (host paths, with their roles) or another output; "" when there is none.
struct ReadFile {
  std::string path;
  std::string_view role;
};
std::string FindOutputClash(const std::vector<NamedOutput>& outputs, const HostFile& source,
                            const std::vector<ReadFile>& read);
// Pass two's first step: the clash check over every output and every file read, the check
// that make can read each name of the --deps rule (both refuse the run: one line, status 2,
// nothing written), and the claiming of the files written only at the end.
void PrepareOutputs(AssemblyState& state);
