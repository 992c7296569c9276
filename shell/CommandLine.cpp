#include "shell/CommandLine.h"

#include <string>
#include <string_view>

#include "core/lex/OptionScanner.h"
#include "platform/Console.h"

namespace {

// True when the name has a '.' at its second position or later, which keeps it from
// getting a default extension.
bool HasInnerDot(const std::string& name) {
  size_t dot = name.find('.');
  return dot != std::string::npos && dot >= 1;
}

// A name without an extension gets ".ASM"; baseName is the name without its extension.
void SplitExtension(Options& options, std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    options.baseName = name;
    name += ".ASM";
  } else if (name[dot - 1] == '.') {
    options.baseName = name;
  } else {
    options.baseName = name.substr(0, dot);
  }
}

std::string Limited(std::string_view text) {
  return std::string(text.substr(0, kMaxNameLength));
}

// The names and devices start empty at every set-up attempt; the switches carry over.
void ClearAttemptFields(Options& options) {
  for (std::string* text : {&options.listingDevice, &options.tSwitchDevice, &options.sourceName,
                            &options.baseName, &options.listingName, &options.objectName,
                            &options.symbolName, &options.sourceDevice, &options.sourcePath,
                            &options.deviceWord, &options.binaryName, &options.comName,
                            &options.equName, &options.sldName}) {
    text->clear();
  }
  options.sourceGiven = false;
}

// The source name of the switch text: the extension rule, then device and path in front.
void DeriveSourceName(Options& options) {
  std::string name = options.sourceName;
  SplitExtension(options, name);
  options.sourceName = Limited(options.sourceDevice + options.sourcePath + name);
}

// The --source path as given, with only the extension rule applied to its last part; the
// outputs take that part's base name in capitals, as names from the switch text have them.
void DeriveGivenSourceName(Options& options) {
  const std::string& path = options.givenSourcePath;
  size_t folderEnd = path.find_last_of("/\\:");
  folderEnd = folderEnd == std::string::npos ? 0 : folderEnd + 1;
  std::string name = path.substr(folderEnd);
  SplitExtension(options, name);
  for (char& ch : options.baseName) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  options.sourceName = path.substr(0, folderEnd) + name;
}

}  // namespace

void SetDefaultOptions(Options& options) {
  options.symbolFileRequested = false;
  options.pageLength = 66;
  options.pageWidth = 132;
  options.listingRequested = true;
  options.listingActive = true;
  options.listingFixed = false;
  // The highest level accepted: 1, or the undocumented level with --undocumented.
  options.machineLevel = options.maxMachineLevel;
  options.singleObjectFile = true;
  options.symbolTableRequested = true;
  options.parsingCommandLine = true;
  options.useProgramArguments = true;
  options.commandErrorCount = 0;
  ClearAttemptFields(options);
}

bool ReadCommandText(Options& options, int argc, char** argv) {
  ClearAttemptFields(options);
  options.commandText.clear();

  // With --source the arguments left are switches only, and there may be none.
  if (options.useProgramArguments && (argc > 1 || !options.givenSourcePath.empty())) {
    for (int i = 1; i < argc && options.commandText.size() < kMaxCommandLength; ++i) {
      options.commandText.append(argv[i]);
    }
    if (options.commandText.size() > kMaxCommandLength) options.commandText.resize(kMaxCommandLength);
    options.useProgramArguments = false;
    return true;
  }
  if (NeverPrompts(options)) return false;

  ConsoleLine("Usage [+-A +-Hdd +-L +-Md +-O +-Pdev: +-S +-Tdev: +-Wdd filename]");
  ConsoleWrite("source file name [.ASM assumed]: ");
  std::string line;
  bool gotLine = ConsoleReadLine(line);
  ConsoleLine("");
  if (!gotLine) return false;
  if (line.size() > kMaxCommandLength) line.resize(kMaxCommandLength);
  options.commandText = line;
  return true;
}

void DeriveFileNames(Options& options) {
  if (options.givenSourcePath.empty()) {
    DeriveSourceName(options);
  } else {
    DeriveGivenSourceName(options);
  }
  const std::string& base = options.baseName;
  std::string withExtension = HasInnerDot(base) ? base : base + ".LST";
  options.listingName = OutputFileName(options, options.listingDevice, withExtension);
  options.symbolName = OutputFileName(options, options.listingDevice, base + ".sym");
  options.objectName = OutputFileName(options, "", HasInnerDot(base) ? base : base + ".OBJ");
  // Always with their extension: a base name with a dot of its own must not make an image
  // the object file.
  options.binaryName = OutputFileName(options, "", base + ".BIN");
  options.comName = OutputFileName(options, "", base + ".COM");
  options.equName = OutputFileName(options, "", base + ".EQU");
  // A file named by --sld=FILE is taken as given, like --source.
  options.sldName = options.sldGivenName.empty() ? OutputFileName(options, "", base + ".SLD")
                                                 : options.sldGivenName;
}

bool NeverPrompts(const Options& options) {
  return options.noPrompt || !options.givenSourcePath.empty();
}

std::string SourceNamedInArguments(const Options& options, int argc, char** argv) {
  if (options.givenSourcePath.empty() || argc <= 1) return "";
  Options probe = options;
  SetDefaultOptions(probe);
  if (!ReadCommandText(probe, argc, argv)) return "";
  ScanOptionText(probe, nullptr);
  return probe.sourceGiven ? probe.sourceName : "";
}
