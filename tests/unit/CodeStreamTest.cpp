// The record stream between the passes: the buffer, the spill file in whole blocks, the end
// records of pass one, reading back in pass two, and a spill file that meets a full disk.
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
    EXPECT_EQ(IsOpen(state->streamFile), c.spilled) << c.records;
    if (c.spilled) {
      EXPECT_EQ(FileSizeOf(state->streamFile), static_cast<long long>(c.fileBlocks * 8192))
          << c.records;
    }
    // The spill file has no name another run could take or a crash could leave.
    if (Host().namelessSpillFiles) {
      EXPECT_TRUE(fs::is_empty(scratch)) << c.records;
    }
    EXPECT_EQ(Read(c.records), written) << c.records;
    EXPECT_EQ(StreamGet(*state), RecordType::EndOfStream) << c.records;
    StreamDelete(*state);
    EXPECT_FALSE(IsOpen(state->streamFile)) << c.records;
    EXPECT_FALSE(state->streamSpilled) << c.records;
  }
  EXPECT_TRUE(Diagnostics().empty());
}

TEST_F(StreamFixture, ExactlyOneBlockPutsTheEndRecordFirstInTheSecondBlock) {
  Write(8192);
  EXPECT_FALSE(state->streamSpilled);   // a full buffer is written only when the next byte comes
  StreamFinish(*state);
  // The file as written, read through the same handle, which then goes back to where pass
  // two's reading stands (after the first block).
  std::string file(16384, '\0');
  ASSERT_TRUE(RewindFile(state->streamFile));
  ASSERT_EQ(ReadBlock(state->streamFile, file.data(), file.size()), 16384);
  ASSERT_TRUE(RewindFile(state->streamFile));
  ASSERT_EQ(ReadBlock(state->streamFile, file.data(), 8192), 8192);
  EXPECT_EQ(static_cast<uint8_t>(file[8192]), RecordType::EndOfStream);
  EXPECT_EQ(state->streamPos, 0);
  Read(8192);
  EXPECT_EQ(state->streamPos, 8192);
  EXPECT_EQ(StreamGet(*state), RecordType::EndOfStream);
  EXPECT_EQ(state->streamPos, 1);
}

// A pass-two reader out of step can skip the end record as payload; past the buffer of a
// stream that never spilled it must meet end records, not a read of a missing file.
TEST_F(StreamFixture, ReadingPastAnUnspilledStreamYieldsEndRecords) {
  Write(100);
  StreamFinish(*state);
  Read(8192);
  std::vector<uint8_t> rest = Read(8192 + 10);
  EXPECT_EQ(rest, std::vector<uint8_t>(rest.size(), RecordType::EndOfStream));
  EXPECT_FALSE(IsOpen(state->streamFile));
}

// Writes beyond one block fail as on a full disk: pass two could not replay the stream, so
// the run ends at once with status 2 and a line naming the spill file and the reason.
TEST_F(StreamFixture, AShortWriteEndsTheRunNamingTheSpillFile) {
  if (!Host().fileSizeLimit) GTEST_SKIP() << "this host cannot limit the size of a file";
  EXPECT_EXIT(
      {
        LimitOwnFileSize(8192);
        Write(20000);
      },
      testing::ExitedWithCode(2), "cannot write file <record stream spill>: ");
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
