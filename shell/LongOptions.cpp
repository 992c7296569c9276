/*
 * Sorts the program's arguments into long options and the rest, and prints the help, version and
 * refusal texts that go with them. One table drives both sides: TakeLongOptions finds an
 * argument's row and lets its setter write into Options, and PrintHelp walks the same rows for
 * their usage and help text. Problems travel as strings, with "" meaning that all is well. Rules
 * that join several options are checked only after the last argument, and the word of --cycles
 * waits for ChooseCycleTable, because only the backend knows the names of its tables.
 */
#include "shell/LongOptions.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/state/SymbolRecord.h"
#include "platform/Console.h"
#include "platform/HostFile.h"

#ifndef CROSS8_VERSION
// A build that defines no CROSS8_VERSION still compiles, and --version then shows this word after
// the program's name. A definition from the build has to be a quoted string, since PrintVersion
// joins it to a std::string.
#define CROSS8_VERSION "unknown"
#endif

namespace {

// What a row's setter returns for a value it does not know: the argument is then named as an
// unknown option, as for a name no row has.
constexpr std::string_view kUnknownValue = "\x01";

// A number as the image options take it: decimal, 0x followed by hex digits, or hex digits
// followed by H; with kilobytes set also decimal followed by K (8K is 8192). Returns false
// for anything else or a value above limit.
bool ReadImageNumber(std::string_view text, uint32_t limit, bool kilobytes, uint32_t& value) {
  auto hexDigit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  // The prefix or suffix is cut off first, so the loop below sees digits only: 76H becomes "76" in
  // base 16, which is 118, and 8K becomes "8" with scale 1024. The forms exclude each other, so
  // 0x10H fails at its H.
  uint32_t base = 10, scale = 1;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.size() > 1 && (text.back() == 'H' || text.back() == 'h')) {
    base = 16;
    text.remove_suffix(1);
  } else if (kilobytes && text.size() > 1 && (text.back() == 'K' || text.back() == 'k')) {
    scale = 1024;
    text.remove_suffix(1);
  }
  // Without this an empty value, as in --fill=, would pass the loop untouched and be read as 0.
  if (text.empty()) return false;
  uint64_t number = 0;
  for (char c : text) {
    int digit = hexDigit(c);
    // The digit helper knows hex letters in any base, so the base decides here: FF without a mark
    // is refused because 15 is not below 10, while FFH gives 255. The test for a negative digit
    // must come first, as the cast would turn -1 into a huge number.
    if (digit < 0 || static_cast<uint32_t>(digit) >= base) return false;
    number = number * base + static_cast<uint32_t>(digit);
    // Testing after each digit keeps number at or below limit before the next multiplication, so
    // even a very long run of digits cannot overflow the 64 bits. With limit 10000H, 64K is
    // exactly 65536 and passes; 65K is 66560 and fails. The caller's value is written only on
    // success.
    if (number * scale > limit) return false;
  }
  value = static_cast<uint32_t>(number * scale);
  return true;
}

// Builds the text for a value that is known to be wrong, in the form "--fill=300: the fill byte is
// ...". It writes "=" even when the value came as the next argument.
std::string BadValue(std::string_view option, std::string_view value, std::string_view rule) {
  std::string problem(option);
  problem.append("=").append(value).append(": ").append(rule);
  return problem;
}

// One option, or one further line of help. A row with a null apply exists for --help alone: the
// lookups skip it, so whatever row they return can have its setter called. Setters are plain
// function pointers, so the lambdas can capture nothing and have to work through their parameters;
// they see no backend, and a check that needs one must happen later.
struct LongOptionRow {
  std::string_view name;       // "--diagnostic-format"
  bool takesValue;
  std::string_view usage;      // as --help shows it, at most 28 characters
  std::string_view help;       // --help text; each '\n' starts a line under the first
  // Sets what the option sets; returns what is wrong with the value, or "" when it is good.
  std::string (*apply)(Options& options, LongOptionOutcome& request, std::string_view value);
  // Counts only where takesValue is true. The setter then gets an empty value when there is no
  // "=", so --deps and --deps= have the same effect.
  bool valueOptional = false;  // the value only after "=": the next argument is never taken
};

