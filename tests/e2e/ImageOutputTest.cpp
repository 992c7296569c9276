// Memory images, CP/M programs and equate files: what --binary, --com and --symbols=equ write,
// their refusals and warnings, the values they refuse, and the same bytes as independent tools
// make of the object file; the example ROMs run in an emulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/HostProcess.h"
#include "tests/e2e/ProgramRunner.h"

namespace fs = std::filesystem;

namespace {

// The examples folder stands beside the folder TEST_SOURCE_DIR names. That path must not end in a
// slash, since parent_path would then strip the slash alone.
const fs::path kExamplesDir = fs::path(TEST_SOURCE_DIR).parent_path() / "examples";

using Scratch = ScratchFolder;

// The name a program puts before its messages: the file name without folder and extension, so a
// path ending in crossz80.exe gives crossz80.
std::string NameOf(const std::string& program) { return fs::path(program).stem().string(); }

// Lines joined with CR LF, as the sources of the examples are saved.
std::string Source(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Two upper-case digits for each byte, the high half first: C3H gives 12 and 3, hence "C3". The
// loop variable is unsigned because a plain char may be negative from 80H up and would index
// before the digits.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

// Runs an outside tool in the scratch folder, so that relative file names in its arguments mean
// the test's files. The watchdog of 20 seconds bounds a tool that does not end by itself.
ChildOutcome RunTool(const std::string& tool, const std::vector<std::string>& args,
                     const fs::path& dir) {
  ChildProgram child;
  child.program = tool;
  child.args = args;
  child.directory = dir.string();
  child.watchdogSeconds = 20;
  return RunChildProgram(child);
}

// One run on TEST.ASM: the files an image option writes, the console's standard error and the
// exit status.
struct ImageCase {
  const char* what;
  std::vector<std::string> source;
  std::vector<std::string> options;
  const char* file;       // the image it writes, or the one it refuses
  // An empty string is not the same as nullptr: it expects an image without bytes, as for a source
  // that only reserves space.
  const char* bytes;      // its bytes in hex, nullptr when it must not be written
  // Each %s stands for the program's name, which Expand fills in, so one table serves every
  // program.
  const char* errors;     // standard error, exactly
  // In the table, 0 goes with a written image, even one with a warning; 1 goes with a refused
  // image or with a warning under --fail-on-errors.
  int status;
};

// Four bytes at 0000H to 0003H against an image size of 2: the image covers 0000H and 0001H, and
// the other two are named as one range.
const char* const kRangesOutside = "%s: TEST.BIN not written: bytes at 0002H-0003H lie outside the image 0000H-0001H\n";

// Without --image-start an image runs from its lowest loaded byte, and without --image-size to its
// highest: bytes at 10H and 14H give five, 01 FF FF FF 02, with FF as the default fill. In the
// case loaded twice, 1,2,3,4 lie at 0 to 3, then 9,8 replace 1 and 2, and 7 replaces 3, giving 01
// 09 08 07; the three neighbouring addresses are reported as one range. In the case of many
// ranges, six single bytes lie below 0100H, so four are named and "2 more" counts the rest.
const std::vector<ImageCase> kImageCases = {
    {"gaps between origins take the fill byte",
     {"\t.ORG 10H", "\t.DB 1", "\t.ORG 14H", "\t.DB 2"}, {"--binary"}, "TEST.BIN", "01FFFFFF02", "", 0},
    {"reserved bytes are a gap",
     {"\t.DB 1", "\t.DS 2", "\t.DB 2"}, {"--binary"}, "TEST.BIN", "01FFFF02", "", 0},
    {"fill byte in decimal", {"\t.DB 1", "\t.DS 1", "\t.DB 2"}, {"--binary", "--fill=0"}, "TEST.BIN", "010002", "", 0},
    {"fill byte as 0x..", {"\t.DB 1", "\t.DS 1", "\t.DB 2"}, {"--binary", "--fill=0x76"}, "TEST.BIN", "017602", "", 0},
    {"fill byte with H, as the next argument", {"\t.DB 1", "\t.DS 1", "\t.DB 2"}, {"--binary", "--fill", "76H"},
     "TEST.BIN", "017602", "", 0},
    {"an image start below the code pads the front",
     {"\t.ORG 2", "\t.DB 1"}, {"--binary", "--image-start=0"}, "TEST.BIN", "FFFF01", "", 0},
    {"an image size pads the end",
     {"\t.DB 1"}, {"--binary", "--image-size=4", "--fill=0"}, "TEST.BIN", "01000000", "", 0},
    {"an image that ends at FFFFH",
     {"\t.ORG 0FFFEH", "\t.DB 1"}, {"--binary", "--image-start=0FFFCH", "--image-size=4"}, "TEST.BIN",
     "FFFF01FF", "", 0},
    {"a segment's bytes at its load address",
     {"\t.SEGMENT DATA,4", "\t.DB 1", "DATA", "\t.DB 2", "\t.CODE", "\t.DB 3"}, {"--binary"}, "TEST.BIN",
     "0103FFFF02", "", 0},
    {"no byte at all: an empty image", {"\t.DS 4"}, {"--binary"}, "TEST.BIN", "", "", 0},
    {"-O without segments: the one image", {"\t.ORG 5", "\t.DB 1"}, {"-O", "--binary"}, "TEST.BIN", "01", "", 0},
    {"bytes loaded twice: the later ones kept, a warning",
     {"\t.DB 1,2,3,4", "\t.ORG 1", "\t.DB 9,8", "\t.ORG 3", "\t.DB 7"}, {"--binary"}, "TEST.BIN", "01090807",
     "%s: warning: TEST.BIN: bytes loaded twice at 0001H-0003H; the later ones are kept\n", 0},
    {"a range outside the image size of one byte",
     {"\t.DB 1", "\t.ORG 10H", "\t.DB 3"}, {"--binary", "--image-size=1"}, "TEST.BIN", nullptr,
     "%s: TEST.BIN not written: bytes at 0010H lie outside the image 0000H\n", 1},
    {"bytes loaded twice with --fail-on-errors: status 1, the image still written",
     {"\t.DB 1", "\t.ORG 0", "\t.DB 2"}, {"--binary", "--fail-on-errors"}, "TEST.BIN", "02",
     "%s: warning: TEST.BIN: bytes loaded twice at 0000H; the later ones are kept\n", 1},
    {"two ranges loaded twice, each named",
     {"\t.DB 1", "\t.ORG 0", "\t.DB 2", "\t.ORG 2", "\t.DB 3", "\t.ORG 2", "\t.DB 4"},
     {"--binary", "--fail-on-errors"}, "TEST.BIN", "02FF04",
     "%s: warning: TEST.BIN: bytes loaded twice at 0000H; the later ones are kept\n"
     "%s: warning: TEST.BIN: bytes loaded twice at 0002H; the later ones are kept\n", 1},
    {"bytes past the image size", {"\t.DB 1,2,3,4"}, {"--binary", "--image-size=2"}, "TEST.BIN", nullptr,
     kRangesOutside, 1},
    {"bytes below the image start", {"\t.DB 1", "\t.ORG 10H", "\t.DB 2"}, {"--binary", "--image-start=10H"},
     "TEST.BIN", nullptr, "%s: TEST.BIN not written: bytes at 0000H lie below the image start 0010H\n", 1},
    {"many ranges outside: the first four named",
     {"\t.DB 1", "\t.ORG 2", "\t.DB 1", "\t.ORG 4", "\t.DB 1", "\t.ORG 6", "\t.DB 1", "\t.ORG 8", "\t.DB 1",
      "\t.ORG 10", "\t.DB 1", "\t.ORG 100H", "\t.DB 1"},
     {"--binary", "--image-start=100H"}, "TEST.BIN", nullptr,
     "%s: TEST.BIN not written: bytes at 0000H, 0002H, 0004H, 0006H and 2 more lie below the image start 0100H\n",
     1},
    {"a size from the lowest byte that passes FFFFH", {"\t.ORG 1000H", "\t.DB 1"}, {"--binary", "--image-size=64K"},
     "TEST.BIN", nullptr,
     "%s: TEST.BIN not written: 65536 bytes from 1000H would end past FFFFH (--image-start sets where the image "
     "begins)\n",
     1},
    {"a CP/M program from 0100H", {"\t.ORG 100H", "\t.DB 1", "\t.DS 2", "\t.DB 2"}, {"--com"}, "TEST.COM",
     "01FFFF02", "", 0},
    {"a CP/M program with its gaps filled", {"\t.ORG 102H", "\t.DB 1"}, {"--com", "--fill=0"}, "TEST.COM", "000001",
     "", 0},
    {"a CP/M program with a byte below 0100H", {"\t.ORG 0FFH", "\t.DB 1,2"}, {"--com"}, "TEST.COM", nullptr,
     "%s: TEST.COM not written: bytes at 00FFH lie below 0100H, where a CP/M program begins\n", 1},
};

std::string Expand(const char* pattern, const std::string& name) {
  std::string text = pattern;
  // The search goes on behind the inserted name, so text in the name itself is not expanded. An
  // expected text may hold several %s, one for each warning line.
  for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + name.size())) {
    text.replace(at, 2, name);
  }
  return text;
}

