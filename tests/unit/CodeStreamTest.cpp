// The record stream between the passes: the buffer, the spill file in whole blocks, the end
// records of pass one, reading back in pass two, and a spill file cut short by a full disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ScratchStateFixture.h"
#include "backends/i8085/I8085Backend.h"
#include "backends/z80/Z80Backend.h"
#include "core/channels/CodeStream.h"
#include "core/state/AssemblyState.h"
#include "platform/HostProcess.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSpillName = "z0z0z0z0.tmp";

struct StreamFixture : ScratchStateFixture {
  void SetUp() override {
    ScratchStateFixture::SetUp();
    ResetCodeStream(*state);
  }

  // Pass one's side: `count` bytes of a pattern that never repeats within a block.
  std::vector<uint8_t> Write(size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
    for (uint8_t byte : bytes) StreamPut(*state, byte);
    return bytes;
  }
  std::vector<uint8_t> Read(size_t count) {
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes) byte = StreamGet(*state);
    return bytes;
  }
  std::vector<int> Diagnostics() const {
    std::vector<int> codes;
    for (int i = 1; i <= state->errorCount; ++i) codes.push_back(state->errorQueue[i].code);
    return codes;
  }
};

struct SizeCase {
  size_t records;         // bytes written before the final 27
  bool spilled;
  uintmax_t fileBlocks;   // blocks in the spill file after StreamFinish
};

// At 8192 bytes the final 27 itself fills the buffer's first slot again: the file then holds
// the full block and a second block that starts with the 27.
TEST_F(StreamFixture, StreamsOfEverySizeReadBackWholeAndEndWithTheirEndRecord) {
  const SizeCase cases[] = {
      {0, false, 0},   {10, false, 0},   {8191, false, 0},
      {8192, true, 2}, {8193, true, 2},  {16383, true, 2},
      {16384, true, 3}, {100000, true, 13},
  };
  for (const SizeCase& c : cases) {
    ResetCodeStream(*state);
    std::vector<uint8_t> written = Write(c.records);
    StreamFinish(*state);
    EXPECT_EQ(state->streamSpilled, c.spilled) << c.records;
    EXPECT_EQ(fs::exists(kSpillName), c.spilled) << c.records;
    if (c.spilled) {
      EXPECT_EQ(fs::file_size(kSpillName), c.fileBlocks * 8192) << c.records;
    }
    EXPECT_EQ(Read(c.records), written) << c.records;
    EXPECT_EQ(StreamGet(*state), RecordType::EndOfStream) << c.records;
    StreamDelete(*state);
    EXPECT_FALSE(fs::exists(kSpillName)) << c.records;
    EXPECT_FALSE(state->streamSpilled) << c.records;
  }
  EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(StreamFixture, ExactlyOneBlockPutsTheEndRecordFirstInTheSecondBlock) {
  Write(8192);
  EXPECT_FALSE(fs::exists(kSpillName));   // a full buffer is written only when the next byte comes
  StreamFinish(*state);
  std::string file(16384, '\0');
  FILE* spill = std::fopen(kSpillName, "rb");
  ASSERT_NE(spill, nullptr);
  ASSERT_EQ(std::fread(file.data(), 1, file.size(), spill), file.size());
  std::fclose(spill);
  EXPECT_EQ(static_cast<uint8_t>(file[8192]), RecordType::EndOfStream);
  EXPECT_EQ(state->streamPos, 0);
  Read(8192);
  EXPECT_EQ(state->streamPos, 8192);
  EXPECT_EQ(StreamGet(*state), RecordType::EndOfStream);
  EXPECT_EQ(state->streamPos, 1);
}

// A spill file that lost its tail (the disk filled while pass one wrote it) ends the stream
// where the file ends: pass two reads end records, never a stale block again.
TEST_F(StreamFixture, SpillFileCutShortEndsTheStreamWhereItEnds) {
  std::vector<uint8_t> written = Write(30000);
  StreamFinish(*state);
  fs::resize_file(kSpillName, 8192 + 100);
  std::vector<uint8_t> kept(written.begin(), written.begin() + 8192 + 100);
  EXPECT_EQ(Read(kept.size()), kept);
  std::vector<uint8_t> rest = Read(3 * 8192);
  EXPECT_EQ(rest, std::vector<uint8_t>(rest.size(), RecordType::EndOfStream));
}

// A pass-two reader out of step can skip the end record as payload; past the buffer of a
// stream that never spilled it must meet end records, not a read of a missing file.
TEST_F(StreamFixture, ReadingPastAnUnspilledStreamYieldsEndRecords) {
  Write(100);
  StreamFinish(*state);
  Read(8192);
  std::vector<uint8_t> rest = Read(8192 + 10);
  EXPECT_EQ(rest, std::vector<uint8_t>(rest.size(), RecordType::EndOfStream));
  EXPECT_FALSE(fs::exists(kSpillName));
}

// Writes beyond one block fail as on a full disk: each short block is diagnostic 1 at column
// 0, and pass two's stream ends after the block that did reach the file.
TEST_F(StreamFixture, ShortWritesQueueDiskFullAndTheStreamEndsAtTheLastWholeBlock) {
  if (!Host().fileSizeLimit) GTEST_SKIP() << "this host cannot limit the size of a file";
  ASSERT_TRUE(LimitOwnFileSize(8192));
  std::vector<uint8_t> written = Write(20000);
  StreamFinish(*state);
  LimitOwnFileSize(-1);

  EXPECT_EQ(Diagnostics(), (std::vector<int>{1, 1}));
  EXPECT_EQ(state->errorQueue[1].column, 0);
  EXPECT_EQ(fs::file_size(kSpillName), 8192u);
  EXPECT_EQ(Read(8192), std::vector<uint8_t>(written.begin(), written.begin() + 8192));
  EXPECT_EQ(StreamGet(*state), RecordType::EndOfStream);
}

TEST_F(StreamFixture, WordRecordsAreHighByteFirstAndLiteralsCarryTheirCount) {
  const uint8_t code[3] = {0xCD, 0x34, 0x12};
  StreamWordRecord(*state, RecordType::Origin, 0x1234);
  StreamLiteral(*state, code, 3);
  StreamFinish(*state);
  EXPECT_EQ(Read(8), (std::vector<uint8_t>{15, 0x12, 0x34, 3, 0xCD, 0x34, 0x12, 27}));
}

TEST(RecordNumbers, TheFiveGenericTypesThatDifferBetweenThePrograms) {
  const GenericRecordNumbers& z80 = kZ80Backend.records;
  const GenericRecordNumbers& i8085 = kI8085Backend.records;
  EXPECT_EQ((std::vector<int>{z80.deferredListingValue, z80.knownListingValue, z80.unusedType,
                              z80.deferredByte, z80.deferredWordHighFirst,
                              z80.deferredWordLowFirst}),
            (std::vector<int>{9, 10, 11, 12, 13, 14}));
  EXPECT_EQ((std::vector<int>{i8085.deferredListingValue, i8085.knownListingValue,
                              i8085.unusedType, i8085.deferredByte, i8085.deferredWordHighFirst,
                              i8085.deferredWordLowFirst}),
            (std::vector<int>{12, 13, 14, 9, 10, 11}));
}

}  // namespace
