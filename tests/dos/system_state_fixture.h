#pragma once
// Points the machine's state file at a fresh temporary directory for the length of a test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/system/machine_state.h"
#include "tests/support/temp_dir.h"

class MachineStateTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv(std::string(dos::system::kStateSetting).c_str(), statePath_.c_str(), 1); }
  void TearDown() override { unsetenv(std::string(dos::system::kStateSetting).c_str()); }

  void WriteStateFile(const std::string& text) {
    std::filesystem::create_directories(statePath_.parent_path());
    std::ofstream(statePath_, std::ios::binary) << text;
  }

  test_support::TempDir directory_{"system_state_"};
  const std::filesystem::path statePath_ = directory_.path() / "machine" / "state";
};
