#pragma once
// A fresh directory under /tmp for one test, removed with everything in it afterwards. Its path is
// made of short names, so that the old system's name for a file in it is its host path.
#include <filesystem>
#include <string>

namespace rt::testing {

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  std::string Path(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace rt::testing
