// The generic records of pass two read from a hand-made record stream: the payloads each
// type consumes, what they set, and the bytes no writer produces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/i8085/I8085Backend.h"
#include "backends/z80/Z80Backend.h"
#include "core/engine/AssemblyState.h"
#include "core/engine/CodeStream.h"
#include "core/engine/PassTwo.h"
#include "platform/Console.h"

namespace {

struct StreamFixture {
  Options options;
  std::unique_ptr<AssemblyState> state;
  std::string console;

  StreamFixture(const CpuBackend& backend, const std::vector<uint8_t>& bytes) {
    state = CreateAssemblyState(options, backend);
    ResetCodeStream(*state);
    for (uint8_t byte : bytes) StreamPut(*state, byte);
    StreamFinish(*state);
    ConsoleCapture(&console);
  }
  ~StreamFixture() { ConsoleCapture(nullptr); }

  void Execute() {
    state->passTwo.recordByte = StreamGet(*state);
    ExecuteRecord(*state);
  }
};

struct SyncCase {
  const CpuBackend* backend;
  uint8_t type;
};

class LossOfSyncTest : public ::testing::TestWithParam<SyncCase> {};

TEST_P(LossOfSyncTest, UnhandledTypeIsReportedAndOnlyItsByteDropped) {
  StreamFixture fixture(*GetParam().backend, {GetParam().type, 0x01, 0x00});
  fixture.Execute();
  ConsoleFlush();
  EXPECT_EQ(fixture.console, "loss of sync between first and second passes\n");
  EXPECT_EQ(fixture.state->errorCount, 0);
  // The next byte is read as a record again: a literal record of one byte.
  EXPECT_EQ(StreamGet(*fixture.state), 0x01);
}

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
    fixture.Execute();
    EXPECT_FALSE(fixture.state->passTwo.moreRecords);
    EXPECT_TRUE(fixture.console.empty());
  }
}

struct LocationCase {
  uint8_t type;
  bool movesListAddress;
};

class LocationRecordTest : public ::testing::TestWithParam<LocationCase> {};

TEST_P(LocationRecordTest, SetsTheLocationFromItsPayload) {
  StreamFixture fixture(kZ80Backend, {GetParam().type, 0xAB, 0xCD});
  fixture.state->passTwo.listAddress = 0x0042;
  fixture.Execute();
  EXPECT_EQ(fixture.state->passTwo.location, 0xABCD);
  EXPECT_EQ(fixture.state->passTwo.listAddress, GetParam().movesListAddress ? 0xABCD : 0x0042);
}

INSTANTIATE_TEST_SUITE_P(LocationTypes, LocationRecordTest,
                         ::testing::Values(LocationCase{RecordType::Origin, true},
                                           LocationCase{RecordType::Storage, false},
                                           LocationCase{RecordType::Reserve, false}));

TEST(PassTwoRecords, CarriedDiagnosticIsQueuedAsAlreadyShown) {
  StreamFixture fixture(kZ80Backend, {RecordType::CarriedDiagnostic, 7, 5});
  fixture.Execute();
  ASSERT_EQ(fixture.state->errorCount, 1);
  EXPECT_EQ(fixture.state->errorQueue[1].code, 7 + 128);
  EXPECT_EQ(fixture.state->errorQueue[1].column, 5);
}

}  // namespace
