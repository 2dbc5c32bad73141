#pragma once
// A fresh directory under /tmp for one test, removed with everything in it afterwards. A prefix of
// at most two characters keeps its name a short name of the old system's, so that the old
// system's name for a file in it is its host path and no alias beside it shifts.
#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

class TempDir {
 public:
  // Makes /tmp/<prefix> followed by six random characters; throws std::runtime_error when it
  // cannot.
  explicit TempDir(std::string_view prefix);
  // Removes the directory and everything in it, also what a test has made unreadable.
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // A name inside the directory.
  std::string Path(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