// Each case runs in a fresh folder with each program. With --quiet the standard output must stay
// empty, so warnings and refusals have to arrive on standard error, which is compared whole.
TEST(MemoryImages, EachOptionAndFaultWritesWhatItShould) {
  for (const std::string& program : kEachProgram) {
    for (const ImageCase& test : kImageCases) {
      SCOPED_TRACE(NameOf(program) + ": " + test.what);
      Scratch scratch;
      scratch.Write("TEST.ASM", Source(test.source));
      std::vector<std::string> args = {"TEST", "--quiet"};
      args.insert(args.end(), test.options.begin(), test.options.end());
      RunResult run = RunProgram(program, args, scratch.dir);
      EXPECT_EQ(run.exitStatus, test.status);
      EXPECT_EQ(run.errors, Expand(test.errors, NameOf(program)));
      EXPECT_EQ(run.output, "");
      // The object file and the listing are written whatever becomes of the image.
      EXPECT_TRUE(EndsWithEndRecord(scratch.Read("TEST.OBJ")));
      EXPECT_TRUE(scratch.Has("TEST.LST"));
      // The null check must come first: a std::string cannot be compared with a null pointer.
      if (test.bytes == nullptr) {
        EXPECT_FALSE(scratch.Has(test.file));
      } else {
        EXPECT_EQ(Hex(scratch.Read(test.file)), test.bytes);
      }
    }
  }
}

