// The record stream from both ends: what pass one writes for each line of a real source, and
// the generic records of pass two read from a hand-made stream (the payloads each type
// consumes, what they set, and the bytes no writer produces).
#include <gtest/gtest.h>


#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backends/i8085/I8085Backend.h"
#include "backends/z80/Z80Backend.h"
#include "core/channels/CodeStream.h"
#include "core/engine/PassOne.h"
#include "core/engine/PassTwo.h"
#include "core/state/AssemblyState.h"
#include "platform/Console.h"
#include "platform/HostProcess.h"

namespace {

// Checks the record stream that links the two passes, from the writing side and from the reading
// side. RunPassOneOn assembles a temporary source file and returns the records left in the stream
// buffer, which are compared byte for byte with a table for both backends. StreamFixture goes the
// other way: it writes given bytes into the stream, closes it for writing, and lets Execute replay
// one record at a time, or RunPassTwo the whole stream. Console output is captured in both
// directions, and ConsoleFlush is called before captured text is compared with an expected
// message.
struct StreamFixture {
  Options options;
  std::unique_ptr<AssemblyState> state;
  std::string console;

  StreamFixture(const CpuBackend& backend, const std::vector<uint8_t>& bytes) {
    state = CreateAssemblyState(options, backend);
    // The order matters: the stream is reset, filled and finished before the first StreamGet, so
    // reading starts at the first byte given.
    ResetCodeStream(*state);
    for (uint8_t byte : bytes) StreamPut(*state, byte);
    StreamFinish(*state);
    // The capture keeps a pointer to this object's own string, so a fixture must stay where it was
    // built. It starts last, leaving out whatever the setup prints.
    ConsoleCapture(&console);
  }
  // Releases the capture while the string still exists, because members are destroyed after this
  // body has run.
  ~StreamFixture() { ConsoleCapture(nullptr); }

