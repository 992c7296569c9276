/*
 * Walks commandText from left to right, setting fields of Options as it meets switches, a device
 * word and a source name. ScanOptionText picks a reader by the first character of each item, and
 * the readers share one Scan, whose position they move on. CollectWord hands over to ParseSwitch
 * when a sign follows a word character or a blank, so switches may sit right against a name.
 * Faults do not stop the scan: ReportError queues them as diagnostics or, while the command line
 * is parsed, as command errors that PrintCommandErrors prints and clears.
 */
#include "core/lex/OptionScanner.h"

#include <cctype>
#include <string>

#include "core/channels/Diagnostics.h"
#include "core/state/AssemblyState.h"
#include "platform/Console.h"

namespace {

constexpr int kCommandErrorSlots = 10;

// Command-line error code -> the diagnostic a .COMMAND line draws for the same fault, whose
// message the set-up loop also prints.
constexpr uint8_t kInSourceDiagnostic[] = {0, 31, 32, 43, 44, 46};

// The values index kInSourceDiagnostic, whose entry 0 is filler, so a new code needs an entry
// there and a wider range check in PrintCommandErrors.
enum CommandErrorCode : uint8_t {
  kDevicePath = 1,
  kSourceTwice = 2,
  kBadSwitch = 3,
  kBadValue = 4,
  kBadLevel = 5,
};

// One scan over commandText; positions count from 1 and n is the length including the
// appended blank. Reads outside the text see a blank, so every forward search ends.
struct Scan {
  Options& options;
  AssemblyState* state;
  int n = 0;
  int pos = 1;

  char At(int position) const {
    if (position < 1 || position > n) return ' ';
    return options.commandText[static_cast<size_t>(position - 1)];
  }
  char Upper(int position) const {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(At(position))));
  }
  bool InSource() const { return !options.parsingCommandLine; }
};

bool IsBlankOrTab(char ch) { return ch == ' ' || ch == '\t'; }
bool IsSign(char ch) { return ch == '+' || ch == '-'; }
bool IsLetter(char ch) { return ch >= 'A' && ch <= 'Z'; }
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
// On this host '/' separates path components exactly as '\\' does.
bool IsPathSeparator(char ch) { return ch == '\\' || ch == '/'; }
bool IsWordChar(char ch) { return ch == '.' || IsPathSeparator(ch) || IsDigit(ch) || IsLetter(ch); }

void Append(std::string& target, std::string_view text, size_t limit = kMaxNameLength) {
  target.append(text);
  if (target.size() > limit) target.resize(limit);
}

void ReportError(Scan& scan, uint8_t code, int position) {
  if (scan.InSource()) {
    if (scan.state == nullptr) return;
    QueueDiagnostic(*scan.state, kInSourceDiagnostic[code],
                    static_cast<uint8_t>(scan.state->column + position));
  } else {
    QueueCommandError(scan.options, code, static_cast<uint8_t>(position));
  }
}

// H and W: decimal digits in 16-bit arithmetic, left on the last digit.
int16_t ReadNumber(Scan& scan) {
  ++scan.pos;
  uint16_t value = 0;
  while (IsDigit(scan.At(scan.pos))) {
    // The cast wraps modulo 65536, so 70000 is read as 4464.
    value = static_cast<uint16_t>(value * 10 + (scan.At(scan.pos) - '0'));
    ++scan.pos;
  }
  // ParseSwitch steps on by one after each switch, so a reader must stop on its last character;
  // with no digits that is the switch letter, and the value is 0.
  --scan.pos;
  return static_cast<int16_t>(value);
}

// P and T: the device text accumulates across switches and always ends in ':'.
void ReadDevice(Scan& scan, std::string& device) {
  ++scan.pos;
  while (IsLetter(scan.Upper(scan.pos)) || IsDigit(scan.At(scan.pos))) {
    Append(device, std::string(1, scan.Upper(scan.pos)));
    ++scan.pos;
  }
  // A typed ':' is consumed here, and one is appended either way: PLPT1: and PLPT1 both add
  // "LPT1:".
  if (scan.At(scan.pos) != ':') --scan.pos;
  Append(device, ":");
}