// The source loads a single byte at 0, so the length comes from the option alone: 8K and 0x2000
// both mean 8192, and k may be lower case. The full 65536 bytes fit only because the image starts
// at 0.
TEST(MemoryImages, SizesInKilobytesAndTheWholeAddressSpace) {
  const struct {
    std::vector<std::string> options;
    size_t length;
  } kSizes[] = {{{"--image-size=8K"}, 8192},
                {{"--image-size=32k"}, 32768},
                {{"--image-size=0x2000"}, 8192},
                {{"--image-size=65536", "--image-start=0"}, 65536}};
  for (const auto& [options, length] : kSizes) {
    Scratch scratch;
    scratch.Write("TEST.ASM", Source({"\t.DB 0C3H"}));
    std::vector<std::string> args = {"TEST", "--quiet", "--binary"};
    args.insert(args.end(), options.begin(), options.end());
    RunResult run = RunProgram(kCrossZ80, args, scratch.dir);
    EXPECT_EQ(run.exitStatus, 0) << options[0];
    std::string image = scratch.Read("TEST.BIN");
    EXPECT_EQ(image.size(), length) << options[0];
    EXPECT_EQ(Hex(image.substr(0, 2)), "C3FF") << options[0];
    // From the second byte to the end there is nothing but the default fill.
    EXPECT_EQ(image.find_first_not_of('\xFF', 1), std::string::npos) << options[0];
  }
}

// With -O each .SEG file gets its image, named after it; a segment that loads nothing gets an
// empty one, and no NAME.BIN is written. The .COM file still holds every segment.
TEST(MemoryImages, OneImagePerSegmentFile) {
  for (const std::string& program : kEachProgram) {
    SCOPED_TRACE(NameOf(program));
    Scratch scratch;
    // CODE loads 1,2 at 100H and, after the return from DATA, 5 at 102H. DATA loads 3 at 200H and
    // 4 at 202H, with one reserved byte between them. SPARE is declared but loads nothing.
    scratch.Write("TEST.ASM", Source({"\t.SEGMENT DATA,200H", "\t.SEGMENT SPARE,0", "\t.ORG 100H", "\t.DB 1,2",
                                      "DATA", "\t.DB 3", "\t.DS 1", "\t.DB 4", "\t.CODE", "\t.DB 5"}));
    RunResult run = RunProgram(program, {"TEST", "-O", "--quiet", "--binary", "--com"}, scratch.dir);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(Hex(scratch.Read("CODE.BIN")), "010205");
    EXPECT_EQ(Hex(scratch.Read("DATA.BIN")), "03FF04");
    EXPECT_EQ(scratch.Read("SPARE.BIN"), "");
    EXPECT_FALSE(scratch.Has("TEST.BIN"));
    // The .COM file starts at 0100H, so CODE takes 100H to 102H and DATA begins at 200H. The gap
    // from 103H to 1FFH is 253 bytes of FF, or 506 digits.
    EXPECT_EQ(Hex(scratch.Read("TEST.COM")), "010205" + std::string(506, 'F') + "03FF04");
    for (const char* segment : {"CODE.SEG", "DATA.SEG", "SPARE.SEG"}) EXPECT_TRUE(scratch.Has(segment));
  }
}