  void Execute() {
    // The type byte is taken here, and ExecuteRecord then reads the payload from the stream by
    // itself. One call therefore consumes one whole record.
    state->passTwo.recordByte = StreamGet(*state);
    ExecuteRecord(*state);
  }
};

// Pass one over a real source file: the records it leaves in the stream, up to and including
// the end record, and what it showed on the console.
struct PassOneRun {
  std::vector<uint8_t> records;
  std::string console;
};

PassOneRun RunPassOneOn(const CpuBackend& backend, const std::string& source,
                        bool listingActive = true) {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("cross8-passone-" + std::to_string(CurrentProcessId()) + "-" +
       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".asm");
  // Binary mode keeps the line ends as given. The temporary stream closes at the end of the
  // statement, so the file is complete before it is opened for reading.
  std::ofstream(path, std::ios::binary) << source;
  Options options;
  options.listingActive = listingActive;
  options.parsingCommandLine = false;
  std::unique_ptr<AssemblyState> state = CreateAssemblyState(options, backend);
  PassOneRun run;
  EXPECT_TRUE(OpenForReading(state->sourceFile, path.string()));
  ConsoleCapture(&run.console);
  state->inPassOne = true;
  RunPassOne(*state);
  // Text still buffered has to reach run.console before the capture is released.
  ConsoleFlush();
  ConsoleCapture(nullptr);
  CloseFile(state->sourceFile);
  std::filesystem::remove(path);
  // The records are read straight from the memory buffer, which holds the whole stream just as
  // long as nothing has spilled.
  EXPECT_FALSE(state->streamSpilled);
  for (int i = 0; i < kBlockSize; ++i) {
    run.records.push_back(state->streamBuffer[i]);
    // The copy stops at the first byte with this value, whether or not it is a record type. A new
    // source whose payload contains that value would be cut short here.
    if (state->streamBuffer[i] == RecordType::EndOfStream) break;
  }
  return run;
}

std::vector<uint8_t> Repeated(const std::vector<uint8_t>& part, int times) {
  std::vector<uint8_t> all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const std::vector<uint8_t>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::string Lines(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

struct PassOneCase {
  const char* what;
  std::string source;
  bool listingActive;
  std::vector<uint8_t> z80;     // the stream crossz80 writes
  std::vector<uint8_t> i8085;   // the stream cross85 writes, where its numbers differ
};

// Runs each source through both backends. An empty 8085 list means that both programs must write
// the same stream.
TEST(PassOneRecords, EachLineEndsWithOneLineEndRecordAfterItsDiagnostics) {
  const uint8_t kListed = RecordType::ListedLine, kUnlisted = RecordType::UnlistedLine;
  const uint8_t kMore = RecordType::Continuation, kCarried = RecordType::CarriedDiagnostic;
  const uint8_t kEnd = RecordType::EndOfStream;
  std::string labels35;
  // L1 to L9 take three characters each and the later ones four, so the colon of L33 is at 27 + 24
  // * 4 = 123. The diagnostics at 123, 127 and 131 thus belong to L33, L34 and L35: 32 labels fit
  // on one line.
  for (int i = 1; i <= 35; ++i) labels35 += "L" + std::to_string(i) + ":";
  // A literal record is a count followed by that many bytes, so NOP gives 1, 0x00 and then its
  // line end. After .END the remaining ten lines leave no records. 300 is 0x12C, so its low byte
  // 0x2C is stored, and its diagnostic waits until after the ninth byte. Words go high byte first.
  // Types 9 and 12 swap their meaning between the two programs, which is why that case has two
  // lists.
  const std::vector<PassOneCase> cases = {
      {"an empty source", "", true, {kEnd}, {}},
      {".END on line 10 of 20", Lines(" NOP\r\n", 9) + " .END\r\n" + Lines(" NOP\r\n", 10), true,
       Joined({Repeated({1, 0x00, kListed}, 9), {kListed, kEnd}}), {}},
      {"operands left over, and a label defined twice",
       "X: NOP 1\r\nX: NOP\r\n", true,
       {1, 0x00, kCarried, 7, 8, kListed, 1, 0x00, kCarried, 12, 1, kListed, kEnd}, {}},
      {"an unknown word", "FOO A,B\r\n", true,
       {3, 0, 0, 0, kCarried, 20, 3, kListed, kEnd}, {}},
      {"35 labels", labels35 + "\r\n", true,
       {kCarried, 8, 123, kCarried, 8, 127, kCarried, 8, 131, kListed, kEnd}, {}},
      {"a deferred byte and known and deferred listing values",
       " .DB LATER\r\n .EQU K, 1234H\r\n .EQU F, LATER\r\nLATER:\r\n", true,
       {12, kListed, 10, 0x12, 0x34, kListed, 9, kListed, kListed, kEnd},
       {9, kListed, 13, 0x12, 0x34, kListed, 12, kListed, kListed, kEnd}},
      {"a ninth byte goes to a continuation", " .DB 1,2,3,4,5,6,7,8,9\r\n", true,
       {1, 1, 1, 2, 1, 3, 1, 4, 1, 5, 1, 6, 1, 7, 1, 8, kListed, 1, 9, kMore, kEnd}, {}},
      {"a diagnostic on a broken data line is carried before its last part",
       " .DB 300,2,3,4,5,6,7,8,9\r\n", false,
       {1, 0x2C, 1, 2, 1, 3, 1, 4, 1, 5, 1, 6, 1, 7, 1, 8, kListed, 1, 9, kCarried, 36, 0,
        RecordType::UnlistedContinuation, kEnd}, {}},
      {"lines are not listed while the listing is off", " NOP\r\n", false,
       {1, 0x00, kUnlisted, kEnd}, {}},
  };
  for (const PassOneCase& c : cases) {
    EXPECT_EQ(RunPassOneOn(kZ80Backend, c.source, c.listingActive).records, c.z80) << c.what;
    const std::vector<uint8_t>& i8085 = c.i8085.empty() ? c.z80 : c.i8085;
    EXPECT_EQ(RunPassOneOn(kI8085Backend, c.source, c.listingActive).records, i8085) << c.what;
  }
}

struct SyncCase {
  const CpuBackend* backend;
  uint8_t type;
};

class LossOfSyncTest : public ::testing::TestWithParam<SyncCase> {};

TEST_P(LossOfSyncTest, UnhandledTypeIsReportedAndOnlyItsByteDropped) {
  // The two bytes after the bad type form a valid literal record, so a reader that skipped more
  // than one byte would be noticed.
  StreamFixture fixture(*GetParam().backend, {GetParam().type, 0x01, 0x00});
  fixture.Execute();
  ConsoleFlush();
  EXPECT_EQ(fixture.console, "loss of sync between first and second passes\n");
  // The loss is told on the console alone and does not become a diagnostic of a source line.
  EXPECT_EQ(fixture.state->errorCount, 0);
  // The next byte is read as a record again: a literal record of one byte.
  EXPECT_EQ(StreamGet(*fixture.state), 0x01);
}

// 128, 200 and 255 are negative when taken as signed bytes, while 11 and 14 are positive, so both
// signs are tried.
INSTANTIATE_TEST_SUITE_P(UnhandledTypes, LossOfSyncTest,
                         ::testing::Values(SyncCase{&kZ80Backend, 11}, SyncCase{&kZ80Backend, 128},
                                           SyncCase{&kZ80Backend, 255},
                                           SyncCase{&kI8085Backend, 14},
                                           SyncCase{&kI8085Backend, 200}));

TEST(PassTwoRecords, KnownListingValueUsesEachProgramsNumber) {
  for (const CpuBackend* backend : {&kZ80Backend, &kI8085Backend}) {
    StreamFixture fixture(*backend, {backend->records.knownListingValue, 0x12, 0x34,
                                     RecordType::EndOfStream});
    fixture.Execute();
    EXPECT_TRUE(fixture.state->passTwo.listShowsValue);
    EXPECT_EQ(fixture.state->passTwo.listValue, 0x1234);
    // The second record is the end record, which clears moreRecords and so ends the replay loop.
    fixture.Execute();
    EXPECT_FALSE(fixture.state->passTwo.moreRecords);
    EXPECT_TRUE(fixture.console.empty());
  }
}

// A damaged byte amid literal records: it alone is reported and dropped; the bytes around it
// still reach the object record in order, and the stream is read to its end record.
TEST(PassTwoRecords, DamagedByteIsSkippedAndTheRestReplayed) {
  for (const CpuBackend* backend : {&kZ80Backend, &kI8085Backend}) {
    StreamFixture fixture(*backend, {2, 0xAA, 0xBB, backend->records.unusedType, 1, 0xCC,
                                     RecordType::EndOfStream});
    while (fixture.state->passTwo.moreRecords) fixture.Execute();
    ConsoleFlush();
    EXPECT_EQ(fixture.console, "loss of sync between first and second passes\n");
    const PassTwoState& two = fixture.state->passTwo;
    // Asserted first, as the checks below read that many bytes. Three bytes are too few to fill a
    // record of 16, so they are still waiting in the buffer.
    ASSERT_EQ(two.objectCount, 3);
    EXPECT_EQ(two.objectBytes[0], 0xAA);
    EXPECT_EQ(two.objectBytes[1], 0xBB);
    EXPECT_EQ(two.objectBytes[2], 0xCC);
    // The dropped byte takes up no address: two bytes and one byte make 3.
    EXPECT_EQ(two.location, 3);
    EXPECT_EQ(fixture.state->errorCount, 0);
  }
}

// The whole of pass two over a damaged stream: a byte no writer produces, in either half of
// the signed comparison, is reported once and dropped, and the records around it still reach
// the object file.
TEST(PassTwoRun, DamagedBytesAreReportedAndTheObjectFileIsComplete) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("cross8-passtwo-" + std::to_string(CurrentProcessId()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "SRC.ASM", std::ios::binary) << " NOP\r\n";
  for (const CpuBackend* backend : {&kZ80Backend, &kI8085Backend}) {
    // The braces give 200 the type uint8_t, since the elements of such a list must share one type.
    for (uint8_t damaged : {backend->records.unusedType, uint8_t{200}}) {
      StreamFixture fixture(*backend, {2, 0xAA, 0xBB, damaged, 1, 0xCC, RecordType::EndOfStream});
      fixture.options.listingRequested = false;
      fixture.options.symbolTableRequested = false;
      // A full path, because this test does not change the current directory.
      fixture.options.objectName = (dir / "OUT.OBJ").string();
      ASSERT_TRUE(OpenForReading(fixture.state->sourceFile, (dir / "SRC.ASM").string()));
      RunPassTwo(*fixture.state);
      CloseFile(fixture.state->sourceFile);
      ConsoleFlush();
      // Converted to int because a uint8_t would be printed as a character.
      EXPECT_EQ(fixture.console, "loss of sync between first and second passes\n") << int{damaged};
      std::ifstream object(dir / "OUT.OBJ", std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(object)), std::istreambuf_iterator<char>());
      // All three bytes share one record, so the damaged byte does not split it. The final CC is
      // the checksum: 03+AA+BB+CC = 234, whose low byte 34 negates to CC.
      EXPECT_EQ(text, ":03000000AABBCCCC\r\n:00000001FF\r\n") << int{damaged};
    }
  }
  std::filesystem::remove_all(dir);
}

struct LocationCase {
  uint8_t type;
  bool movesListAddress;
};

class LocationRecordTest : public ::testing::TestWithParam<LocationCase> {};

TEST_P(LocationRecordTest, SetsTheLocationFromItsPayload) {
  StreamFixture fixture(kZ80Backend, {GetParam().type, 0xAB, 0xCD});
  // A value unlike the payload, so that an untouched listing address can be told from a moved one.
  fixture.state->passTwo.listAddress = 0x0042;
  fixture.Execute();
  EXPECT_EQ(fixture.state->passTwo.location, 0xABCD);
  EXPECT_EQ(fixture.state->passTwo.listAddress, GetParam().movesListAddress ? 0xABCD : 0x0042);
}

// An origin moves the listing address along with the location. The other two leave it, so their
// line is listed at the address where the space begins.
INSTANTIATE_TEST_SUITE_P(LocationTypes, LocationRecordTest,
                         ::testing::Values(LocationCase{RecordType::Origin, true},
                                           LocationCase{RecordType::Storage, false},
                                           LocationCase{RecordType::Reserve, false}));

TEST(PassTwoRecords, CarriedDiagnosticIsQueuedAsAlreadyShown) {
  StreamFixture fixture(kZ80Backend, {RecordType::CarriedDiagnostic, 7, 5});
  fixture.Execute();
  ASSERT_EQ(fixture.state->errorCount, 1);
  // Adding 128 sets the top bit of the code, which marks the diagnostic as already shown. The
  // column passes through unchanged, and the queue's first entry is at index 1.
  EXPECT_EQ(fixture.state->errorQueue[1].code, 7 + 128);
  EXPECT_EQ(fixture.state->errorQueue[1].column, 5);
}

}  // namespace
