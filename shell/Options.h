// The switch values and file names of one program start, and the option scanner that fills
// them from the command line (set-up loop) or from a .COMMAND line (in-source phase).
// Used by the shell, pass one, the directives and the output writers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct AssemblyState;

struct CommandError {
  uint8_t code = 0;
  uint8_t column = 0;
};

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

  // In-source phase: the code of the character that ended the .COMMAND option text, shown
  // by the "i=... ch=..." console line.
  uint8_t commandEndChar = 0;

  int commandErrorCount = 0;       // 0 to 10
  CommandError commandErrors[10];
};

constexpr size_t kMaxNameLength = 80;
constexpr size_t kMaxCommandLength = 255;

void SetDefaultOptions(Options& options);
// Fills commandText from the program arguments (first attempt) or the prompt. Returns false
// when standard input has ended and no text could be read.
bool ReadCommandText(Options& options, int argc, char** argv);
// Scans commandText. In the in-source phase (parsingCommandLine false) errors are queued as
// diagnostics on `state` at the state's column plus the position in the text.
void ScanOptionText(Options& options, AssemblyState* state);
void DeriveFileNames(Options& options);
void QueueCommandError(Options& options, uint8_t code, uint8_t column);
void PrintCommandErrors(Options& options);