// The order here is the order in --help, so a row with a null setter has to stay right after the
// option it continues. Names must be unique, as FindRow returns the first match. The limits in the
// help texts repeat those in the setters and have to change together with them.
constexpr LongOptionRow kLongOptions[] = {
    {"--help", false, "--help", "this text",
     [](Options&, LongOptionOutcome& request, std::string_view) -> std::string {
       // The requests have ranks, so that the order of the arguments does not matter: help
       // replaces whatever was asked before, version replaces all but help, and the language
       // server replaces only a plain run.
       request = LongOptionOutcome::Help;
       return "";
     }},
    {"--version", false, "--version", "the program's name and version",
     [](Options&, LongOptionOutcome& request, std::string_view) -> std::string {
       if (request != LongOptionOutcome::Help) request = LongOptionOutcome::Version;
       return "";
     }},
#ifdef CROSS8_LANGUAGE_SERVER
    {"--lsp", false, "--lsp",
     "be a language server for an editor on\nstandard input and output (see the manual)",
     [](Options&, LongOptionOutcome& request, std::string_view) -> std::string {
       if (request == LongOptionOutcome::Run) request = LongOptionOutcome::LanguageServer;
       return "";
     }},
#endif
    {"--quiet", false, "--quiet", "no banner, progress or summary lines;\ndiagnostics still shown",
     [](Options& options, LongOptionOutcome&, std::string_view) -> std::string {
       options.quiet = true;
       return "";
     }},
    {"--fail-on-errors", false, "--fail-on-errors", "exit status 1 when the summary counts\nany diagnostic",
     [](Options& options, LongOptionOutcome&, std::string_view) -> std::string {
       options.failOnErrors = true;
       return "";
     }},
    {"--source", true, "--source=PATH", "the source file, its path taken as written:\nnever scanned for switches, any length;\n.ASM added when it has no extension",
     [](Options& options, LongOptionOutcome&, std::string_view value) -> std::string {
       if (value.empty()) return "option --source needs a file name";
       // A path that is not empty serves as the sign that the option was given, here and in
       // NeverPrompts and DeriveFileNames. That is why an empty path is refused just above.
       if (!options.givenSourcePath.empty()) return "option --source given twice";
       options.givenSourcePath = value;
       return "";
     }},
    {"--output-dir", true, "--output-dir=DIR", "write every file into the folder DIR, not\nthe current directory (+P still applies)",
     [](Options& options, LongOptionOutcome&, std::string_view value) -> std::string {
       if (value.empty()) return "option --output-dir needs a folder";
       std::string folder(value);
       // The folder is tested while the arguments are read, so a bad one is refused before any
       // assembly starts, and outputDirectory keeps its former value.
       std::string problem = FolderWriteProblem(folder);
       if (!problem.empty()) return "cannot write into the folder " + folder + ": " + problem;
       options.outputDirectory = folder;
       return "";
     }},
    {"--include-dir", true, "--include-dir=DIR",
     "look for .INCLUDE and .INCBIN files in DIR\nafter the including file's folder;\nrepeated: searched in the order given",
     [](Options& options, LongOptionOutcome&, std::string_view value) -> std::string {
       if (value.empty()) return "option --include-dir needs a folder";
       std::string folder(value);
       std::string problem = FolderReadProblem(folder);
       if (!problem.empty()) return "cannot look for files in the folder " + folder + ": " + problem;
       options.includeFolders.push_back(folder);
       return "";
     }},
    {"--deps", true, "--deps[=FILE]",
     "also a make rule: the files written depend\non the source and every file it reads\n(NAME.D beside the outputs by default)",
     [](Options& options, LongOptionOutcome&, std::string_view value) -> std::string {
       options.depsRequested = true;
       // Stays empty when no file was named, which leaves depsRequested as the only sign that the
       // rule is wanted.
       options.depsName = value;
       return "";
     },
     true},
    {"--deps-target", true, "--deps-target=NAME",
     "the --deps rule's target is NAME, not the\nfiles written (a build tool's mark file);\nrepeated: one target each",
     [](Options& options, LongOptionOutcome&, std::string_view value) -> std::string {
       if (value.empty()) return "option --deps-target needs a file name";
       options.depsTargets.emplace_back(value);
       return "";
     }},
    {"--no-prompt", false, "--no-prompt", "never prompt: without a usable source the\nrun ends with status 2",
     [](Options& options, LongOptionOutcome&, std::string_view) -> std::string {
       options.noPrompt = true;
       return "";
     }},
    {"--diagnostic-format", true, "--diagnostic-format=gnu",
     "each diagnostic on standard error as\nFILE:LINE:COLUMN: error: TEXT [N]",
     [](Options& options, LongOptionOutcome&, std::string_view value) -> std::string {
       constexpr struct {
         std::string_view word;
         DiagnosticFormat format;
       } kFormats[] = {{"console", DiagnosticFormat::Console},
                       {"gnu", DiagnosticFormat::Gnu},
                       {"vc", DiagnosticFormat::Vc}};
       for (const auto& [word, format] : kFormats) {
         if (value == word) {
           options.diagnosticFormat = format;
           return "";
         }
       }
       // Unlike --symbols, which explains a bad value, this makes ApplyLongOption report the whole
       // argument as unknown, for example "unknown option --diagnostic-format=xyz".
       return std::string(kUnknownValue);
     }},
    {"", false, "--diagnostic-format=vc",
     "each diagnostic on standard error as\nFILE(LINE,COLUMN): error N: TEXT\n(warning for a warning)", nullptr},
    {"", false, "--diagnostic-format=console", "the console lines (the default)", nullptr},
    {"--undocumented", false, "--undocumented",
     "also the instructions the data sheets\nleft out ({undocumented}, ...), as\nmachine level 2; +M1 warns on their use",
     [](Options& options, LongOptionOutcome&, std::string_view) -> std::string {
       options.undocumented = true;
       return "";
     }},
    {"--binary", false, "--binary",
     "also NAME.BIN: the memory image of the\nloaded bytes, lowest to highest address\n(SEGNAME.BIN per segment with -O)",
     [](Options& options, LongOptionOutcome&, std::string_view) -> std::string {
       options.binaryRequested = true;
       return "";
     }},
    {"--fill", true, "--fill=BYTE", "the byte in gaps and padding (FFH);\n0 to 255: 118, 0x76 or 76H",
     [](Options& options, LongOptionOutcome&, std::string_view value) -> std::string {
       uint32_t number = 0;
       if (!ReadImageNumber(value, 0xFF, false, number)) {
         return BadValue("--fill", value, "the fill byte is 0 to 255 (decimal, 0x.. or ..H)");
       }
       // A flag of its own is needed because every byte is a valid fill, 0 included, so fillByte
       // alone could not tell whether the option was given. The image start has a flag for the
       // same reason, since 0 is a valid address.
       options.fillGiven = true;
       options.fillByte = static_cast<uint8_t>(number);
       return "";
     }},
    {"--image-start", true, "--image-start=ADDRESS", "the image begins here, not at the\nlowest loaded byte",
     [](Options& options, LongOptionOutcome&, std::string_view value) -> std::string {
       uint32_t number = 0;
       if (!ReadImageNumber(value, 0xFFFF, false, number)) {
         return BadValue("--image-start", value, "the image start is an address, 0 to FFFFH");
       }
       options.imageStartGiven = true;
       options.imageStart = static_cast<uint16_t>(number);
       return "";
     }},
    {"--image-size", true, "--image-size=SIZE", "the image is exactly this long: 1 to\n65536 bytes, or 8K, 32K, ...",
     [](Options& options, LongOptionOutcome&, std::string_view value) -> std::string {
       uint32_t number = 0;
       // Zero has to be refused here because imageSize 0 stands for "not given" in
       // CheckImageOptions. The number is 32 bits wide, since the largest size, 65536, does not
       // fit in 16.
       if (!ReadImageNumber(value, 0x10000, true, number) || number == 0) {
         return BadValue("--image-size", value, "the image size is 1 to 65536 bytes, or 1K to 64K");
       }
       options.imageSize = number;
       return "";
     }},
    {"--com", false, "--com", "also NAME.COM: the CP/M program, from\n0100H to the highest loaded byte",
     [](Options& options, LongOptionOutcome&, std::string_view) -> std::string {
       options.comRequested = true;
       return "";
     }},
    {"--define", true, "--define=NAME[=VALUE]",
     "NAME an equate of VALUE (1 without one)\nbefore the first line, VALUE written as\nin a source: 10, 0C000H, 'A', -1;\nrepeatable",
     [](Options& options, LongOptionOutcome&, std::string_view value) -> std::string {
       if (value.empty()) return "option --define needs a name";
       options.defineTexts.emplace_back(value);
       return "";
     }},
    {"--symbols", true, "--symbols=equ", "also NAME.EQU: NAME: equ 0xHHHH for each\nlabel and equate (for disassemblers)",
     [](Options& options, LongOptionOutcome&, std::string_view value) -> std::string {
       constexpr struct {
         std::string_view word;
         // A pointer to the Options flag that the word turns on, so another format needs only a
         // row here and a flag in Options. As the option may be repeated, the flags add up.
         bool Options::*flag;
       } kSymbolFormats[] = {{"equ", &Options::equFileRequested}};
       for (const auto& [word, flag] : kSymbolFormats) {
         if (value == word) {
           options.*flag = true;
           return "";
         }
       }
       return BadValue("--symbols", value, "unknown symbol file format (equ is known)");
     }},
    {"--sld", true, "--sld[=FILE]", "also NAME.SLD (or FILE): the debug map of\nsource lines, labels and equates that\nDeZog and its emulators read",
     [](Options& options, LongOptionOutcome&, std::string_view value) -> std::string {
       options.sldRequested = true;
       // Left empty when no file is named; DeriveFileNames then builds the name from the base name
       // and .SLD. A given name is used as it stands, without the output folder.
       options.sldGivenName = value;
       return "";
     },
     true},
    // The words of the tables are the program's own, one row each (the bash completion reads
    // them there); a row whose word the program lacks is not shown.
    {"--cycles", true, "--cycles[={plain table}]",
     "the listing shows each instruction's time\nin T-states beside its bytes, and the sum\nfrom each label to the next",
     [](Options& options, LongOptionOutcome&, std::string_view value) -> std::string {
       // The word is stored unchecked, because the tables belong to the processor and no backend
       // is at hand here. ChooseCycleTable has to run afterwards to accept or refuse it.
       options.cyclesRequested = true;
       options.cyclesWord = value;
       return "";
     },
     true},
    {"", false, "--cycles={waited table}", "the same with one wait state more in\neach opcode fetch (MSX)", nullptr},
};

