// The option scanner on command texts and .COMMAND texts, and the derived file names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lex/OptionScanner.h"
#include "core/state/AssemblyState.h"
#include "platform/Console.h"
#include "shell/CommandLine.h"

// The tables below name only the fields a case changes.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Scans option texts and compares the resulting switches, file names and errors with tables.
// Switches is a comparable extract of the options whose defaults are the expected state after a
// scan that changes nothing, so a case names just its differences. For the command line,
// ScanOptionText runs without an assembler state and queues its errors in the options;
// DeriveFileNames then builds the output names from what the scan found. InSourceFixture passes a
// state instead, and the errors arrive in that state's queue as diagnostics with a column.
struct Switches {
  bool assemble = true;
  int objectFormat = 0;
  bool symbolFileRequested = false;
  int pageLength = 66;
  int pageWidth = 132;
  bool listingRequested = true;
  bool listingActive = true;
  bool listingFixed = false;
  int machineLevel = 1;
  bool singleObjectFile = true;
  bool symbolTableRequested = true;
  std::string listingDevice;
  std::string tSwitchDevice;
  bool operator==(const Switches&) const = default;
};

// The values are matched to the fields by position. Many neighbours are of type bool, so a swapped
// pair would still compile and compare the wrong switches; keep this list in the order of the
// struct.
Switches SwitchesOf(const Options& o) {
  return {o.assemble,       o.objectFormat,    o.symbolFileRequested, o.pageLength,
          o.pageWidth,      o.listingRequested, o.listingActive,      o.listingFixed,
          o.machineLevel,   o.singleObjectFile, o.symbolTableRequested, o.listingDevice,
          o.tSwitchDevice};
}

// GoogleTest uses this operator to print both sides of a failed comparison. Without it, a mismatch
// would show up as raw bytes.
std::ostream& operator<<(std::ostream& out, const Switches& s) {
  return out << "A=" << s.assemble << " fmt=" << s.objectFormat << " D=" << s.symbolFileRequested
             << " H=" << s.pageLength << " W=" << s.pageWidth << " Lreq=" << s.listingRequested
             << " Lact=" << s.listingActive << " Lfix=" << s.listingFixed
             << " M=" << s.machineLevel << " O=" << s.singleObjectFile
             << " S=" << s.symbolTableRequested << " P='" << s.listingDevice << "' T='"
             << s.tSwitchDevice << "'";
}

// The maximum machine level of 1 is what the switch tables count on: +M0 is accepted, while +M2 is
// error 5 and leaves the level at 1.
Options FreshOptions() {
  Options options;
  options.maxMachineLevel = 1;
  options.assemble = true;
  options.objectFormat = 0;
  SetDefaultOptions(options);
  return options;
}

std::vector<int> CommandErrorCodes(const Options& options) {
  std::vector<int> codes;
  for (int i = 0; i < options.commandErrorCount; ++i) codes.push_back(options.commandErrors[i].code);
  return codes;
}

Options ScanCommandLine(const std::string& text) {
  Options options = FreshOptions();
  options.commandText = text;
  // The null state selects the command line's own error queue. Names are derived after the scan
  // because they depend on the source word and on any +P device found in it.
  ScanOptionText(options, nullptr);
  DeriveFileNames(options);
  return options;
}

// One command text with the five names it must lead to, and the error codes in the order they are
// queued. An error does not stop the scan: TEST+Q still yields all its names.
struct NameCase {
  const char* text;
  const char* sourceName;
  const char* baseName;
  const char* listingName;
  const char* symbolName;
  const char* objectName;
  std::vector<int> errors;
};

class DerivedNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(DerivedNames, FollowTheSourceName) {
  const NameCase& c = GetParam();
  Options options = ScanCommandLine(c.text);
  EXPECT_EQ(options.sourceName, c.sourceName);
  EXPECT_EQ(options.baseName, c.baseName);
  EXPECT_EQ(options.listingName, c.listingName);
  EXPECT_EQ(options.symbolName, c.symbolName);
  EXPECT_EQ(options.objectName, c.objectName);
  EXPECT_EQ(CommandErrorCodes(options), c.errors);
}

