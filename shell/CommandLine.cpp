#include "shell/CommandLine.h"

#include <string>

#include "platform/Console.h"

namespace {

// True when the name has a '.' at its second position or later, which keeps it from
// getting a default extension.
bool HasInnerDot(const std::string& name) {
  size_t dot = name.find('.');
  return dot != std::string::npos && dot >= 1;
}

std::string Limited(std::string text) {
  if (text.size() > kMaxNameLength) text.resize(kMaxNameLength);
  return text;
}

// The names and devices start empty at every set-up attempt; the switches carry over.
void ClearAttemptFields(Options& options) {
  for (std::string* text : {&options.listingDevice, &options.tSwitchDevice, &options.sourceName,
                            &options.baseName, &options.listingName, &options.objectName,
                            &options.symbolName, &options.sourceDevice, &options.sourcePath,
                            &options.deviceWord, &options.binaryName, &options.comName,
                            &options.equName}) {
    text->clear();
  }
  options.sourceGiven = false;
}

}  // namespace

void SetDefaultOptions(Options& options) {
  options.symbolFileRequested = false;
  options.pageLength = 66;
  options.pageWidth = 132;
  options.listingRequested = true;
  options.listingActive = true;
  options.listingFixed = false;
  options.machineLevel = 1;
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

  if (argc > 1 && options.useProgramArguments) {
    for (int i = 1; i < argc && options.commandText.size() < kMaxCommandLength; ++i) {
      options.commandText.append(argv[i]);
    }
    if (options.commandText.size() > kMaxCommandLength) options.commandText.resize(kMaxCommandLength);
    options.useProgramArguments = false;
    return true;
  }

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
  std::string name = options.sourceName;
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    options.baseName = name;
    name += ".ASM";
  } else if (name[dot - 1] == '.') {
    options.baseName = name;
  } else {
    options.baseName = name.substr(0, dot);
  }
  options.sourceName = Limited(options.sourceDevice + options.sourcePath + name);

  const std::string& base = options.baseName;
  std::string withExtension = HasInnerDot(base) ? base : base + ".LST";
  options.listingName = Limited(options.listingDevice + withExtension);
  options.symbolName = Limited(options.listingDevice + base + ".sym");
  options.objectName = Limited(HasInnerDot(base) ? base : base + ".OBJ");
  // Always with their extension: a base name with a dot of its own must not make an image
  // the object file.
  options.binaryName = Limited(base + ".BIN");
  options.comName = Limited(base + ".COM");
  options.equName = Limited(base + ".EQU");
}
