#include "shell/LongOptions.h"

#include <string_view>

#include "platform/Console.h"

#ifndef CROSS8_VERSION
#define CROSS8_VERSION "unknown"
#endif

namespace {

bool IsLongOption(std::string_view argument) { return argument.substr(0, 2) == "--"; }

// Returns false for an option this program does not know.
bool ApplyLongOption(Options& options, std::string_view option, LongOptionOutcome& request) {
  if (option == "--help") {
    request = LongOptionOutcome::Help;
  } else if (option == "--version") {
    if (request != LongOptionOutcome::Help) request = LongOptionOutcome::Version;
  } else if (option == "--quiet") {
    options.quiet = true;
  } else if (option == "--fail-on-errors") {
    options.failOnErrors = true;
  } else if (option == "--diagnostic-format=console") {
    options.diagnosticFormat = DiagnosticFormat::Console;
  } else if (option == "--diagnostic-format=gnu") {
    options.diagnosticFormat = DiagnosticFormat::Gnu;
  } else if (option == "--diagnostic-format=vc") {
    options.diagnosticFormat = DiagnosticFormat::Vc;
  } else {
    return false;
  }
  return true;
}

constexpr std::string_view kHelpBody = R"(
Switches (joined without separators, then scanned as one text; + turns on, - off):
  +-A       assemble after set-up (on); -A only checks that the source exists
  +AM +AI   object file as Motorola S-records / Intel hex records (Intel hex)
  +-D       write the symbol file NAME.sym (off)
  +-Hdd     listing page length in lines (66)
  +-L       write the listing NAME.LST (on)
  +-Md      machine level (1)
  +-O       one object file (on); -O with segments writes one SEGNAME.SEG per segment
  +-Pdev:   device prefix of the listing and symbol file names
  +-S       symbol table at the end of the listing (on)
  +-Tdev:   recorded, used by no file name
  +-Wdd     width of the symbol table listing (132)
  filename  the source file; .ASM is assumed without an extension
Without a file name the program prints its usage line and prompts for the same text.

Long options (anywhere among the arguments, never part of the joined text):
  --help                       this text
  --version                    the program's name and version
  --quiet                      no banner, progress or summary lines; diagnostics still shown
  --fail-on-errors             exit status 1 when the summary counts any diagnostic
  --diagnostic-format=gnu      each diagnostic on standard error as
                               FILE:LINE:COLUMN: error: TEXT [N]   (or warning)
  --diagnostic-format=vc       each diagnostic on standard error as
                               FILE(LINE,COLUMN): error N: TEXT   (or warning)
  --diagnostic-format=console  the console lines (the default)

Files written, in the current directory: NAME.OBJ (object file), NAME.LST (listing),
NAME.sym (symbol file, +D), SEGNAME.SEG (-O with segments); z0z0z0z0.tmp and z1z1z1z1.tmp
only while a large source is assembled.

Exit status:
  0  the assembly ran to its end
  1  it reported diagnostics and --fail-on-errors was given
  2  an input/output failure ended the run, an unknown long option was given, or standard
     input ended while the program was asking for a source file
)";

}  // namespace

LongOptionOutcome TakeLongOptions(Options& options, int argc, char** argv,
                                  std::vector<char*>& remaining, std::string& unknown) {
  LongOptionOutcome request = LongOptionOutcome::Run;
  remaining.clear();
  if (argc > 0) remaining.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (!IsLongOption(argument)) {
      remaining.push_back(argv[i]);
    } else if (!ApplyLongOption(options, argument, request) && unknown.empty()) {
      unknown = argument;
    }
  }
  return unknown.empty() ? request : LongOptionOutcome::Unknown;
}

void PrintHelp(const CpuBackend& backend) {
  std::string name = backend.programName;
  ConsoleLine("Usage: " + name + " [long options] [switches] filename [switches]");
  ConsoleLine("Assembles one " + std::string(backend.processorWord) +
              " source file in two passes into an object file, a listing and, on request,");
  ConsoleLine("a symbol file.");
  // Line by line, so that each ends as the host's console expects.
  for (std::string_view body = kHelpBody; !body.empty();) {
    size_t end = body.find('\n');
    ConsoleLine(body.substr(0, end));
    body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
  }
  ConsoleLine("");
  ConsoleLine("Full manual: man " + name + ", and docs/manual.md (installed as share/doc/cross8/manual.md).");
}

void PrintVersion(const CpuBackend& backend) {
  ConsoleLine(std::string(backend.programName) + " " + CROSS8_VERSION);
}

void PrintUnknownOption(const CpuBackend& backend, const std::string& option) {
  std::string name = backend.programName;
  ConsoleErrorLine(name + ": unknown option " + option + " (" + name + " --help lists the options)");
}