// Exact match only, or nullptr. Shortened names are not accepted as options; they only lead to a
// suggestion in MisspeltOption.
const LongOptionRow* FindRow(std::string_view name) {
  for (const LongOptionRow& row : kLongOptions) {
    if (row.apply != nullptr && row.name == name) return &row;
  }
  return nullptr;
}

std::string UnknownOption(std::string_view argument) {
  std::string problem("unknown option ");
  problem.append(argument);
  return problem;
}

// Edits from one name to the other: a character added, dropped or changed, or two neighbours
// swapped, each one edit.
size_t EditDistance(std::string_view from, std::string_view to) {
  // d[i][j] is the number of edits that turn the first i characters of from into the first j of
  // to. Row 0 and column 0 are pure additions and drops, and each further cell needs only cells
  // above it or to its left, so the answer ends up in the last one.
  std::vector<std::vector<size_t>> d(from.size() + 1, std::vector<size_t>(to.size() + 1));
  for (size_t i = 0; i <= from.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= to.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= from.size(); ++i) {
    for (size_t j = 1; j <= to.size(); ++j) {
      size_t best = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                              d[i - 1][j - 1] + (from[i - 1] == to[j - 1] ? 0 : 1)});
      // Two neighbours in swapped order cost one edit instead of two changes: --quite is at
      // distance 1 from --quiet. The tests on i and j keep the indexes two back from running below
      // zero.
      if (i > 1 && j > 1 && from[i - 1] == to[j - 2] && from[i - 2] == to[j - 1]) {
        best = std::min(best, d[i - 2][j - 2] + 1);
      }
      d[i][j] = best;
    }
  }
  return d[from.size()][to.size()];
}