// The image depends on what is loaded, not on how the object file spells it.
TEST(MemoryImages, TheSameImageFromEitherObjectFormat) {
  // Both runs differ only in the object format, +AI for Intel or +AM for Motorola records, and
  // each keeps its image for the comparison.
  for (const std::string& program : kEachProgram) {
    std::string images[2];
    int which = 0;
    for (const char* format : {"+AI", "+AM"}) {
      Scratch scratch;
      scratch.Write("TEST.ASM", Source({"\t.ORG 10H", "\t.DB 1,2,3", "\t.SEGMENT HIGH,1000H", "HIGH", "\t.DB 4",
                                        "\t.CODE", "\t.DB \"ABCDEFGHIJKLMNOPQRST\""}));
      RunResult run = RunProgram(program, {"TEST", format, "--quiet", "--binary"}, scratch.dir);
      EXPECT_EQ(run.exitStatus, 0);
      images[which++] = scratch.Read("TEST.BIN");
    }
    // The lowest byte is at 10H and the highest, in HIGH, at 1000H, so the image holds 4081 bytes.
    // Checking the size first keeps two empty images from passing as equal.
    EXPECT_EQ(images[0].size(), 0x1000u - 0x10u + 1u);
    EXPECT_EQ(images[0], images[1]) << NameOf(program);
  }
}

// The new options leave the files of today as they are.
TEST(MemoryImages, ObjectListingAndSymbolFileUnchanged) {
  // One run without the new options and one with them, on the same source. The console output is
  // compared as well, so --quiet is left out here; the code starts at 100H because --com refuses
  // bytes below it.
  for (const std::string& program : kEachProgram) {
    std::vector<std::string> files[2];
    int which = 0;
    for (bool images : {false, true}) {
      Scratch scratch;
      scratch.Write("TEST.ASM", Source({"START:\t.ORG 100H", "\t.DB 1,2", "LATER\t.EQU THERE", "THERE:\t.DW START"}));
      std::vector<std::string> args = {"TEST", "+D"};
      if (images) args.insert(args.end(), {"--binary", "--com", "--symbols=equ", "--fill=0"});
      RunResult run = RunProgram(program, args, scratch.dir);
      EXPECT_EQ(run.exitStatus, 0);
      std::string listing;
      for (const std::string& line : SplitLines(scratch.Read("TEST.LST"))) {
        // The heading's time of assembly is the clock's.
        if (line.find(" Assembled: ") == std::string::npos) listing += line + "\n";
      }
      // The order of the four texts must be the same in both runs, since the vectors are compared
      // element by element.
      files[which++] = {run.output, scratch.Read("TEST.OBJ"), scratch.Read("TEST.sym"), listing};
    }
    EXPECT_EQ(files[0], files[1]) << NameOf(program);
  }
}

