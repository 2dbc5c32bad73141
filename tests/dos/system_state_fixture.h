#pragma once
// Points the machine's state file at a fresh temporary directory for the length of a test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/system/machine_state.h"

class MachineStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "system_state_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    statePath_ = directory_ / "machine" / "state";
    setenv(std::string(dos::system::kStateSetting).c_str(), statePath_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv(std::string(dos::system::kStateSetting).c_str());
    std::filesystem::remove_all(directory_);
  }

  void WriteStateFile(const std::string& text) {
    std::filesystem::create_directories(statePath_.parent_path());
    std::ofstream(statePath_, std::ios::binary) << text;
  }

  std::filesystem::path directory_;
  std::filesystem::path statePath_;
};