// The one option whose name begins with the name given (--include for --include-dir), or none.
const LongOptionRow* OnlyOptionBeginningWith(std::string_view name) {
  const LongOptionRow* found = nullptr;
  for (const LongOptionRow& row : kLongOptions) {
    if (row.apply == nullptr || !row.name.starts_with(name)) continue;
    // A second match makes the beginning ambiguous, so neither is offered: --image- fits both
    // --image-start and --image-size.
    if (found != nullptr) return nullptr;
    found = &row;
  }
  return found;
}

// A name no row has, with the one option it begins or is close to (two edits at most)
// suggested.
std::string MisspeltOption(std::string_view argument, std::string_view name) {
  constexpr size_t kClose = 2;
  // A unique beginning outranks any distance.
  const LongOptionRow* closest = OnlyOptionBeginningWith(name);
  // Starting one above the limit means that a row at distance 3 can never become the closest. A
  // best of 0 stands for a unique beginning and makes the loop skip every row.
  size_t best = closest != nullptr ? 0 : kClose + 1;
  bool tie = false;
  for (const LongOptionRow& row : kLongOptions) {
    if (row.apply == nullptr || best == 0) continue;
    size_t distance = EditDistance(name, row.name);
    // A tie is set when a row equals the best so far, survives rows that are farther away, and is
    // cleared by a closer one. Where --lsp is built in, --lsd is one edit from both --lsp and
    // --sld, so nothing is suggested.
    tie = distance == best || (tie && distance > best);
    if (distance < best) {
      best = distance;
      closest = &row;
    }
  }
  std::string problem = UnknownOption(argument);
  if (closest == nullptr || tie) return problem;
  std::string suggested(closest->name);
  // The value typed after the name is carried over, so --include=lib gets the suggestion
  // --include-dir=lib. For an option without a value it is left out, as repeating it would only be
  // refused again.
  if (closest->takesValue && name.size() < argument.size()) suggested.append(argument.substr(name.size()));
  return problem.append(", did you mean ").append(suggested).append("?");
}