// The label on the .ORG line takes the new origin, so ZETA and ALPHA are both 1234H. BETA follows
// the one-byte NOP at 1235H, and its .DW takes two bytes, which puts A_B at 1237H. VAR shows the
// last of its two .SET values. A_B stands before A0, which plain ASCII order would reverse.
TEST(EquateFile, LabelsAndEquatesInTheSymbolTablesOrder) {
  const std::string source = Source({"\t.SEGMENT DATA,0", "ZETA:\t.ORG 1234H", "ALPHA:\tNOP", "\t.EQU COUNT,10",
                                     "\t.EQU LATER,BETA", "BETA:\t.DW UNDEF", "A_B:\tNOP", "A0:\tNOP",
                                     "LONGNAMES:\tNOP", "\t.SET VAR,1", "\t.SET VAR,2"});
  // Deferred equates have their final value; names only used (UNDEF), segments and the
  // processor's names are left out. Names longer than 8 characters are kept to 8.
  const std::string expected =
      "A_B: equ 0x1237\r\nA0: equ 0x1238\r\nALPHA: equ 0x1234\r\nBETA: equ 0x1235\r\nCOUNT: equ 0x000A\r\n"
      "LATER: equ 0x1235\r\nLONGNAME: equ 0x1239\r\nVAR: equ 0x0002\r\nZETA: equ 0x1234\r\n";
  for (const std::string& program : kEachProgram) {
    // The equate file must come out the same with no further switches, with -S and -L, and with +D
    // and +W40.
    for (const std::vector<std::string>& switches :
         {std::vector<std::string>{}, {"-S", "-L"}, {"+D", "+W40"}}) {
      Scratch scratch;
      scratch.Write("TEST.ASM", source);
      std::vector<std::string> args = {"TEST", "--quiet", "--symbols=equ"};
      args.insert(args.end(), switches.begin(), switches.end());
      RunResult run = RunProgram(program, args, scratch.dir);
      // Nothing defines UNDEF, yet the status expected is 0, as the run is made without
      // --fail-on-errors.
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(scratch.Read("TEST.EQU"), expected) << NameOf(program) << " " << switches.size();
      // TEST.sym belongs to +D alone. The size is tested first because the first set of switches
      // is empty and has no element 0.
      EXPECT_EQ(scratch.Has("TEST.sym"), switches.size() == 2 && switches[0] == "+D");
    }
  }
}

TEST(ImageOptions, BadValuesAreRefusedBeforeAnythingHappens) {
  // The problem is the middle of the message; the program's name and the hint at --help are put
  // around it below. The limits are tested just past their ends: 10000H is one more than FFFFH,
  // and 65K is above 65536 bytes. E000H with 16K would end at 12000H, past the address space,
  // although each value is valid alone.
  const struct {
    std::vector<std::string> options;
    const char* problem;
  } kRefusals[] = {
      {{"--binary", "--fill=300"}, "--fill=300: the fill byte is 0 to 255 (decimal, 0x.. or ..H)"},
      {{"--binary", "--fill=XY"}, "--fill=XY: the fill byte is 0 to 255 (decimal, 0x.. or ..H)"},
      {{"--binary", "--fill="}, "--fill=: the fill byte is 0 to 255 (decimal, 0x.. or ..H)"},
      {{"--binary", "--fill=-1"}, "--fill=-1: the fill byte is 0 to 255 (decimal, 0x.. or ..H)"},
      {{"--binary", "--image-size=0"}, "--image-size=0: the image size is 1 to 65536 bytes, or 1K to 64K"},
      {{"--binary", "--image-size=70000"}, "--image-size=70000: the image size is 1 to 65536 bytes, or 1K to 64K"},
      {{"--binary", "--image-size=65K"}, "--image-size=65K: the image size is 1 to 65536 bytes, or 1K to 64K"},
      {{"--binary", "--image-start=10000H"}, "--image-start=10000H: the image start is an address, 0 to FFFFH"},
      {{"--binary", "--image-start=8K"}, "--image-start=8K: the image start is an address, 0 to FFFFH"},
      {{"--symbols=sym"}, "--symbols=sym: unknown symbol file format (equ is known)"},
      {{"--com", "--image-start=0"},
       "--image-start shapes the --binary image; a .COM file always begins at 0100H and ends at its last byte"},
      {{"--com", "--image-size=8K"},
       "--image-size shapes the --binary image; a .COM file always begins at 0100H and ends at its last byte"},
      {{"--image-size=8K"}, "--image-size needs --binary"},
      {{"--fill=0"}, "--fill needs --binary or --com"},
      {{"--binary", "--image-start=0E000H", "--image-size=16K"},
       "--image-start with --image-size: the image would end past FFFFH"},
      {{"--binary", "--fill"}, "option --fill needs a value"},
      {{"--binary=yes"}, "unknown option --binary=yes"},
  };
  for (const std::string& program : kEachProgram) {
    const std::string name = NameOf(program);
    for (const auto& [options, problem] : kRefusals) {
      Scratch scratch;
      scratch.Write("TEST.ASM", Source({"\t.DB 1"}));
      std::vector<std::string> args = {"TEST"};
      args.insert(args.end(), options.begin(), options.end());
      // A source name waits on standard input, so a program that went on to prompt would find an
      // answer and show it by its output or files, not by stopping for lack of input.
      const std::string input = "TEST\n";
      RunResult run = RunProgram(program, args, scratch.dir, &input);
      EXPECT_EQ(run.exitStatus, 2) << problem;
      EXPECT_EQ(run.errors, name + ": " + problem + " (" + name + " --help lists the options)\n");
      EXPECT_EQ(run.output, "") << problem;
      // The first entry must be the source and the count below must be 1: no object file, listing
      // or image was created.
      EXPECT_EQ(fs::directory_iterator(scratch.dir)->path().filename(), "TEST.ASM");
      EXPECT_EQ(std::distance(fs::directory_iterator(scratch.dir), fs::directory_iterator()), 1) << problem;
    }
  }
}