// Words are put in capitals, and .ASM is added where the name has no extension. For
// B:\SRC\TEST.Z80+PC: the base name is TEST, and the device C: goes in front of the listing and
// symbol names but not the object name. In A.B.C only .C is removed; the B left over counts as an
// extension, so the listing and object names stay A.B, while the symbol name still gets .sym.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, DerivedNames,
    ::testing::Values(
        NameCase{"TEST", "TEST.ASM", "TEST", "TEST.LST", "TEST.sym", "TEST.OBJ", {}},
        NameCase{"test.z80", "TEST.Z80", "TEST", "TEST.LST", "TEST.sym", "TEST.OBJ", {}},
        NameCase{"B:\\SRC\\TEST.Z80+PC:", "B:\\SRC\\TEST.Z80", "TEST", "C:TEST.LST", "C:TEST.sym",
                 "TEST.OBJ", {}},
        // The path split is by position within the word, wherever the word starts.
        NameCase{"+L\\SRC\\TEST", "\\SRC\\TEST.ASM", "TEST", "TEST.LST", "TEST.sym", "TEST.OBJ", {}},
        // The host's '/' splits the path as '\\' does, and also makes a device an error.
        NameCase{"examples/blink", "EXAMPLES/BLINK.ASM", "BLINK", "BLINK.LST", "BLINK.sym",
                 "BLINK.OBJ", {}},
        NameCase{"/SRC:TEST", "/SRC:TEST.ASM", "TEST", "TEST.LST", "TEST.sym", "TEST.OBJ", {1}},
        NameCase{"\\SRC:TEST", "\\SRC:TEST.ASM", "TEST", "TEST.LST", "TEST.sym", "TEST.OBJ", {1}},
        NameCase{"AB", "AB.ASM", "AB", "AB.LST", "AB.sym", "AB.OBJ", {}},
        // Joined arguments: a switch after the name, or before it, leaves the name whole.
        NameCase{"TEST+L", "TEST.ASM", "TEST", "TEST.LST", "TEST.sym", "TEST.OBJ", {}},
        NameCase{"+LTEST", "TEST.ASM", "TEST", "TEST.LST", "TEST.sym", "TEST.OBJ", {}},
        NameCase{"TE+DST", "TEST.ASM", "TEST", "TEST.LST", "TEST.sym", "TEST.OBJ", {}},
        NameCase{"b:\\src\\test.z80", "B:\\SRC\\TEST.Z80", "TEST", "TEST.LST", "TEST.sym",
                 "TEST.OBJ", {}},
        // A word followed by a switch and another word is dropped for the second word.
        NameCase{"ONE +D TWO", "TWO.ASM", "TWO", "TWO.LST", "TWO.sym", "TWO.OBJ", {}},
        NameCase{"ONE TWO THREE", "THREE.ASM", "THREE", "THREE.LST", "THREE.sym", "THREE.OBJ", {}},
        // A single character before the appended blank is never scanned.
        NameCase{"A", ".ASM", "", ".LST", ".sym", ".OBJ", {}},
        NameCase{"", ".ASM", "", ".LST", ".sym", ".OBJ", {}},
        NameCase{"TEST+Q", "TEST.ASM", "TEST", "TEST.LST", "TEST.sym", "TEST.OBJ", {3}},
        NameCase{"+QTEST", ".ASM", "", ".LST", ".sym", ".OBJ", {3}},
        NameCase{"1TEST", "TEST.ASM", "TEST", "TEST.LST", "TEST.sym", "TEST.OBJ", {4}},
        // A word followed by anything but the end of the text or ';' is dropped.
        NameCase{"ONE TWO", "TWO.ASM", "TWO", "TWO.LST", "TWO.sym", "TWO.OBJ", {}},
        NameCase{"TEST ; OTHER", "TEST.ASM", "TEST", "TEST.LST", "TEST.sym", "TEST.OBJ", {}},
        // A last '.' after another '.' keeps the whole name, extension and all.
        NameCase{"TEST..ASM", "TEST..ASM", "TEST..ASM", "TEST..ASM", "TEST..ASM.sym",
                 "TEST..ASM", {}},
        NameCase{".HIDDEN", ".HIDDEN.ASM", ".HIDDEN", ".HIDDEN.LST", ".HIDDEN.sym", ".HIDDEN.OBJ",
                 {}},
        NameCase{"A.B.C", "A.B.C", "A.B", "A.B", "A.B.sym", "A.B", {}},
        NameCase{"D: TEST +PX", "D:TEST.ASM", "TEST", "X:TEST.LST", "X:TEST.sym", "TEST.OBJ", {}}));