// Applies the long option at argv[index], taking the next argument as its value where it needs
// one and has no "="; returns what is wrong, or "".
std::string ApplyLongOption(Options& options, LongOptionOutcome& request, int argc, char** argv,
                            int& index) {
  std::string_view argument = argv[index];
  // Only the first "=" divides the argument: --define=SIZE=10 has the name --define and the value
  // SIZE=10. Without one, substr takes the whole argument as the name.
  size_t equals = argument.find('=');
  std::string_view name = argument.substr(0, equals);
  const LongOptionRow* row = FindRow(name);
  if (row == nullptr) return MisspeltOption(argument, name);
  std::string_view value;
  std::string shown(argument);
  if (equals != std::string_view::npos) {
    // The sign alone decides, so --quiet=1 and --quiet= are both refused rather than having their
    // value ignored.
    if (!row->takesValue) return UnknownOption(argument);
    value = argument.substr(equals + 1);
  } else if (row->takesValue && !row->valueOptional) {
    if (index + 1 >= argc) {
      std::string missing("option ");
      missing.append(name).append(" needs a value");
      return missing;
    }
    // Moving the caller's index makes the loop in TakeLongOptions step over the value, so it is
    // not joined into the switch text. The argument is taken whatever it begins with, which lets
    // --source name a file that starts with a switch character.
    value = argv[++index];
    shown.append(" ").append(value);
  }
  std::string problem = row->apply(options, request, value);
  if (problem == kUnknownValue) return UnknownOption(shown);
  return problem;
}

