#include "core/output/DependencyFile.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/state/AssemblyState.h"
#include "platform/PendingOutputs.h"

namespace {

// What GNU make reads as a file name. Escaped with a backslash: a blank, '#', ':' (but a drive
// letter's, where the host has drives), the wildcards "*?[]", '|' among prerequisites (an
// order-only mark there) and '%' among targets (a pattern there); '$' doubled; backslashes
// before an escaped character doubled. Make has no form for a line end, ';' (a recipe
// follows), '=' or a tab in a target (an assignment), a trailing backslash (the line goes
// on), a leading '~' (a home folder) or a name ending "(...)" (an archive member): false.
bool MakeWord(std::string_view path, bool target, std::string& word) {
  word.clear();
  if (path.empty() || path.back() == '\\' || path.front() == '~') return false;
  if (path.back() == ')' && path.find('(') != std::string_view::npos) return false;
  const bool drive = path.size() >= 2 && path[1] == ':' && IsAbsoluteHostPath(path.substr(0, 2));
  size_t backslashes = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const char ch = path[i];
    if (ch == '\r' || ch == '\n' || ch == ';' || ch == '=' || ch == '\t') return false;
    bool escaped = ch == ' ' || ch == '#' || ch == '*' || ch == '?' || ch == '[' || ch == ']' ||
                   (ch == ':' && !(drive && i == 1)) || (ch == '|' && !target) ||
                   (ch == '%' && target);
    if (escaped) word.append(backslashes, '\\').append(1, '\\');
    backslashes = ch == '\\' ? backslashes + 1 : 0;
    if (ch == '$') word += '$';
    word += ch;
  }
  return true;
}

std::string Unreadable(std::string_view path) {
  return "make cannot read the file name \"" + std::string(path) + "\" of the dependency rule";
}

std::vector<std::string> Targets(const AssemblyState& state) {
  const Options& options = *state.options;
  std::vector<std::string> targets = options.depsTargets.empty() ? PendingOutputPaths() : options.depsTargets;
  std::vector<std::string> once;
  for (const std::string& target : targets) {
    if (std::find(once.begin(), once.end(), target) == once.end()) once.push_back(target);
  }
  return once;
}

// The source first, then each file read or looked for, each once.
std::vector<std::string> Prerequisites(const AssemblyState& state) {
  // A file both assembled and placed is named once, found by its path at once however many
  // files the run read.
  std::vector<std::string> inputs;
  std::unordered_set<std::string_view> named;
  auto add = [&inputs, &named](const std::string& path) {
    if (named.insert(path).second) inputs.push_back(path);
  };
  for (const SourceFileEntry& file : state.sourceFiles) add(file.path);
  for (const std::string& path : state.missingFiles) add(path);
  return inputs;
}

}  // namespace

std::string DependencyFileName(const Options& options) {
  return options.depsName.empty() ? OutputFileName(options, "", options.baseName + ".D")
                                  : options.depsName;
}

std::string MakeRuleProblem(const AssemblyState& state, const std::vector<std::string>& outputs) {
  const Options& options = *state.options;
  std::string word;
  for (const std::string& target : options.depsTargets.empty() ? outputs : options.depsTargets) {
    if (!MakeWord(target, true, word)) return Unreadable(target);
  }
  for (const std::string& input : Prerequisites(state)) {
    if (!MakeWord(input, false, word) || !MakeWord(input, true, word)) return Unreadable(input);
  }
  return "";
}

void WriteDependencyFile(AssemblyState& state) {
  const Options& options = *state.options;
  if (!options.depsRequested) return;
  const std::string name = DependencyFileName(options);
  const std::vector<std::string> targets = Targets(state);
  const std::vector<std::string> inputs = Prerequisites(state);
  // A rule cut short would stop every later make: the run fails as for the object file, and
  // every output goes with it.
  HostFile rule;
  rule.overlay = state.overlay;
  if (!CreateEmpty(rule, name)) FailIo("create", name);
  std::string line, word;
  for (const std::string& target : targets) {
    MakeWord(target, true, word);
    line.append(line.empty() ? "" : " ").append(word);
  }
  line += ':';
  // Outputs that are all devices (the null device) leave the rule without targets, which
  // make cannot read: only the empty targets are written then.
  for (const std::string& input : inputs) {
    if (targets.empty()) break;
    WriteText(rule, line);
    WriteTextLine(rule, " \\");
    MakeWord(input, false, word);
    line = " " + word;
  }
  if (!targets.empty()) WriteTextLine(rule, line);
  // None for the source itself, as GCC leaves it out: a lost source must still stop make.
  for (size_t i = 1; i < inputs.size(); ++i) {
    if (!targets.empty() || i > 1) WriteTextLine(rule, "");
    MakeWord(inputs[i], true, word);
    WriteTextLine(rule, word + ":");
  }
  if (!CloseFile(rule)) FailIo("write", name);
}
