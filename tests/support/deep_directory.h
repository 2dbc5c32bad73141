#pragma once
// A chain of directories below a base, deeper than a host path may name (40 of 120 bytes make
// 4,840): made, filled and removed through directory descriptors, one level at a time.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

class DeepDirectory {
 public:
  // Throws std::runtime_error when a level cannot be made.
  DeepDirectory(const std::filesystem::path& base, int levels, std::size_t nameLength);
  // Removes the files in the deepest level and then every level.
  ~DeepDirectory();
  DeepDirectory(const DeepDirectory&) = delete;
  DeepDirectory& operator=(const DeepDirectory&) = delete;

  // The deepest level's open descriptor, for fchdir and the *at calls.
  int fd() const { return levels_.back(); }
  // The name of each level: the chain is base/name/name/...
  const std::string& levelName() const { return name_; }
  int depth() const { return static_cast<int>(levels_.size()) - 1; }
  // A file in the deepest level with the given text.
  void File(std::string_view name, std::string_view text = "") const;

 private:
  void Remove();

  std::string name_;
  std::vector<int> levels_;  // the base first
};

}  // namespace test_support
