#pragma once
// Points the machine's state file at a fresh temporary directory for the length of a test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/system/machine_state.h"
#include "tests/support/temp_dir.h"

class MachineStateTest : public ::testing::Test {
 protected:
  void SetUp() override { dos::system::UseStateLocation({statePath_.string(), {}, {}}); }
  void TearDown() override { dos::system::UseStateLocation({}); }

  void WriteStateFile(const std::string& text) {
    std::filesystem::create_directories(statePath_.parent_path());
    std::ofstream(statePath_, std::ios::binary) << text;
  }

  test_support::TempDir directory_{"system_state_"};
  const std::filesystem::path statePath_ = directory_.path() / "machine" / "state";
};