// Entered on '+' or '-'; handles the run of switches that starts there.
void ParseSwitch(Scan& scan) {
  Options& options = scan.options;
  while (IsSign(scan.At(scan.pos))) {
    bool sign = scan.At(scan.pos) == '+';
    ++scan.pos;
    while (IsBlankOrTab(scan.At(scan.pos)) && scan.pos < scan.n) ++scan.pos;

    switch (scan.Upper(scan.pos)) {
      case 'A': {
        // The source cannot turn assembly on or off, but it can still choose the object format
        // below.
        if (!scan.InSource()) options.assemble = sign;
        ++scan.pos;
        char format = scan.Upper(scan.pos);
        if (format == 'M') options.objectFormat = 1;
        if (format == 'I') options.objectFormat = 0;
        break;
      }
      case 'D':
        options.symbolFileRequested = sign;
        break;
      case 'H':
        options.pageLength = ReadNumber(scan);
        break;
      case 'L':
        if (!scan.InSource()) {
          // An L on the command line, whatever its sign, makes later L switches in the source
          // ineffective.
          options.listingFixed = true;
          options.listingRequested = sign;
          options.listingActive = sign;
        } else if (!options.listingFixed) {
          options.listingActive = sign;
        }
        break;
      case 'M': {
        ++scan.pos;
        // One character is read: M2 gives '2' - '0' = 2, and a level above the maximum leaves
        // machineLevel unchanged.
        int16_t level = static_cast<int16_t>(static_cast<unsigned char>(scan.At(scan.pos)) - '0');
        if (level > options.maxMachineLevel) {
          ReportError(scan, kBadLevel, scan.pos);
        } else {
          options.machineLevel = level;
        }
        break;
      }
      case 'O':
        options.singleObjectFile = sign;
        break;
      case 'P':
        ReadDevice(scan, options.listingDevice);
        break;
      case 'S':
        options.symbolTableRequested = sign;
        break;
      case 'T':
        ReadDevice(scan, options.tSwitchDevice);
        break;
      case 'W':
        options.pageWidth = ReadNumber(scan);
        break;
      default:
        // An unknown letter swallows everything up to the next blank.
        while (scan.At(scan.pos) != ' ') ++scan.pos;
        // For "+XYZ" at positions 1 to 4 the loop stops at 5, so the error is reported at 4 and
        // the step after the switch lands on the blank.
        --scan.pos;
        ReportError(scan, kBadSwitch, scan.pos);
        break;
    }

    ++scan.pos;
    while (IsBlankOrTab(scan.At(scan.pos)) && scan.pos < scan.n) ++scan.pos;
  }
}

void TakeSourceName(Scan& scan, const std::string& word, size_t backslashEnd) {
  Options& options = scan.options;
  // In the source a file name is always a second one: the names were fixed at set-up.
  if (options.sourceGiven || scan.InSource()) {
    ReportError(scan, kSourceTwice, scan.pos);
    return;
  }
  options.sourceGiven = true;
  options.sourcePath.clear();
  Append(options.sourcePath, std::string_view(word).substr(0, backslashEnd));
  options.sourceName.clear();
  Append(options.sourceName, std::string_view(word).substr(backslashEnd));
  options.sourceDevice = options.deviceWord;
}

void CollectWord(Scan& scan) {
  std::string word;
  size_t backslashEnd = 0;   // length of the word up to and including its last '\'
  while (scan.pos <= scan.n && IsWordChar(scan.Upper(scan.pos))) {
    word.push_back(scan.Upper(scan.pos));
    if (IsPathSeparator(word.back())) backslashEnd = word.size();
    ++scan.pos;
    if (IsSign(scan.At(scan.pos))) ParseSwitch(scan);
  }
  while (scan.At(scan.pos) == ' ' && scan.pos < scan.n) {
    ++scan.pos;
    if (IsSign(scan.At(scan.pos))) ParseSwitch(scan);
  }

  char reached = scan.At(scan.pos);
  if (reached == ' ' || reached == ';') {
    TakeSourceName(scan, word, backslashEnd);
  } else if (reached == ':') {
    if (backslashEnd != 0) ReportError(scan, kDevicePath, scan.pos);
    scan.options.deviceWord.clear();
    Append(scan.options.deviceWord, word);
    Append(scan.options.deviceWord, ":");
    // Blanking the ':' lets the main loop pass over it instead of reporting a bad value: A:FOO
    // goes on as A FOO, and FOO is then taken with device A:.
    scan.options.commandText[static_cast<size_t>(scan.pos - 1)] = ' ';
  }
}

}  // namespace

void ScanOptionText(Options& options, AssemblyState* state) {
  Scan scan{options, state};
  options.commandText.push_back(' ');
  scan.n = static_cast<int>(options.commandText.size());
  scan.pos = 1;

  while (scan.pos < scan.n - 1) {
    while (IsBlankOrTab(scan.At(scan.pos)) && scan.pos < scan.n - 1) ++scan.pos;
    char c = scan.Upper(scan.pos);
    // A digit may stand inside a word but not start one: a leading digit falls through to the
    // kBadValue branch.
    if (IsLetter(c) || IsPathSeparator(c) || c == '.') {
      CollectWord(scan);
    } else if (IsSign(c)) {
      ParseSwitch(scan);
    } else if (c == ';') {
      scan.pos = scan.n;
    } else if (IsBlankOrTab(c)) {
      ++scan.pos;
    } else {
      ReportError(scan, kBadValue, scan.pos);
      if (scan.InSource()) {
        ConsoleLine("i=" + std::to_string(scan.pos) + " ch=" + std::to_string(options.commandEndChar));
      }
      ++scan.pos;
    }
  }
}

void QueueCommandError(Options& options, uint8_t code, uint8_t column) {
  // With ten errors queued the count stays put, so an eleventh overwrites the tenth.
  if (options.commandErrorCount < kCommandErrorSlots) ++options.commandErrorCount;
  options.commandErrors[options.commandErrorCount - 1] = CommandError{code, column};
}

void PrintCommandErrors(Options& options) {
  for (int i = 0; i < options.commandErrorCount; ++i) {
    uint8_t code = options.commandErrors[i].code;
    if (code >= 1 && code <= 5) ConsoleLine(MessageText(kInSourceDiagnostic[code]));
  }
  options.commandErrorCount = 0;
}
