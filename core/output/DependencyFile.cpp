#include "core/output/DependencyFile.h"

#include <algorithm>
#include <string>
#include <string_view>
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
  std::vector<std::string> inputs;
  for (const SourceFileEntry& file : state.sourceFiles) {
    if (std::find(inputs.begin(), inputs.end(), file.path) == inputs.end()) inputs.push_back(file.path);
  }
  HostFile rule;
  rule.overlay = state.overlay;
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
