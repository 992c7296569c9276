// Every source under tests/regress, assembled by both programs: each once crashed, hung, left
// a spill file or wrote a broken object file. A run must end with status 0, print its
// summary, leave no spill file and close every object file with an end record. A first line
//   ; expect: crossz80-errors=N cross85-errors=M args=+AM
// pins the diagnostic count of either program and adds switches (keys may be left out).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramRunner.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWatchdogSeconds = 300;

struct Expectations {
  std::vector<std::string> args;
  int errors[2] = {-1, -1};  // crossz80, cross85; -1: any count
  std::string unknown;       // a key this runner does not know
};

Expectations ReadExpectations(const std::string& source) {
  Expectations result;
  const std::string mark = "; expect:";
  if (source.compare(0, mark.size(), mark) != 0) return result;
  std::istringstream words(source.substr(mark.size(), source.find('\n') - mark.size()));
  for (std::string word; words >> word;) {
    size_t equals = word.find('=');
    std::string key = word.substr(0, equals);
    std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
    if (key == "crossz80-errors") {
      result.errors[0] = std::stoi(value);
    } else if (key == "cross85-errors") {
      result.errors[1] = std::stoi(value);
    } else if (key == "args") {
      result.args.push_back(value);
    } else {
      result.unknown = word;
    }
  }
  return result;
}

std::vector<fs::path> RegressionSources() {
  std::vector<fs::path> sources;
  for (const auto& entry : fs::directory_iterator(fs::path(TEST_SOURCE_DIR) / "regress")) {
    if (entry.path().extension() == ".asm") sources.push_back(entry.path());
  }
  std::sort(sources.begin(), sources.end());
  return sources;
}

class Regression : public testing::TestWithParam<fs::path> {};

TEST_P(Regression, BothProgramsRunToTheEnd) {
  std::string source = ReadFileText(GetParam());
  Expectations expect = ReadExpectations(source);
  ASSERT_EQ(expect.unknown, "") << "unknown expectation";
  const std::string* programs[] = {&kCrossZ80, &kCross85};
  for (int p = 0; p < 2; ++p) {
    SCOPED_TRACE(*programs[p]);
    fs::path dir = MakeScratchDir();
    WriteFileText(dir / "REGRESS.ASM", source);
    std::vector<std::string> args = {"REGRESS"};
    args.insert(args.end(), expect.args.begin(), expect.args.end());
    RunResult run = RunProgramLimited(*programs[p], args, dir, -1, kWatchdogSeconds);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    size_t summary = run.output.find(" Errors detected\n");
    ASSERT_NE(summary, std::string::npos) << run.output;
    if (expect.errors[p] >= 0) {
      EXPECT_EQ(std::stoi(run.output.substr(summary - 6, 6)), expect.errors[p]) << run.output;
    }
    int objects = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
      std::string ext = entry.path().extension().string();
      EXPECT_NE(ext, ".tmp") << entry.path();
      if (ext == ".OBJ" || ext == ".SEG") {
        ++objects;
        EXPECT_TRUE(EndsWithEndRecord(ReadFileText(entry.path()))) << entry.path();
      }
    }
    EXPECT_GT(objects, 0);
    RemoveScratchDir(dir);
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, Regression, testing::ValuesIn(RegressionSources()),
                         [](const testing::TestParamInfo<fs::path>& info) {
                           std::string name = info.param.stem().string();
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

}  // namespace