// The line break right after the opening parenthesis prints as a blank line. The text ends with
// the heading of the long options, so PrintLongOptionRows has to follow it directly. A closing
// parenthesis followed at once by a double quote would end the literal.
constexpr std::string_view kSwitchHelp = R"(
Switches (+ turns on, - off; the arguments other than long options are joined
without separators and scanned as one text):
  +-A       assemble after set-up (on); -A only checks that the source exists.
            The character after A is read with it: +AM Motorola S-records,
            +AI Intel hex (the default); put a bare -A or +A last, since
            "-A FIRST" reads F as the A switch's character
  +-D       write the symbol file NAME.sym (off)
  +-Hdd     listing page length in lines (66)
  +-L       write the listing NAME.LST (on)
  +-Md      machine level: 1 (the default) or 0, which warns on every statement;
            with --undocumented also 2 (then the default): the undocumented ones
  +-O       one object file (on); -O with segments: one SEGNAME.SEG per segment
  +-Pdev:   device prefix of the listing and symbol file names
  +-S       symbol table at the end of the listing (on)
  +-Tdev:   recorded, used by no file name
  +-Wdd     width of the symbol table listing (132)
  filename  the source file; .ASM is assumed without an extension
Without a file name the program prints its usage line and prompts for the same
text.

Long options (anywhere among the arguments, never part of the joined text; a
value follows "=" or comes as the next argument, but for --deps, --sld and
--cycles only after "="):)";

constexpr std::string_view kClosingHelp = R"(
Files written, in the current directory or the --output-dir folder: NAME.OBJ
(object file), NAME.LST (listing), NAME.sym (symbol file, +D), SEGNAME.SEG (-O
with segments); NAME.BIN or SEGNAME.BIN (--binary), NAME.COM (--com), NAME.EQU
(--symbols=equ), NAME.D (--deps), NAME.SLD (--sld). A large source spills into
files of the run's own, beside the outputs, that no other run shares and none
leaves behind.

Exit status:
  0  the assembly ran to its end, or --help or --version answered
  1  it reported diagnostics and --fail-on-errors was given (bytes loaded
     twice into an image count then; alone they do not fail the run), or an
     image or .COM file was refused
  2  an input/output failure ended the run, a long option was refused,
     standard input ended while the program was asking for a source file, or
     --no-prompt found no usable source; also when an output file could not
     be written whole, the source is no plain file (a folder, a FIFO) or
     became shorter during the run
  130, 143, 129, 141  Ctrl-C, SIGTERM, SIGHUP or a closed pipe stopped the
     run (on POSIX hosts), which first removed the outputs it was writing
)";

