// The switch values and file names of one program start, with the queue of command-line
// errors: plain data set up by the shell, changed by .COMMAND lines, read by the passes and
// the output writers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CommandError {
  uint8_t code = 0;
  uint8_t column = 0;
};

// How diagnostics reach the user: the console lines, or one editor line each on standard error.
enum class DiagnosticFormat : uint8_t { Console, Gnu, Vc };

// The times --cycles lists: none, the processor's own, or with one wait state in each opcode
// fetch (as machines such as the MSX run the Z80).
enum class CycleTable : uint8_t { None, Plain, WaitedFetch };

struct Options {
  bool assemble = true;
  int16_t objectFormat = 0;        // 0 Intel hex, 1 Motorola S-records
  bool symbolFileRequested = false;
  int16_t pageLength = 66;
  int16_t pageWidth = 132;
  bool listingRequested = true;
  bool listingActive = true;
  bool listingFixed = false;
  int16_t machineLevel = 1;
  int16_t maxMachineLevel = 1;
  bool singleObjectFile = true;
  bool symbolTableRequested = true;
  std::string listingDevice, tSwitchDevice;
  std::string sourceName, baseName, listingName, objectName, symbolName;
  std::string sourceDevice, sourcePath, deviceWord;
  std::string commandText;         // at most 255 characters before the appended blank
  bool sourceGiven = false;
  bool parsingCommandLine = true;
  bool useProgramArguments = true;
  std::string inputName;
  std::string stampLine;
  // From the long options, like the fields at the end; the switches never touch them.
  std::string givenSourcePath;     // --source: the source as the host names it, never scanned
  std::string outputDirectory;     // --output-dir: where the written files go, as given
  bool noPrompt = false;           // --no-prompt
  std::vector<std::string> includeFolders;   // --include-dir, in the order given
  bool depsRequested = false;      // --deps: a make rule of the run's outputs and inputs
  std::string depsName;            // its file, as given; empty for NAME.D beside the outputs
  std::vector<std::string> depsTargets;      // --deps-target: the rule's targets instead of the outputs

  // In-source phase: the code of the character that ended the .COMMAND option text, shown
  // by the "i=... ch=..." console line.
  uint8_t commandEndChar = 0;

  int commandErrorCount = 0;       // 0 to 10
  CommandError commandErrors[10];

  // Set from the long options before the set-up loop; the switches never touch them.
  bool quiet = false;              // no banner, progress or summary lines
  bool failOnErrors = false;       // exit status 1 when a diagnostic was reported
  DiagnosticFormat diagnosticFormat = DiagnosticFormat::Console;
  bool undocumented = false;       // the instructions the data sheets left out (level 2)

  // --define: each text as given, NAME or NAME=VALUE; then, once read, each name (upper-cased,
  // blank-padded, as the symbol table holds it) with its value, the last given of a name kept.
  std::vector<std::string> defineTexts;
  struct DefinedName {
    char name[8];
    uint16_t value;
  };
  std::vector<DefinedName> definedNames;

  // Memory images and the equate file, asked for by long options; their names are derived
  // with the object file's. imageSize 0: the image ends at the highest loaded byte.
  bool binaryRequested = false;    // NAME.BIN, or one SEGNAME.BIN per .SEG file
  bool comRequested = false;       // NAME.COM, from 0100H
  bool equFileRequested = false;   // NAME.EQU
  bool fillGiven = false;
  uint8_t fillByte = 0xFF;         // an erased EPROM
  bool imageStartGiven = false;
  uint16_t imageStart = 0;
  uint32_t imageSize = 0;          // 1 to 65536
  std::string binaryName, comName, equName;
  // The debug map (--sld): NAME.SLD beside the other outputs, or the file --sld=FILE names.
  bool sldRequested = false;
  std::string sldGivenName, sldName;
  // --cycles: the word as given (empty for the default table), then the table it names.
  bool cyclesRequested = false;
  std::string cyclesWord;
  CycleTable cycleTable = CycleTable::None;
  // What the images of the run came to, for the exit status: images refused for bytes outside
  // their range, and ranges loaded twice.
  int imageFaults = 0;
  int imageOverlaps = 0;
};

// The machine level of the undocumented instructions and of their names: above the level a
// program accepts by default, so their names stay ordinary names unless --undocumented
// raises the highest accepted level to it.
constexpr int16_t kUndocumentedLevel = 2;

constexpr size_t kMaxNameLength = 80;
constexpr size_t kMaxCommandLength = 255;

// The name of a file the run writes, from its DOS-form name and the device that prefixes it,
// if any: a device keeps the name where the device puts it; otherwise --output-dir, when
// given, is the folder it goes in. Every derived output name passes here. A name from the
// switch text is cut to kMaxNameLength, as DOS names are; one from --source, of any length,
// is kept whole (the host says so if it cannot hold it).
inline std::string OutputFileName(const Options& options, std::string_view device,
                                  std::string_view name) {
  std::string placed(device);
  placed.append(name);
  if (options.givenSourcePath.empty() && placed.size() > kMaxNameLength) {
    placed.resize(kMaxNameLength);
  }
  const std::string& folder = options.outputDirectory;
  if (!device.empty() || folder.empty()) return placed;
  const char last = folder.back();
  return folder + (last == '/' || last == '\\' ? "" : "/") + placed;
}
