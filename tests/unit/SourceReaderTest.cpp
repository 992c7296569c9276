// The source reader across block boundaries, at the end of the file and in both passes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "backends/z80/Z80Backend.h"
#include "core/channels/SourceReader.h"
#include "core/state/AssemblyState.h"
#include "platform/HostProcess.h"

namespace {

struct ReaderFixture {
  std::filesystem::path path;
  Options options;
  std::unique_ptr<AssemblyState> state;

  explicit ReaderFixture(const std::string& text) {
    // The process number keeps parallel test processes apart; addresses repeat under wine.
    path = std::filesystem::temp_directory_path() /
           ("cross8-reader-" + std::to_string(CurrentProcessId()) + "-" +
            std::to_string(reinterpret_cast<uintptr_t>(this)) + ".asm");
    std::ofstream(path, std::ios::binary) << text;
    state = CreateAssemblyState(options, kZ80Backend);
    EXPECT_TRUE(OpenForReading(state->sourceFile, path.string()));
  }
  ~ReaderFixture() {
    CloseFile(state->sourceFile);
    std::filesystem::remove(path);
  }
  std::string Read(size_t count) {
    std::string seen;
    for (size_t i = 0; i < count; ++i) {
      seen.push_back(static_cast<char>(state->currentChar));
      NextChar(*state);
    }
    return seen;
  }
};

TEST(SourceReader, EmptyFileDeliversEndOfFileForEver) {
  ReaderFixture reader("");
  ResetSourceReader(*reader.state);
  EXPECT_EQ(reader.Read(3), std::string(3, '\x1a'));
}

TEST(SourceReader, BlockBoundariesDeliverEveryByteThenEndOfFile) {
  for (size_t size : {size_t{8191}, size_t{8192}, size_t{8193}, size_t{20000}}) {
    std::string text;
    for (size_t i = 0; i < size; ++i) text.push_back(static_cast<char>('a' + i % 23));
    ReaderFixture reader(text);
    ResetSourceReader(*reader.state);
    EXPECT_EQ(reader.Read(size), text) << size;
    EXPECT_EQ(reader.Read(2), "\x1a\x1a") << size;
  }
}

TEST(SourceReader, EndOfFileCharacterInTheMiddleIsDeliveredLikeAnyByte) {
  ReaderFixture reader("AB\x1a" "CD");
  ResetSourceReader(*reader.state);
  EXPECT_EQ(reader.Read(7), std::string("AB\x1a" "CD\x1a\x1a", 7));
}

TEST(SourceReader, RewindDeliversTheSameCharactersAgain) {
  std::string text;
  for (int i = 0; i < 8192 * 2 + 17; ++i) text.push_back(static_cast<char>(i * 31 % 251));
  ReaderFixture reader(text);
  reader.state->inPassOne = true;
  ResetSourceReader(*reader.state);
  std::string first = reader.Read(text.size() + 3);
  reader.state->inPassOne = false;
  RewindSource(*reader.state);
  EXPECT_EQ(reader.Read(text.size() + 3), first);
  EXPECT_EQ(first, text + "\x1a\x1a\x1a");
}

TEST(SourceReader, ColumnCountsOnlyInPassOneAndWraps) {
  ReaderFixture reader(std::string(300, 'x'));
  reader.state->inPassOne = true;
  ResetSourceReader(*reader.state);
  reader.state->column = 0;
  reader.Read(256);
  EXPECT_EQ(reader.state->column, 0);
  reader.state->inPassOne = false;
  RewindSource(*reader.state);
  reader.Read(10);
  EXPECT_EQ(reader.state->column, 0);
  EXPECT_EQ(reader.state->currentChar, 'x');
}

// A run skipped at once must end where single steps end, with the same column, for runs that
// cross the block boundary or reach the end of the file, and show its test each character once.
// SkipRun, which finds the end of the run in a stretch of the block, must end there too.
TEST(SourceReader, RunsAcrossBlockBoundariesEndWhereSingleStepsEnd) {
  constexpr size_t kRun = 20;
  for (bool byStretch : {false, true}) {
    for (bool passOne : {true, false}) {
      for (bool atEnd : {false, true}) {
        for (size_t start = kBlockSize - kRun - 3; start <= kBlockSize + 3; ++start) {
          const std::string after = atEnd ? "" : "!....";
          ReaderFixture reader(std::string(start, '.') + std::string(kRun, 'r') + after);
          AssemblyState& state = *reader.state;
          state.inPassOne = passOne;
          ResetSourceReader(state);
          reader.Read(start);
          state.column = 5;
          std::string seen;
          auto keep = [&seen](uint8_t ch) {
            seen.push_back(static_cast<char>(ch));
            return ch == 'r';
          };
          if (byStretch) {
            // The stretch's characters are not shown to the test; the run must still end at
            // the first one that is not kept, wherever it lies.
            SkipRun(
                state,
                [](const uint8_t* block, int32_t at, int32_t stop) {
                  while (at < stop && block[at] == 'r') ++at;
                  return at;
                },
                keep);
            EXPECT_EQ(state.currentChar, atEnd ? 26 : '!') << start;
          } else {
            SkipWhile(state, keep);
            const std::string stop = atEnd ? "\x1a" : "!";
            EXPECT_EQ(seen, std::string(kRun, 'r') + stop) << start;
          }
          EXPECT_EQ(state.column, passOne ? 5 + kRun : 5) << start << " " << byStretch;
          EXPECT_EQ(reader.Read(after.size() + 2), after + "\x1a\x1a") << start;
        }
      }
    }
  }
}

}  // namespace