// A --source path keeps every character; only its last part gets the extension rule, and the
// outputs take that part's base name in capitals. --output-dir prefixes every name that has no
// device; text is the switch text scanned beside it.
struct GivenPathCase {
  const char* path;
  const char* folder;
  const char* text;
  const char* sourceName;
  const char* listingName;
  const char* symbolName;
  const char* objectName;
};

class GivenSourcePath : public ::testing::TestWithParam<GivenPathCase> {};

TEST_P(GivenSourcePath, KeepsThePathAndPlacesTheOutputs) {
  const GivenPathCase& c = GetParam();
  Options options = FreshOptions();
  // The path is handed over beside the command text, not inside it, so blanks and plus signs in it
  // are not taken as separators or switches.
  options.givenSourcePath = c.path;
  options.outputDirectory = c.folder;
  options.commandText = c.text;
  ScanOptionText(options, nullptr);
  DeriveFileNames(options);
  // The flag speaks for a source word found in the scanned text. These texts hold switches or
  // nothing, so it stays false although a source path is set.
  EXPECT_FALSE(options.sourceGiven);
  EXPECT_EQ(options.sourceName, c.sourceName);
  EXPECT_EQ(options.listingName, c.listingName);
  EXPECT_EQ(options.symbolName, c.symbolName);
  EXPECT_EQ(options.objectName, c.objectName);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, GivenSourcePath,
    ::testing::Values(
        GivenPathCase{"../fw-demo/blink", "", "", "../fw-demo/blink.ASM", "BLINK.LST", "BLINK.sym",
                      "BLINK.OBJ"},
        GivenPathCase{"my dir+x/Blink.z80", "out", "+D", "my dir+x/Blink.z80", "out/BLINK.LST",
                      "out/BLINK.sym", "out/BLINK.OBJ"},
        // A dot in a folder is no extension.
        GivenPathCase{"src.v1/prog", "out/", "", "src.v1/prog.ASM", "out/PROG.LST", "out/PROG.sym",
                      "out/PROG.OBJ"},
        GivenPathCase{"a\\b\\test.asm", "c:\\build\\", "", "a\\b\\test.asm",
                      "c:\\build\\TEST.LST", "c:\\build\\TEST.sym", "c:\\build\\TEST.OBJ"},
        // A +P device keeps the listing and the symbol file where it puts them.
        GivenPathCase{"x/prog.asm", "out", "+PK:", "x/prog.asm", "K:PROG.LST", "K:PROG.sym",
                      "out/PROG.OBJ"},
        GivenPathCase{"x/.hidden", "", "", "x/.hidden.ASM", ".HIDDEN.LST", ".HIDDEN.sym",
                      ".HIDDEN.OBJ"},
        // Longer than the 80 characters a name from the switch text keeps.
        GivenPathCase{"a-very-long-folder-name-that-goes-on/and-on-and-on-past-eighty-characters/"
                      "of-path/prog",
                      "", "",
                      "a-very-long-folder-name-that-goes-on/and-on-and-on-past-eighty-characters/"
                      "of-path/prog.ASM",
                      "PROG.LST", "PROG.sym", "PROG.OBJ"}));

// A case that leaves out the errors expects none, since the vector is then empty.
struct SwitchCase {
  const char* text;
  Switches want;
  std::vector<int> errors;
};

class CommandLineSwitches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(CommandLineSwitches, SetTheirOptions) {
  const SwitchCase& c = GetParam();
  Options options = ScanCommandLine(c.text);
  EXPECT_EQ(SwitchesOf(options), c.want);
  EXPECT_EQ(CommandErrorCodes(options), c.errors);
}

