#include "core/output/DependencyFile.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/state/AssemblyState.h"
#include "platform/PendingOutputs.h"

namespace {

// A path as make reads it in a rule: blanks and '#' escaped with a backslash, '$' doubled.
std::string MakeWord(std::string_view path) {
  std::string word;
  for (char ch : path) {
    if (ch == ' ' || ch == '\t' || ch == '#') word += '\\';
    if (ch == '$') word += '$';
    word += ch;
  }
  return word;
}

}  // namespace

void WriteDependencyFile(AssemblyState& state) {
  const Options& options = *state.options;
  if (!options.depsRequested) return;
  std::string name = options.depsName;
  if (name.empty()) name = OutputFileName(options, "", options.baseName + ".D");
  std::vector<std::string> targets =
      options.depsTargets.empty() ? PendingOutputPaths() : options.depsTargets;
  // A file both assembled and placed is named once, found by its path at once however many
  // files the run read.
  std::vector<std::string> inputs;
  std::unordered_set<std::string_view> named;
  for (const SourceFileEntry& file : state.sourceFiles) {
    if (named.insert(file.path).second) inputs.push_back(file.path);
  }
  HostFile rule;
  rule.shortWriteEndsRun = false;  // the outputs are whole without it; the status says so
  if (!CreateEmpty(rule, name)) {
    ReportIncompleteFile(rule, "create");
    return;
  }
  std::string line;
  // A requested image is held for removal before it is written, and again while it is
  // written: a target is named once, where it is written (a --deps-target given twice too).
  for (auto target = targets.begin(); target != targets.end(); ++target) {
    if (std::find(target + 1, targets.end(), *target) != targets.end()) continue;
    line.append(line.empty() ? "" : " ").append(MakeWord(*target));
  }
  line += ':';
  for (const std::string& input : inputs) {
    WriteText(rule, line);
    WriteTextLine(rule, " \\");
    line = " " + MakeWord(input);
  }
  WriteTextLine(rule, line);
  // None for the source itself, as GCC leaves it out: a lost source must still stop make.
  for (size_t i = 1; i < inputs.size(); ++i) {
    WriteTextLine(rule, "");
    WriteTextLine(rule, MakeWord(inputs[i]) + ":");
  }
  if (!CloseFile(rule)) ReportIncompleteFile(rule, "close");
}
