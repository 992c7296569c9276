#include "shell/ProgramEntry.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/directives/CommandLineNames.h"
#include "core/engine/AssemblyRun.h"
#include "core/output/OutputPlan.h"
#include "core/lex/OptionScanner.h"
#include "platform/Console.h"
#include "platform/HostFile.h"
#include "platform/PendingOutputs.h"
#include "shell/CommandLine.h"
#include "shell/LongOptions.h"
#include "shell/StampLine.h"
#ifdef CROSS8_LANGUAGE_SERVER
#include "lsp/StdioLoop.h"
#endif

namespace {

constexpr int kExitComplete = 0;
constexpr int kExitDiagnostics = 1;   // with --fail-on-errors; a refused image always
// Trouble: the set-up loop gives up when standard input ends (a prompt nobody can answer must
// not spin for ever), an unknown long option, and an output file that fell short; FailIo uses
// the same status.
constexpr int kExitTrouble = 2;

// The refusal of a command line whose outputs would overwrite the source or one another (as
// TEST..ASM, whose derived listing and object names are the source name again, or
// --deps=$< in a Makefile): one line, nothing written. The files the source includes are
// known only after pass one, which checks them again before pass two writes anything.
std::string OutputClashOfOptions(const Options& options, const HostFile& source) {
  return FindOutputClash(OutputsOfOptions(options), source, {});
}

#ifdef CROSS8_LANGUAGE_SERVER
// The options of every assembly the server makes: the long options that change what a source
// means, read as for a batch run; the switches and a source name have no place here.
std::string PrepareServerOptions(Options& options, const std::vector<char*>& arguments,
                                 const CpuBackend& backend) {
  if (arguments.size() > 1) return std::string("--lsp takes long options only, not ") + arguments[1];
  options.maxMachineLevel = options.undocumented ? kUndocumentedLevel : 1;
  std::string badDefine = ReadDefinedNames(options, backend);
  if (!badDefine.empty()) return badDefine;
  SetDefaultOptions(options);
  return "";
}

// The client's settings: the same long options, over those the server was started with.
std::string ReadServerArguments(Options& options, const std::vector<std::string>& given,
                                const CpuBackend& backend) {
  std::vector<std::string> texts = {backend.programName};
  texts.insert(texts.end(), given.begin(), given.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  std::vector<char*> remaining;
  std::string problem;
  const LongOptionOutcome outcome =
      TakeLongOptions(options, static_cast<int>(argv.size()), argv.data(), remaining, problem);
  if (outcome == LongOptionOutcome::Refused) return problem;
  if (outcome != LongOptionOutcome::Run) return "only options that change what a source means are settings";
  return PrepareServerOptions(options, remaining, backend);
}

int ServeLanguage(Options& options, const std::vector<char*>& arguments, const CpuBackend& backend) {
  std::string problem = PrepareServerOptions(options, arguments, backend);
  if (!problem.empty()) {
    PrintLongOptionProblem(backend, problem);
    return kExitTrouble;
  }
  return RunLanguageServer(options, backend, ReadServerArguments);
}
#endif

}  // namespace

int Main(int argc, char** argv, const CpuBackend& backend) {
  Options options;
  std::vector<char*> arguments;
  std::string problem;
  LongOptionOutcome outcome = TakeLongOptions(options, argc, argv, arguments, problem);
  // The table of times, for a run and for the language server alike.
  if (outcome == LongOptionOutcome::Run || outcome == LongOptionOutcome::LanguageServer) {
    problem = ChooseCycleTable(options, backend);
    if (!problem.empty()) outcome = LongOptionOutcome::Refused;
  }
  switch (outcome) {
    case LongOptionOutcome::Run: break;
    case LongOptionOutcome::Help: PrintHelp(backend); ConsoleFlush(); return kExitComplete;
    case LongOptionOutcome::Version: PrintVersion(backend); ConsoleFlush(); return kExitComplete;
    case LongOptionOutcome::Refused: PrintLongOptionProblem(backend, problem); return kExitTrouble;
    case LongOptionOutcome::LanguageServer:
#ifdef CROSS8_LANGUAGE_SERVER
      return ServeLanguage(options, arguments, backend);
#else
      return kExitTrouble;
#endif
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
  if (!ObtainSourceFile(options, count, arguments.data(), source, backend)) {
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

bool ObtainSourceFile(Options& options, int argc, char** argv, HostFile& source,
                      const CpuBackend& backend) {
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
    if (opened && options.commandErrorCount == 0) {
      std::string clash = options.assemble ? OutputClashOfOptions(options, source) : "";
      if (clash.empty()) break;
      CloseFile(source);
      ConsoleFlush();
      ConsoleErrorLine(std::string(backend.programName) + ": refused: " + clash);
      ConsoleFlush();
      std::exit(2);
    }
    CloseFile(source);
  }
  options.listingActive = options.listingRequested;
  options.parsingCommandLine = false;
  BuildStampLine(options, source);
  return true;
}