// The leading T serves as the source word. On the command line -L clears both listing flags and
// also fixes the choice against later switches in the source. The level is the distance of the
// character from '0': '/' is 47 and '0' is 48, so +M/ gives -1, which is below the maximum and
// passes without an error. +Pab shows that a device is put in capitals and completed with a colon.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineSwitches,
    ::testing::Values(
        SwitchCase{"T -L", {.listingRequested = false, .listingActive = false, .listingFixed = true}},
        SwitchCase{"T +l", {.listingFixed = true}},
        SwitchCase{"T +AM", {.objectFormat = 1}},
        SwitchCase{"T +AM +AI", {}},
        SwitchCase{"T -A", {.assemble = false}},
        SwitchCase{"T +AMX", {.objectFormat = 1}},
        SwitchCase{"T +AM -AX", {.assemble = false, .objectFormat = 1}},
        SwitchCase{"T +D -O -S", {.symbolFileRequested = true, .singleObjectFile = false,
                                  .symbolTableRequested = false}},
        SwitchCase{"T +H40 +W80", {.pageLength = 40, .pageWidth = 80}},
        SwitchCase{"T -H", {.pageLength = 0}},
        // 16-bit arithmetic: 70000 wraps to 4464.
        SwitchCase{"T +H70000", {.pageLength = 4464}},
        SwitchCase{"T +M0", {.machineLevel = 0}},
        SwitchCase{"T +M2", {}, {5}},
        SwitchCase{"T +M/", {.machineLevel = -1}},
        SwitchCase{"T +PB: +PC:", {.listingDevice = "B:C:"}},
        SwitchCase{"T +Pab", {.listingDevice = "AB:"}},
        SwitchCase{"T +TNUL:", {.tSwitchDevice = "NUL:"}},
        // A run of switches is one step, with blanks allowed after the sign.
        SwitchCase{"T+D-S+ H12", {.symbolFileRequested = true, .pageLength = 12,
                                  .symbolTableRequested = false}},
        // An unknown letter swallows up to the next blank only.
        SwitchCase{"T +Q +D", {.symbolFileRequested = true}, {3}},
        SwitchCase{"T +QD", {}, {3}},
        SwitchCase{"T +", {}, {3}},
        SwitchCase{"T ; +D", {}},
        SwitchCase{"T ? +D", {.symbolFileRequested = true}, {4}}));

TEST(CommandErrorQueue, KeepsTenAndOverwritesTheLast) {
  Options options = FreshOptions();
  // Calls 1 to 10 queue code 1 and fill the ten slots. Call 11 (code 3) and call 12 (code 4) both
  // land in the last slot, so slot 9 ends with code 4 and column 12, while slot 8 keeps its own
  // entry.
  for (uint8_t i = 1; i <= 12; ++i) QueueCommandError(options, i <= 10 ? 1 : i - 8, i);
  ASSERT_EQ(options.commandErrorCount, 10);
  EXPECT_EQ(options.commandErrors[8].code, 1);
  EXPECT_EQ(options.commandErrors[9].code, 4);
  EXPECT_EQ(options.commandErrors[9].column, 12);
}

TEST(CommandErrorQueue, PrintsTextsWithoutClassLetterInOrder) {
  // Four errors come from the scan: the backslash before the colon, level 9 above the maximum, the
  // letter Q and the question mark. The fifth is queued by hand, to bring its text into the output
  // as well.
  Options options = ScanCommandLine("\\A:B +M9 +Q ? X");
  QueueCommandError(options, 2, 0);
  std::string console;
  ConsoleCapture(&console);
  PrintCommandErrors(options);
  // Capture ends before the text is compared, so output from a failing check does not go into the
  // string being examined.
  ConsoleCapture(nullptr);
  EXPECT_EQ(console,
            "device must come before path\n"
            "invalid machine level\n"
            "invalid switch option\n"
            "improper value on command line\n"
            "source file already specified\n");
  // Printing also empties the queue, so a second call would not repeat the messages.
  EXPECT_EQ(options.commandErrorCount, 0);
}

TEST(ReadCommandText, JoinsArgumentsWithoutSeparatorOnce) {
  Options options = FreshOptions();
  // A name from an earlier round is planted here to show that reading new arguments discards it.
  options.sourceName = "OLD.ASM";
  options.sourceGiven = true;
  std::string args[] = {"crossz80", "TEST", "+L"};
  // argv needs writable characters, so it points into the strings above, which have to outlive the
  // call. The program name in argv[0] is not part of the joined text.
  char* argv[] = {args[0].data(), args[1].data(), args[2].data()};
  ASSERT_TRUE(ReadCommandText(options, 3, argv));
  EXPECT_EQ(options.commandText, "TEST+L");
  EXPECT_TRUE(options.sourceName.empty());
  EXPECT_FALSE(options.sourceGiven);
  // Expected to be off afterwards, so the program arguments count as used up.
  EXPECT_FALSE(options.useProgramArguments);
}

