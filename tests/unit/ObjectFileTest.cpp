// The object writer: record lines and checksums in both formats, record splitting at 16 bytes
// and at origin changes, the end record, and one file per segment.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backends/z80/Z80Backend.h"
#include "core/channels/CodeStream.h"
#include "core/directives/DataDirectives.h"
#include "core/directives/SegmentDirectives.h"
#include "core/output/ObjectFile.h"
#include "core/state/AssemblyState.h"
#include "platform/HostProcess.h"

namespace {

// Drives the object writer byte by byte inside a scratch directory and compares the resulting
// files, character for character, with expected Intel and Motorola text. The fixture holds the
// options, the assembler state and the .CODE segment. A test opens the output with
// BeginObjectOutput, sends bytes through Emit or EmitAt, changes segment through SwitchTo, and
// calls FinishObjectOutput before reading a file back, because the end record comes last. The
// state points at the segment records, so they have to stay alive while it is used. Names are
// copied as exactly eight bytes, hence the blank padding.
SymbolRecord MakeSegment(const char* name, uint8_t number, uint16_t offset) {
  SymbolRecord segment;
  std::memcpy(segment.name, name, 8);
  segment.segmentNumber = number;
  segment.segmentOffset = offset;
  return segment;
}

class ObjectFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = std::filesystem::current_path();
    // The process id and test name keep tests running at the same time in separate processes out
    // of each other's directory.
    dir = std::filesystem::temp_directory_path() /
          (std::string("cross8-object-") + std::to_string(CurrentProcessId()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Files left by an earlier run under the same name would upset the checks that a file is
    // absent.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The tests name their files without a path, so the current directory decides where they land.
    std::filesystem::current_path(dir);
    options.objectName = "OUT.OBJ";
    options.listingRequested = false;
    options.symbolFileRequested = false;
    state = CreateAssemblyState(options, kZ80Backend);
    // Output starts in slot 0. A test that replaces the state has to fill this slot again.
    state->segmentTable[0] = &code;
  }
  void TearDown() override {
    // The directory is left before it is deleted, since Windows refuses to remove a process's
    // current directory.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
  }

  // Sets the pass-two location the way an origin record does, then emits the bytes.
  void EmitAt(uint16_t address, const std::vector<uint8_t>& bytes) {
    state->passTwo.location = address;
    // Needed even where the address equals the current location: the table below has runs at 0 and
    // 3 whose addresses join, yet expects two records.
    NewObjectOrigin(*state);
    Emit(bytes);
  }
  void Emit(const std::vector<uint8_t>& bytes) {
    for (uint8_t byte : bytes) {
      // The listing line holds eight bytes. Emptying it before each byte lets longer runs pass
      // without a listing record in between.
      state->passTwo.listByteCount = 0;
      EmitByte(*state, byte);
    }
  }
  // Replays one segment switch record through the pass-two handler.
  void SwitchTo(uint8_t segment) {
    // The handler reads its payload from streamPos, so the segment number goes at the front of the
    // buffer without a type byte.
    state->streamPos = 0;
    state->streamBuffer[0] = segment;
    ExecuteSegmentSwitchRecord(*state);
  }
  static std::string Read(const char* name) {
    // Binary mode keeps the CR LF pairs that the expected texts spell out. A missing file reads as
    // an empty string and so fails the comparison.
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path previous, dir;
  Options options;
  std::unique_ptr<AssemblyState> state;
  SymbolRecord code = MakeSegment(".CODE   ", 0, 0);
};

struct SingleFileCase {
  const char* what;
  int16_t format;
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> runs;   // origin, bytes
  uint16_t segmentBase;
  uint16_t startAddress;
  const char* expected;
};

TEST_F(ObjectFileTest, SingleFileRecords) {
  std::vector<uint8_t> seventeen;
  for (uint8_t b = 0; b < 17; ++b) seventeen.push_back(b);
  // Intel checksums are the two's complement of the byte sum: 02+01+00+00+3E+01 = 42, giving BE.
  // Motorola uses the one's complement, and its count covers the address and checksum too: two
  // data bytes give 05, and 05+01+00+3E+01 = 45, giving BA.
  const std::vector<SingleFileCase> cases = {
      {"two bytes, Intel", 0, {{0x0100, {0x3E, 0x01}}}, 0, 0,
       ":020100003E01BE\r\n:00000001FF\r\n"},
      {"two bytes, Motorola", 1, {{0x0100, {0x3E, 0x01}}}, 0, 0,
       "S10501003E01BA\r\nS9030000FC\r\n"},
      {"no code, Intel", 0, {}, 0, 0, ":00000001FF\r\n"},
      {"no code, Motorola", 1, {}, 0, 0, "S9030000FC\r\n"},
      {"seventeen bytes split at 16, Intel", 0, {{0, seventeen}}, 0, 0,
       ":10000000000102030405060708090A0B0C0D0E0F78\r\n:0100100010DF\r\n:00000001FF\r\n"},
      {"seventeen bytes split at 16, Motorola", 1, {{0, seventeen}}, 0, 0,
       "S1130000000102030405060708090A0B0C0D0E0F74\r\nS104001010DB\r\nS9030000FC\r\n"},
      {"an origin that continues the addresses still ends the record", 0,
       {{0, {1, 2, 3}}, {3, {4}}}, 0, 0, ":03000000010203F7\r\n:0100030004F8\r\n:00000001FF\r\n"},
      {"same in Motorola", 1, {{0, {1, 2, 3}}, {3, {4}}}, 0, 0,
       "S1060000010203F3\r\nS104000304F4\r\nS9030000FC\r\n"},
      {"a record is not split at the 64K wrap", 0, {{0xFFF8, std::vector<uint8_t>(16, 0xAA)}}, 0, 0,
       ":10FFF800AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA59\r\n:00000001FF\r\n"},
      {"load offset moves the object address", 0, {{0x0010, {0x55}}}, 0x0100, 0,
       ":010110005599\r\n:00000001FF\r\n"},
      {"end record carries the start address, Intel", 0, {}, 0, 0x1234, ":00123401B9\r\n"},
      {"end record carries the start address, Motorola", 1, {}, 0, 0x1234, "S9031234B6\r\n"},
  };
  for (const SingleFileCase& c : cases) {
    options.objectFormat = c.format;
    // A new state for each case, made after the format is set, keeps addresses and pending bytes
    // of one case out of the next.
    state = CreateAssemblyState(options, kZ80Backend);
    state->segmentTable[0] = &code;
    BeginObjectOutput(*state);
    // Set directly instead of through a segment switch. With base 0100, a byte at location 0010 is
    // written at 0110.
    state->passTwo.segmentBase = c.segmentBase;
    for (const auto& [origin, bytes] : c.runs) EmitAt(origin, bytes);
    state->startAddress = c.startAddress;
    FinishObjectOutput(*state);
    EXPECT_EQ(Read("OUT.OBJ"), c.expected) << c.what;
  }
}

TEST_F(ObjectFileTest, EmitByteFeedsListingAndAdvancesLocation) {
  BeginObjectOutput(*state);
  // The last 16-bit address: two bytes bring the location round to 0001, while objectAddress stays
  // at FFFF, where the pending record began. EmitByte is called directly because Emit would clear
  // the listing count being checked.
  state->passTwo.location = 0xFFFF;
  EmitByte(*state, 0x12);
  EmitByte(*state, 0x34);
  EXPECT_EQ(state->passTwo.listByteCount, 2);
  EXPECT_EQ(state->passTwo.listBytes[0], 0x12);
  EXPECT_EQ(state->passTwo.listBytes[1], 0x34);
  EXPECT_EQ(state->passTwo.location, 0x0001);
  EXPECT_EQ(state->passTwo.objectAddress, 0xFFFF);
  // Nine bytes without a listing record in between keep the listing line at eight.
  state->passTwo.listByteCount = 0;
  for (int i = 0; i < 9; ++i) EmitByte(*state, static_cast<uint8_t>(i));
  EXPECT_EQ(state->passTwo.listByteCount, 8);
  FinishObjectOutput(*state);
}

TEST_F(ObjectFileTest, OneFilePerSegment) {
  SymbolRecord data = MakeSegment("DATA    ", 1, 0x0100);
  SymbolRecord empty = MakeSegment("EMPTY   ", 2, 0);
  state->segmentTable[1] = &data;
  state->segmentTable[2] = &empty;
  // The count leaves out .CODE in slot 0, so it equals the number of the last segment.
  state->segmentCount = 2;
  state->segmentsDeclared = true;
  // Changed after the state was created, so the test relies on the state seeing the fixture's own
  // options.
  options.singleObjectFile = false;
  data.value = 0x4444;   // left over from pass one; pass two starts every segment at 0
  BeginObjectOutput(*state);
  Emit({0xC9, 0x00});
  SwitchTo(1);
  EXPECT_EQ(state->passTwo.location, 0);
  Emit({0x01, 0x02});
  SwitchTo(0);
  // .CODE resumes after its two earlier bytes, not at 0.
  EXPECT_EQ(state->passTwo.location, 2);
  EXPECT_EQ(state->passTwo.listAddress, 2);
  EXPECT_EQ(state->passTwo.segmentBase, 0);
  Emit({0x76});
  SwitchTo(1);
  EXPECT_EQ(state->passTwo.segmentBase, 0x0100);
  Emit({0x03});
  FinishObjectOutput(*state);
  // Coming back to a segment starts a new record even though its addresses continue. DATA resumes
  // at 0002, and its base of 0100 makes that 0102 in the file.
  EXPECT_EQ(Read("CODE.SEG"), "\r\n:02000000C90035\r\n:010002007687\r\n:00000001FF\r\n");
  EXPECT_EQ(Read("DATA.SEG"), "\r\n:020100000102FA\r\n:0101020003F9\r\n:00000001FF\r\n");
  // EMPTY is not switched to at all, yet it still gets a file with the blank first line and the
  // end record.
  EXPECT_EQ(Read("EMPTY.SEG"), "\r\n:00000001FF\r\n");
  EXPECT_FALSE(std::filesystem::exists("OUT.OBJ"));
}

// A second segment at load offset 0100, one byte in each segment. A segment named like the
// file of .CODE shares that file: every byte is kept and the end record is written once.
TEST_F(ObjectFileTest, TwoSegmentsInOneFile) {
  struct Case {
    const char* name;
    bool singleObjectFile;
    const char* file;
    const char* expected;
    const char* absent;
  };
  // Both .CODE and CODE give CODE.SEG, because leading dots are dropped from the file name.
  const Case cases[] = {
      {"DATA    ", true, "OUT.OBJ", ":01000000C936\r\n:0101000055A9\r\n:00000001FF\r\n", "CODE.SEG"},
      {"CODE    ", false, "CODE.SEG", "\r\n:01000000C936\r\n:0101000055A9\r\n:00000001FF\r\n",
       "OUT.OBJ"},
  };
  for (const Case& c : cases) {
    options.singleObjectFile = c.singleObjectFile;
    state = CreateAssemblyState(options, kZ80Backend);
    SymbolRecord second = MakeSegment(c.name, 1, 0x0100);
    state->segmentTable[0] = &code;
    state->segmentTable[1] = &second;
    state->segmentCount = 1;
    state->segmentsDeclared = true;
    BeginObjectOutput(*state);
    Emit({0xC9});
    SwitchTo(1);
    Emit({0x55});
    FinishObjectOutput(*state);
    EXPECT_EQ(Read(c.file), c.expected) << c.name;
    EXPECT_FALSE(std::filesystem::exists(c.absent)) << c.name;
    // The first case leaves OUT.OBJ behind, and the second case requires that very file to be
    // absent.
    std::filesystem::remove(c.file);
  }
}

TEST_F(ObjectFileTest, MultiFileSwitchWithoutSegmentsWritesTheObjectFile) {
  // Asking for separate files is not enough: with no segment declared, the output keeps the plain
  // object name and has no blank first line.
  options.singleObjectFile = false;
  BeginObjectOutput(*state);
  Emit({0xC9});
  FinishObjectOutput(*state);
  EXPECT_EQ(Read("OUT.OBJ"), ":01000000C936\r\n:00000001FF\r\n");
  EXPECT_FALSE(std::filesystem::exists("CODE.SEG"));
}

TEST(SegmentFileName, NameUpToTheFirstBlankWithoutLeadingDots) {
  // ABCDEFGH fills the field with no blank, so the length of eight has to end the name. In ..X.Y
  // the inner dot stays.
  const std::pair<const char*, const char*> cases[] = {
      {".CODE   ", "CODE.SEG"}, {"DATA    ", "DATA.SEG"},
      {"ABCDEFGH", "ABCDEFGH.SEG"}, {"..X.Y   ", "X.Y.SEG"},
  };
  Options plain;
  Options placed;
  placed.outputDirectory = "out dir";
  for (const auto& [name, file] : cases) {
    EXPECT_EQ(SegmentFileName(plain, MakeSegment(name, 0, 0)), file) << name;
    EXPECT_EQ(SegmentFileName(placed, MakeSegment(name, 0, 0)), std::string("out dir/") + file)
        << name;
  }
}

TEST_F(ObjectFileTest, ObjectFileThatCannotBeCreatedEndsTheRun) {
  options.objectName = "no-such-dir/OUT.OBJ";
  // The call runs in a child process, which must exit with code 2 and name the file on stderr. The
  // test process itself carries on.
  EXPECT_EXIT(BeginObjectOutput(*state), ::testing::ExitedWithCode(2), "OUT.OBJ");
}

TEST_F(ObjectFileTest, StorageAndOriginRecordsMoveTheLocation) {
  BeginObjectOutput(*state);
  Emit({0x01});
  const uint8_t storage[] = {0x00, 0x10};   // new location 0010
  std::memcpy(state->streamBuffer, storage, 2);
  state->streamPos = 0;
  state->passTwo.listAddress = 0;
  // The payload is the new location itself, high byte first, not the number of bytes reserved.
  ExecuteStorageRecord(*state);
  EXPECT_EQ(state->passTwo.location, 0x0010);
  EXPECT_EQ(state->passTwo.listAddress, 0);   // the listing keeps the start of the reservation
  Emit({0x02});
  const uint8_t origin[] = {0x01, 0x00};
  std::memcpy(state->streamBuffer, origin, 2);
  state->streamPos = 0;
  ExecuteOriginRecord(*state);
  EXPECT_EQ(state->passTwo.listAddress, 0x0100);
  Emit({0x03});
  FinishObjectOutput(*state);
  // The gaps are not filled: each change of location ends the record, and the next byte opens one
  // at 0010 and then at 0100.
  EXPECT_EQ(Read("OUT.OBJ"),
            ":0100000001FE\r\n:0100100002ED\r\n:0101000003FB\r\n:00000001FF\r\n");
}

}  // namespace
