#include "shell/ProgramEntry.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/directives/CommandLineNames.h"
#include "core/engine/AssemblyRun.h"
#include "core/lex/OptionScanner.h"
#include "platform/Console.h"
#include "platform/HostFile.h"
#include "platform/PendingOutputs.h"
#include "shell/CommandLine.h"
#include "shell/LongOptions.h"
#include "shell/StampLine.h"

namespace {

constexpr int kExitComplete = 0;
constexpr int kExitDiagnostics = 1;   // with --fail-on-errors; a refused image always
// Trouble: the set-up loop gives up when standard input ends (a prompt nobody can answer must
// not spin for ever), an unknown long option, and an output file that fell short; FailIo uses
// the same status.
constexpr int kExitTrouble = 2;

// True when one of the files the run will write is the open source itself, as with
// TEST..ASM, whose derived listing and object names are the source name again. The symbol
// file is checked even without D, since a .COMMAND line may ask for it.
bool WouldOverwriteSource(const Options& options, const HostFile& source) {
  std::string_view listing;
  if (options.listingRequested) listing = options.listingName;
  std::string_view binary, com, equ, sld;
  if (options.binaryRequested) binary = options.binaryName;
  if (options.comRequested) com = options.comName;
  if (options.equFileRequested) equ = options.equName;
  if (options.sldRequested) sld = options.sldName;
  const std::string_view outputs[] = {listing, options.objectName, options.symbolName,
                                      binary, com, equ, sld};
  for (std::string_view name : outputs) {
    if (!name.empty() && SameHostFile(source, name)) {
      ConsoleLine(" output file would overwrite source: " + std::string(name));
      return true;
    }
  }
  return false;
}

// A base name with a '.' of its own keeps both the listing and the object file from getting
// an extension, so without a P device they would be one file, each run clobbering the other.
bool OutputsShareOneFile(const Options& options) {
  if (!options.listingRequested) return false;
  if (!NamesOneFile(options.listingName, options.objectName)) return false;
  ConsoleLine(" listing and object file would share one name: " + options.objectName);
  return true;
}

}  // namespace

int Main(int argc, char** argv, const CpuBackend& backend) {
  Options options;
  std::vector<char*> arguments;
  std::string problem;
  switch (TakeLongOptions(options, argc, argv, arguments, problem)) {
    case LongOptionOutcome::Run: break;
    case LongOptionOutcome::Help: PrintHelp(backend); ConsoleFlush(); return kExitComplete;
    case LongOptionOutcome::Version: PrintVersion(backend); ConsoleFlush(); return kExitComplete;
    case LongOptionOutcome::Refused: PrintLongOptionProblem(backend, problem); return kExitTrouble;
  }
  if (std::string badCycles = ChooseCycleTable(options, backend); !badCycles.empty()) {
    PrintLongOptionProblem(backend, badCycles);
    return kExitTrouble;
  }
  InstallInterruptCleanup();
  int count = static_cast<int>(arguments.size());
  std::string namedAlso = SourceNamedInArguments(options, count, arguments.data());
  if (!namedAlso.empty()) {
    PrintLongOptionProblem(backend, "--source names the source, and so does " + namedAlso);
    return kExitTrouble;
  }
  options.maxMachineLevel = options.undocumented ? kUndocumentedLevel : 1;
  // Read once the names the source may use are known, and before anything is shown or written.
  std::string badDefine = ReadDefinedNames(options, backend);
  if (!badDefine.empty()) {
    PrintLongOptionProblem(backend, badDefine);
    return kExitTrouble;
  }
  options.assemble = true;
  ShowBanner(options, backend);
  SetDefaultOptions(options);
  HostFile source;
  if (!ObtainSourceFile(options, count, arguments.data(), source)) {
    ConsoleLine(NeverPrompts(options) ? " no usable source and no prompt: assembly abandoned"
                                      : " no more input: assembly abandoned");
    ConsoleFlush();
    return kExitTrouble;
  }
  int status = kExitComplete;
  if (options.assemble) {
    options.inputName = options.sourceName;
    int64_t total = RunAssembly(options, backend, source);
    if (options.failOnErrors && total != 0) status = kExitDiagnostics;
    // A refused image is a failed build; bytes loaded twice only with --fail-on-errors.
    if (options.imageFaults != 0 || (options.failOnErrors && options.imageOverlaps != 0)) {
      status = kExitDiagnostics;
    }
  } else if (!CloseFile(source)) {
    FailIo("close", source.name);
  }
  if (AnyFileFellShort()) status = kExitTrouble;
  ConsoleFlush();
  return status;
}

void ShowBanner(Options& options, const CpuBackend& backend) {
  options.objectFormat = 0;
  if (options.quiet) return;
  ConsoleLine(std::string(backend.processorWord) + " Cross Assembler");
  ConsoleLine("  two passes, one source file per run");
  ConsoleLine("  object output as Intel hex records or Motorola S-records");
  ConsoleLine("  listing, symbol table and symbol file on request");
}

bool ObtainSourceFile(Options& options, int argc, char** argv, HostFile& source) {
  options.commandErrorCount = 0;
  bool openFailed = false;
  for (;;) {
    PrintCommandErrors(options);
    if (openFailed) ConsoleLine(" cannot find file: " + options.sourceName);
    if (!ReadCommandText(options, argc, argv)) return false;
    ScanOptionText(options, nullptr);
    DeriveFileNames(options);

    // A folder, a FIFO, a terminal or a device cannot be read a second time for pass two; a
    // name that cannot name a file at all is no missing file either: both end the run.
    bool opened = OpenForReading(source, options.sourceName);
    if (opened && !IsRegularFile(source)) FailIoBecause("read", source.name, kNotARegularFile);
    if (!opened) {
      std::string reason = WhyNameIsNoSource(source);
      if (!reason.empty()) FailIoBecause("read", source.name, reason.c_str());
    }
    openFailed = !opened;
    if (opened && options.commandErrorCount == 0 &&
        !(options.assemble &&
          (WouldOverwriteSource(options, source) || OutputsShareOneFile(options)))) {
      break;
    }
    CloseFile(source);
  }
  options.listingActive = options.listingRequested;
  options.parsingCommandLine = false;
  BuildStampLine(options, source);
  return true;
}
