// A test fixture holding a fresh crossz80 run state inside its own scratch directory, for the
// channels whose spill files live in the current directory. Used by the stream and
// expression-list tests.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "backends/z80/Z80Backend.h"
#include "core/state/AssemblyState.h"
#include "platform/HostProcess.h"

struct ScratchStateFixture : ::testing::Test {
  std::filesystem::path previousDir;
  std::filesystem::path scratch;
  Options options;
  std::unique_ptr<AssemblyState> state;

  void SetUp() override {
    previousDir = std::filesystem::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("cross8-") + info->test_suite_name() + "-" + info->name();
    name.append("-").append(std::to_string(CurrentProcessId()));
    scratch = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);
    state = CreateAssemblyState(options, kZ80Backend);
    state->inPassOne = true;
  }
  void TearDown() override {
    for (HostFile* file : {&state->sourceFile, &state->streamFile, &state->exprFile}) {
      if (IsOpen(*file)) CloseFile(*file);
    }
    std::filesystem::current_path(previousDir);
    std::filesystem::remove_all(scratch);
  }
};