TEST(ReadCommandText, CutsJoinedArgumentsAt255) {
  Options options = FreshOptions();
  std::string args[] = {"crossz80", std::string(200, 'A'), std::string(200, 'B')};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data()};
  ASSERT_TRUE(ReadCommandText(options, 3, argv));
  // The limit applies to the joined text, not to each argument: 200 characters of the first leave
  // room for 55 of the second. Cutting is not a failure, and the call still returns true.
  EXPECT_EQ(options.commandText, std::string(200, 'A') + std::string(55, 'B'));
}

// The .COMMAND phase: errors become diagnostics at the saved column plus the position.
struct InSourceFixture {
  // Members are destroyed in reverse order, so the backend and the options, both declared before
  // the state made from them, outlive it.
  CpuBackend backend{};
  Options options = FreshOptions();
  std::unique_ptr<AssemblyState> state;

  explicit InSourceFixture(bool listingOnCommandLine) {
    // Stands for a +L or -L already seen on the command line, which is how the listing choice
    // becomes fixed.
    if (listingOnCommandLine) options.listingFixed = true;
    options.sourceName = "MAIN.ASM";
    options.sourceGiven = true;
    // Puts the scanner in its source phase, where a further file name is an error and some
    // switches have no effect.
    options.parsingCommandLine = false;
    state = CreateAssemblyState(options, backend);
    // The saved column, to which the position of each error within the text is added.
    state->column = 10;
  }
  std::vector<std::pair<int, int>> Scan(const std::string& text) {
    options.commandText = text;
    ScanOptionText(options, state.get());
    std::vector<std::pair<int, int>> queued;
    // This queue is counted from 1, unlike commandErrors, which starts at 0.
    for (int i = 1; i <= state->errorCount; ++i) {
      queued.emplace_back(state->errorQueue[i].code, state->errorQueue[i].column);
    }
    return queued;
  }
};

TEST(InSourceOptions, ChangeOnlyWhatTheSourceMayChange) {
  InSourceFixture f(false);
  // -A is passed over without an error, and -L turns off listingActive alone. On the command line
  // the same -L would also clear listingRequested and set listingFixed.
  EXPECT_TRUE(f.Scan("-L -A +D +H40 +W72 +M0 -O -S +PX: ").empty());
  Switches want{.objectFormat = 0, .symbolFileRequested = true, .pageLength = 40, .pageWidth = 72,
                .listingActive = false, .machineLevel = 0, .singleObjectFile = false,
                .symbolTableRequested = false, .listingDevice = "X:"};
  EXPECT_EQ(SwitchesOf(f.options), want);
  EXPECT_EQ(f.options.sourceName, "MAIN.ASM");
  // The object format may still be changed from the source, although -A had no effect there.
  EXPECT_TRUE(f.Scan("+AM").empty());
  EXPECT_EQ(f.options.objectFormat, 1);
  EXPECT_TRUE(f.options.assemble);
}

TEST(InSourceOptions, ListingSwitchIsIgnoredWhenFixedOnCommandLine) {
  InSourceFixture f(true);
  // The switch is dropped silently: both listing flags keep their values.
  f.Scan("-L");
  EXPECT_TRUE(f.options.listingActive);
  EXPECT_TRUE(f.options.listingRequested);
}

TEST(InSourceOptions, ErrorsAreDiagnosticsAtSavedColumnPlusPosition) {
  InSourceFixture f(false);
  // This value comes back as ch=13 in the console line for the question mark, where i=9 is its
  // position in the text.
  f.options.commandEndChar = 13;
  std::string console;
  ConsoleCapture(&console);
  auto queued = f.Scan("+Q \\P:X ? +M5 OTHER");
  ConsoleCapture(nullptr);
  // Positions count from 1 and are added to the saved column 10. The question mark is the ninth
  // character, so its column is 19. OTHER ends at position 19 and is reported at the blank after
  // it, 20, which gives column 30.
  std::vector<std::pair<int, int>> want = {{43, 12}, {31, 16}, {44, 19}, {46, 23}, {32, 30}};
  EXPECT_EQ(queued, want);
  EXPECT_EQ(console, "i=9 ch=13\n");
  // OTHER is refused as a second source file, and the 5 after +M is over the maximum, so neither
  // changes the options.
  EXPECT_EQ(f.options.sourceName, "MAIN.ASM");
  EXPECT_EQ(f.options.machineLevel, 1);
}

}  // namespace