// Line by line, so that each ends as the host's console expects.
void PrintLines(std::string_view text) {
  // A break at the very end of the text gives no extra empty line, since nothing is left after it,
  // while a last line without a break is still printed.
  while (!text.empty()) {
    size_t end = text.find('\n');
    ConsoleLine(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
}

// The first few names of the program's own undocumented instructions, from its symbol rows.
std::string UndocumentedNames(const CpuBackend& backend) {
  constexpr int kShown = 3;
  std::string names;
  int shown = 0;
  for (int i = 0; i < backend.seedCount && shown < kShown; ++i) {
    const SeedEntry& row = backend.seedTable[i];
    if (row.machineLevel != kUndocumentedLevel) continue;
    // The name field is read at its full width instead of up to a terminating zero, and the next
    // line cuts it at its first blank.
    std::string_view name(row.name, sizeof row.name);
    names.append(shown++ == 0 ? "" : ", ").append(name.substr(0, name.find(' ')));
  }
  return names;
}

// A row's text with the words that differ per program in place of their marks: the first
// names of its undocumented instructions and the words of its tables of times; false when a
// mark stands for a word the program lacks.
bool FillProgramWords(std::string& text, const CpuBackend& backend) {
  // A table the backend lacks becomes an empty word. That hides a row only if its mark occurs in
  // the text, so rows without marks are shown by every program. Only the first place of each mark
  // is replaced.
  const std::pair<std::string_view, std::string> words[] = {
      {"{undocumented}", UndocumentedNames(backend)},
      {"{plain table}", backend.cycleTables[0] != nullptr ? backend.cycleTables[0] : ""},
      {"{waited table}", backend.cycleTables[1] != nullptr ? backend.cycleTables[1] : ""},
  };
  for (const auto& [mark, word] : words) {
    const size_t at = text.find(mark);
    if (at == std::string::npos) continue;
    if (word.empty()) return false;
    text.replace(at, mark.size(), word);
  }
  return true;
}

void PrintLongOptionRows(const CpuBackend& backend) {
  // Two blanks of indent, up to 28 characters of usage and at least one blank before the help. The
  // resize below would cut off a longer usage, and the marks are filled in before it so that the
  // real words are what is padded.
  constexpr size_t kHelpColumn = 31;
  for (const LongOptionRow& row : kLongOptions) {
    std::string line = "  " + std::string(row.usage);
    std::string text(row.help);
    if (!FillProgramWords(line, backend) || !FillProgramWords(text, backend)) continue;
    line.resize(kHelpColumn, ' ');
    std::string_view help = text;
    // The first pass runs even with an empty help text, so the usage is still printed. Later
    // passes replace the usage with blanks, which lines the text up under its first line.
    for (bool first = true; first || !help.empty(); first = false) {
      size_t end = help.find('\n');
      if (!first) line.assign(kHelpColumn, ' ');
      ConsoleLine(line + std::string(help.substr(0, end)));
      help.remove_prefix(end == std::string_view::npos ? help.size() : end + 1);
    }
  }
}

// The image options that only make sense together: "" when they fit, else what is wrong.
std::string CheckImageOptions(const Options& options) {
  // These are checked in a fixed order and only the first misfit is reported; with both a start
  // and a size but no --binary, the message names --image-start.
  if (!options.binaryRequested && (options.imageStartGiven || options.imageSize != 0)) {
    std::string_view option = options.imageStartGiven ? "--image-start" : "--image-size";
    std::string problem(option);
    if (options.comRequested) {
      return problem.append(" shapes the --binary image; a .COM file always begins at 0100H "
                            "and ends at its last byte");
    }
    return problem.append(" needs --binary");
  }
  if (options.fillGiven && !options.binaryRequested && !options.comRequested) {
    return "--fill needs --binary or --com";
  }
  if (!options.depsTargets.empty() && !options.depsRequested) return "--deps-target needs --deps";
  // The sum is the address just past the image, so 10000H itself is allowed: a start of 8000H with
  // 32K fills memory exactly to FFFFH, while 8001H with 32K is refused.
  if (options.imageStartGiven && options.imageSize != 0 &&
      options.imageStart + options.imageSize > 0x10000) {
    return "--image-start with --image-size: the image would end past FFFFH";
  }
  return "";
}

}  // namespace

// The pointers put into remaining are those of argv, in their order and with the program's name
// first, so the result can be handed on as an argument list while argv lives. The caller must pass
// problem empty: it is not cleared here, and any text in it makes the outcome Refused.
LongOptionOutcome TakeLongOptions(Options& options, int argc, char** argv,
                                  std::vector<char*>& remaining, std::string& problem) {
  LongOptionOutcome request = LongOptionOutcome::Run;
  remaining.clear();
  if (argc > 0) remaining.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument.substr(0, 2) != "--") {
      remaining.push_back(argv[i]);
      continue;
    }
    std::string wrong = ApplyLongOption(options, request, argc, argv, i);
    // The first problem is the one reported, but the loop goes on, so later options are still
    // applied and remaining is complete even when the outcome is Refused.
    if (!wrong.empty() && problem.empty()) problem = wrong;
  }
  // This has to wait until the loop is done, because --fill may stand before the --binary it
  // needs. Help and version skip it, as they write no image, but a problem found in the loop still
  // outranks them: --help with an unknown option is refused.
  if (problem.empty() && request != LongOptionOutcome::Help && request != LongOptionOutcome::Version) {
    problem = CheckImageOptions(options);
  }
  return problem.empty() ? request : LongOptionOutcome::Refused;
}