// Only the presence of each part is tested, so the layout and wording of the help around them can
// change.
TEST(ImageOptions, HelpNamesThemAndTheirFiles) {
  for (const std::string& program : kEachProgram) {
    RunResult run = RunProgram(program, {"--help"}, fs::temp_directory_path());
    EXPECT_EQ(run.exitStatus, 0);
    for (const char* part : {"--binary", "--fill=BYTE", "--image-start=ADDRESS", "--image-size=SIZE", "--com",
                             "--symbols=equ", "NAME.BIN or SEGNAME.BIN", "NAME.COM", "NAME.EQU"}) {
      EXPECT_NE(run.output.find(part), std::string::npos) << part;
    }
  }
}

// The derived names never stand for the source: an image named like it is refused as the
// object file is, before anything is written.
TEST(ImageOptions, AnImageThatWouldOverwriteTheSourceIsRefused) {
  // Each source already has the extension its option would give the output: PROG.BIN with --binary
  // derives PROG.BIN again.
  const struct {
    const char* source;
    const char* option;
  } kClashes[] = {{"PROG.BIN", "--binary"}, {"PROG.COM", "--com"}, {"PROG.EQU", "--symbols=equ"}};
  for (const auto& [source, option] : kClashes) {
    Scratch scratch;
    const std::string text = Source({"\t.DB 1"});
    scratch.Write(source, text);
    RunResult run = RunProgram(kCrossZ80, {source, option, "--quiet"}, scratch.dir);
    EXPECT_EQ(run.exitStatus, 2) << source;
    EXPECT_NE(run.errors.find(std::string(" would overwrite the source ") + source), std::string::npos)
        << run.errors;
    // The source must still hold its text, since a refusal after the file was opened for writing
    // would come too late.
    EXPECT_EQ(scratch.Read(source), text);
  }
}

// Each run asks for all three outputs while one of them stands on the full device, and the message
// has to name that one. The code begins at 100H so that --com has no reason of its own to refuse.
TEST(ImageOptions, AFullDiskEndsTheRun) {
  for (const char* file : {"TEST.BIN", "TEST.COM", "TEST.EQU"}) {
    Scratch scratch;
    if (!FullDeviceAt(scratch.dir / file)) GTEST_SKIP() << kNoFullDevice;
    scratch.Write("TEST.ASM", Source({"\t.ORG 100H", "START:\t.DB 1"}));
    RunResult run = RunProgram(kCrossZ80, {"TEST", "--quiet", "--binary", "--com", "--symbols=equ"}, scratch.dir);
    EXPECT_EQ(run.exitStatus, 2) << file;
    // Matching from "file " on leaves open whether the failure came while creating or while
    // writing.
    EXPECT_NE(run.errors.find(std::string("file ") + file), std::string::npos) << run.errors;
  }
}

