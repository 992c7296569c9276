/*
 * Output files are listed as pairs of name and role, and the run is refused when two of them, or
 * an output and a file it reads, are the same file. OutputsOfOptions builds the list from the
 * options alone, while OutputsOfRun also needs the segments declared in pass one. FindOutputClash
 * compares file identities instead of spellings and returns the refusal text. PrepareOutputs
 * claims files only after its checks have passed, so a refused run leaves them alone.
 */
#include "core/output/OutputPlan.h"

#include <cstdlib>

#include "core/output/DependencyFile.h"
#include "core/output/MemoryImage.h"
#include "core/output/ObjectFile.h"
#include "core/state/AssemblyState.h"
#include "platform/Console.h"

namespace {

// These texts appear in the refusal messages and are also compared in PrepareOutputs to pick
// outputs by kind, so each role needs its own wording.
constexpr std::string_view kListing = "the listing", kObject = "the object file",
                           kSymbols = "the symbol file", kSegment = "the segment file",
                           kImage = "the memory image", kCom = "the CP/M program",
                           kEquates = "the equate file", kMap = "the debug map",
                           kRule = "the dependency file";

void Add(std::vector<NamedOutput>& outputs, bool requested, const std::string& name,
         std::string_view role) {
  // An output without a name is dropped, so it never takes part in the clash check.
  if (requested && !name.empty()) outputs.push_back({name, role, false});
}

// The outputs whose names the options alone fix, whatever pass one finds.
void AddLateOutputs(std::vector<NamedOutput>& outputs, const Options& options) {
  Add(outputs, options.equFileRequested, options.equName, kEquates);
  Add(outputs, options.sldRequested, options.sldName, kMap);
  Add(outputs, options.depsRequested, DependencyFileName(options), kRule);
}

[[noreturn]] void Refuse(const AssemblyState& state, const std::string& problem) {
  // Flushing first lets pending console text come out ahead of the error line.
  ConsoleFlush();
  ConsoleErrorLine(std::string(state.backend->programName) + ": refused: " + problem);
  ConsoleFlush();
  std::exit(2);
}

}  // namespace

std::vector<NamedOutput> OutputsOfOptions(const Options& options) {
  std::vector<NamedOutput> outputs;
  Add(outputs, options.listingRequested, options.listingName, kListing);
  Add(outputs, true, options.objectName, kObject);
  // Pushed directly because Add would drop it when it is not requested. In that case sourceOnly
  // limits its check to the source, so an unrequested symbol file cannot clash with another
  // output.
  outputs.push_back({options.symbolName, kSymbols, !options.symbolFileRequested});
  Add(outputs, options.binaryRequested, options.binaryName, kImage);
  Add(outputs, options.comRequested, options.comName, kCom);
  AddLateOutputs(outputs, options);
  return outputs;
}

std::vector<NamedOutput> OutputsOfRun(const AssemblyState& state) {
  const Options& options = *state.options;
  std::vector<NamedOutput> outputs;
  Add(outputs, options.listingRequested, options.listingName, kListing);
  Add(outputs, options.symbolFileRequested, options.symbolName, kSymbols);
  if (!MultiFileMode(state)) {
    Add(outputs, true, options.objectName, kObject);
  } else {
    // Segments whose names differ only in leading dots share one file, as they are meant to.
    std::vector<std::string> named;
    for (const SymbolRecord* segment : state.segmentTable) {
      if (segment == nullptr) continue;
      std::string name = SegmentFileName(options, *segment);
      // Listing a shared file twice would make FindOutputClash report it as overwriting itself.
      bool again = false;
      for (const std::string& earlier : named) again = again || earlier == name;
      if (again) continue;
      named.push_back(name);
      Add(outputs, true, name, kSegment);
    }
  }
  for (const std::string& name : MemoryImageNames(state)) Add(outputs, true, name, kImage);
  Add(outputs, options.comRequested, options.comName, kCom);
  AddLateOutputs(outputs, options);
  return outputs;
}

std::string FindOutputClash(const std::vector<NamedOutput>& outputs, const HostFile& source,
                            const std::vector<ReadFile>& read) {
  const FileIdentity sourceIdentity = IdentityOfOpenFile(source);
  std::vector<FileIdentity> identities, readIdentities;
  // The identities are worked out once and kept in the order of their lists, so index i or j means
  // the same file in both vectors.
  for (const NamedOutput& output : outputs) identities.push_back(IdentityOfOutput(output.name));
  for (const ReadFile& file : read) readIdentities.push_back(IdentityOfHostPath(file.path));
  auto clash = [](const NamedOutput& output, std::string_view role, std::string_view name) {
    return std::string(output.role) + " " + output.name + " would overwrite " + std::string(role) +
           " " + std::string(name);
  };
  for (size_t i = 0; i < outputs.size(); ++i) {
    if (OneFile(identities[i], sourceIdentity)) return clash(outputs[i], "the source", source.name);
    if (outputs[i].sourceOnly) continue;
    for (size_t j = 0; j < read.size(); ++j) {
      if (OneFile(identities[i], readIdentities[j])) return clash(outputs[i], read[j].role, read[j].path);
    }
    // Looking only at earlier outputs compares each pair once and never an output with itself. If
    // the listing and the object file are both X.PRN, the message says that the object file would
    // overwrite the listing.
    for (size_t j = 0; j < i; ++j) {
      if (!outputs[j].sourceOnly && OneFile(identities[i], identities[j])) {
        return clash(outputs[i], outputs[j].role, outputs[j].name);
      }
    }
  }
  return "";
}

void PrepareOutputs(AssemblyState& state) {
  const Options& options = *state.options;
  std::vector<ReadFile> read;
  // Entry 0 is left out; the source is compared through its open file, state.sourceFile, instead.
  for (size_t i = 1; i < state.sourceFiles.size(); ++i) {
    const SourceFileEntry& file = state.sourceFiles[i];
    read.push_back({file.path, file.data ? "the placed file" : "the included file"});
  }
  const std::vector<NamedOutput> outputs = OutputsOfRun(state);
  std::string problem = FindOutputClash(outputs, state.sourceFile, read);
  // The rule is checked only when no clash was found, so a refusal names one problem. The
  // dependency file is not a target of its own rule.
  if (problem.empty() && options.depsRequested) {
    std::vector<std::string> targets;
    for (const NamedOutput& output : outputs) {
      if (output.role != kRule) targets.push_back(MapHostPath(output.name, false));
    }
    problem = MakeRuleProblem(state, targets);
  }
  // Refuse does not return, so the claims below are reached only when both checks found nothing.
  if (!problem.empty()) Refuse(state, problem);
  for (const NamedOutput& output : outputs) {
    if (output.role == kImage || output.role == kCom || output.role == kEquates) {
      ClaimOutputFile(output.name);
    }
  }
}