// Turns the stored word into a table, and has to run after TakeLongOptions. A bare --cycles takes
// the plain table where the backend has one. Otherwise the word must equal a table's name exactly,
// and the returned problem lists the names that exist.
std::string ChooseCycleTable(Options& options, const CpuBackend& backend) {
  if (!options.cyclesRequested) return "";
  const CycleTable tables[2] = {CycleTable::Plain, CycleTable::WaitedFetch};
  for (int i = 0; i < 2; ++i) {
    const char* word = backend.cycleTables[i];
    if (word == nullptr) continue;
    if ((i == 0 && options.cyclesWord.empty()) || options.cyclesWord == word) {
      options.cycleTable = tables[i];
      return "";
    }
  }
  std::string known = backend.cycleTables[0] != nullptr ? backend.cycleTables[0] : "";
  if (backend.cycleTables[1] != nullptr) {
    return BadValue("--cycles", options.cyclesWord,
                    "the tables of times are " + known + " and " + backend.cycleTables[1]);
  }
  return BadValue("--cycles", options.cyclesWord,
                  std::string(backend.processorWord) + " has one table of times, " + known);
}

// The order of the parts matters: the switch text ends with the heading for the option rows, and
// the closing text starts with the blank line that sets it off from them.
void PrintHelp(const CpuBackend& backend) {
  std::string name = backend.programName;
  ConsoleLine("Usage: " + name + " [long options] [switches] filename [switches]");
  ConsoleLine("Assembles one " + std::string(backend.processorWord) +
              " source file in two passes into an object file, a listing and,");
  ConsoleLine("on request, a symbol file.");
  PrintLines(kSwitchHelp);
  PrintLongOptionRows(backend);
  PrintLines(kClosingHelp);
  ConsoleLine("");
  ConsoleLine("Full manual: man " + name + ", and docs/manual.md; the diagnostics one by one:");
  ConsoleLine("docs/diagnostics.md (both installed in share/doc/cross8).");
}

void PrintVersion(const CpuBackend& backend) {
  ConsoleLine(std::string(backend.programName) + " " + CROSS8_VERSION);
  ConsoleLine("Copyright (c) the cross8 authors. MIT License: free software, no warranty.");
}

// Problem texts therefore carry neither the program's name nor a full stop: "unknown option --foo"
// comes out between the name with its colon and the hint about --help.
void PrintLongOptionProblem(const CpuBackend& backend, const std::string& problem) {
  std::string name = backend.programName;
  ConsoleErrorLine(name + ": " + problem + " (" + name + " --help lists the options)");
}