// An image, a CP/M program or an equate file the run was asked for and did not write leaves
// no file of its name from an earlier run beside the new object file: not when the image is
// refused (status 1), not when the object file cannot be made (status 2).
TEST(ImageOptions, AnOutputNotWrittenLeavesNoEarlierFileOfItsName) {
  const char* const kEarlier[] = {"TEST.BIN", "TEST.COM", "TEST.EQU"};
  struct Case {
    const char* what;
    std::vector<std::string> options;
    bool objectFails;
    int status;
    // Listed in the order of kEarlier, because the names found are gathered in that order and the
    // two lists compared as they are.
    std::vector<std::string> left;  // of the earlier files, those written anew
  } cases[] = {
      {"refused images", {"--binary", "--image-size=1", "--com", "--symbols=equ"}, false, 1, {"TEST.EQU"}},
      {"object file that cannot be made", {"--binary", "--com", "--symbols=equ"}, true, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    // The four bytes lie at 00FEH to 0101H. They do not fit an image of one byte, and two of them
    // lie below 0100H, so both --binary and --com are refused while the equate file is still
    // written.
    scratch.Write("TEST.ASM", Source({"\t.ORG 0FEH", "START:\t.DB 1,2,3,4"}));
    for (const char* name : kEarlier) scratch.Write(name, "an earlier run's");
    // A folder under the object file's name keeps the program from creating that file.
    if (c.objectFails) fs::create_directory(scratch.dir / "TEST.OBJ");
    std::vector<std::string> args = {"TEST", "--quiet"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult run = RunProgram(kCrossZ80, args, scratch.dir);
    EXPECT_EQ(run.exitStatus, c.status) << run.errors;
    std::vector<std::string> left;
    for (const char* name : kEarlier) {
      if (scratch.Has(name)) {
        left.push_back(name);
        // A file that is still there must have been written anew; the old text would mean it was
        // merely left behind.
        EXPECT_NE(scratch.Read(name), "an earlier run's") << name;
      }
    }
    EXPECT_EQ(left, c.left);
  }
}

// The example ROMs of examples/, assembled to 8 KiB images.
struct ExampleRom {
  // Taking the address does not read the string, so the table is right whatever order the globals
  // are constructed in.
  const std::string* program;
  const char* source;
  // The 8085 example runs on the simulator's 8080, so it has to keep to instructions the two
  // processors share.
  const char* cpu;       // the simulator's processor
  const char* message;   // what the program sends to the serial port
};
const ExampleRom kExampleRoms[] = {{&kCrossZ80, "hello", "z80", "Hello from the Z80 ROM"},
                                   {&kCross85, "hello85", "8080", "Hello from the 8085 ROM"}};

// Works on a copy, so the outputs land in the scratch folder and not among the examples. It
// returns the base name of the outputs, the source's name in capitals: hello gives HELLO, and the
// callers add .OBJ, .BIN or .EQU. That matters where file names are case-sensitive.
std::string AssembleExample(const ExampleRom& rom, const Scratch& scratch, const std::vector<std::string>& extra) {
  std::string name = std::string(rom.source) + ".asm";
  fs::copy_file(kExamplesDir / name, scratch.dir / name);
  std::vector<std::string> args = {rom.source, "--quiet", "--binary", "--image-size=8K", "--symbols=equ"};
  args.insert(args.end(), extra.begin(), extra.end());
  RunResult run = RunProgram(*rom.program, args, scratch.dir);
  // EXPECT and not ASSERT, since a fatal assertion can only stand in a function that returns void.
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  std::string upper = rom.source;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// srec_cat turns the program's own object file into an image of the same range and fill.
TEST(IndependentTools, SrecCatMakesTheSameImageFromTheObjectFile) {
  const std::string srecCat = FindOnPath("srec_cat");
  if (srecCat.empty()) GTEST_SKIP() << "srec_cat (package srecord) is not installed";
  for (const ExampleRom& rom : kExampleRoms) {
    for (const char* format : {"+AI", "+AM"}) {
      Scratch scratch;
      // A fill other than the default FF shows that the option's value reaches the image.
      std::string base = AssembleExample(rom, scratch, {format, "--fill=0x5A"});
      ChildOutcome made = RunTool(srecCat, {base + ".OBJ", format[2] == 'I' ? "-Intel" : "-Motorola", "-fill",
                                            "0x5A", "0", "0x2000", "-o", "REFERENC.BIN", "-Binary"},
                                  scratch.dir);
      ASSERT_EQ(made.exitStatus, 0) << made.errors;
      EXPECT_EQ(scratch.Read(base + ".BIN"), scratch.Read("REFERENC.BIN")) << rom.source << " " << format;
    }
  }
  // A CP/M program and an image that starts at its lowest byte: the range moved down to 0.
  for (const std::string& program : kEachProgram) {
    Scratch scratch;
    // The text's 12 bytes end at 10BH, the 20 reserved ones at 11FH, the word takes 120H and 121H,
    // and the last byte lies at 180H. The reference therefore ends at 0x181, exclusive, which
    // makes 129 bytes.
    scratch.Write("TEST.ASM", Source({"\t.ORG 100H", "\t.DB \"CP/M program\"", "\t.DS 20", "\t.DW 1234H",
                                      "\t.ORG 180H", "\t.DB 1"}));
    RunResult run = RunProgram(program, {"TEST", "--quiet", "--com", "--fill=0"}, scratch.dir);
    ASSERT_EQ(run.exitStatus, 0);
    // A binary file written by srec_cat begins at address 0, so without the offset the reference
    // would carry 256 extra bytes in front. The run names no object format, and its file is read
    // as Intel hex.
    ChildOutcome made = RunTool(srecCat, {"TEST.OBJ", "-Intel", "-fill", "0", "0x100", "0x181", "-offset",
                                          "-0x100", "-o", "REFERENC.COM", "-Binary"},
                                scratch.dir);
    ASSERT_EQ(made.exitStatus, 0) << made.errors;
    EXPECT_EQ(scratch.Read("TEST.COM"), scratch.Read("REFERENC.COM"));
  }
}

// The simulator loads the image at 0 and starts it there; the program sends its line to the
// serial port and halts, and the simulator exits. It writes to a terminal, so it runs under a
// pseudo-terminal of script's; the watchdog ends a program that never halts.
TEST(IndependentTools, TheExampleRomsRunInTheAltairSimulator) {
  const std::string simulator = FindOnPath("altairz80");
  const std::string script = FindOnPath("script");
  if (simulator.empty()) GTEST_SKIP() << "altairz80 (package simh) is not installed";
  if (script.empty()) GTEST_SKIP() << "script (package bsdutils) is not installed";
  for (const ExampleRom& rom : kExampleRoms) {
    Scratch scratch;
    std::string base = AssembleExample(rom, scratch, {});
    // The commands select the processor, load the image at 0, start it there and leave the
    // simulator once the program has halted.
    scratch.Write("run.ini", std::string("set cpu ") + rom.cpu + "\nload " + base + ".BIN 0\ngo 0\nexit\n");
    // script's record of the session goes into the test's folder, not the machine's /dev/null.
    ChildOutcome ran = RunTool(script, {"-qec", simulator + " run.ini", "session.txt"}, scratch.dir);
    // The e among script's options makes it pass on the simulator's exit status instead of its
    // own.
    EXPECT_EQ(ran.exitStatus, 0) << ran.output << ran.errors;
    std::vector<std::string> lines = SplitLines(ran.output);
    // The message must be a whole line of the output, so a cut or garbled one does not pass.
    EXPECT_NE(std::find(lines.begin(), lines.end(), rom.message), lines.end()) << ran.output;
    // The simulator has to report the halt; the message alone would not show that the program came
    // to its end.
    EXPECT_NE(ran.output.find("HALT instruction"), std::string::npos) << ran.output;
  }
}

// z80dasm reads the equate file and names the image's addresses with the program's labels.
TEST(IndependentTools, Z80dasmReadsTheEquateFile) {
  const std::string disassembler = FindOnPath("z80dasm");
  if (disassembler.empty()) GTEST_SKIP() << "z80dasm (package z80dasm) is not installed";
  for (const ExampleRom& rom : kExampleRoms) {
    Scratch scratch;
    std::string base = AssembleExample(rom, scratch, {});
    // The -g 0 sets the image's origin, -l asks for labels and -S names the equate file they are
    // taken from.
    ChildOutcome listed = RunTool(disassembler, {"-g", "0", "-l", "-S", base + ".EQU", base + ".BIN"}, scratch.dir);
    ASSERT_EQ(listed.exitStatus, 0) << listed.errors;
    std::vector<std::string> lines = SplitLines(listed.output, "\n");
    // Trailing blanks are cut so that lines can be compared whole. For an empty or blank line
    // find_last_not_of gives npos, and npos + 1 wraps to 0, which clears the line.
    for (std::string& line : lines) line.erase(line.find_last_not_of(" \t") + 1);
    for (const char* label : {"RESET:", "PUTCH:", "PUTCH1:", "START:", "NEXT:", "DONE:", "MESSAGE:"}) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), label), lines.end()) << rom.source << " " << label;
    }
    // The restart handler's first instruction follows its label.
    auto putch = std::find(lines.begin(), lines.end(), "PUTCH:");
    // This has to stop the test, because the next check reads the line after the label.
    ASSERT_NE(putch, lines.end());
    // The Z80 spelling is expected for the 8085 image as well, since z80dasm reads its bytes as
    // Z80 code and PUSH PSW has the same opcode as push af.
    EXPECT_EQ(*(putch + 1), "\tpush af") << listed.output;
    // Here the label stands as an operand, so the names replace addresses inside instructions too.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "\tjp START"), lines.end()) << listed.output;
  }
}

}  // namespace
