// Reading a descriptor to its end: short texts, the limit, texts longer than one read, a failure.
#include "platform/host/read_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <string>

#include "platform/host/unique_fd.h"
#include "platform/host/write_all.h"

namespace host {
namespace {

// A pipe that holds the text, its write end closed: a reader sees the text, then the end.
UniqueFd PipeHolding(const std::string& text) {
  std::array<int, 2> ends{};
  EXPECT_EQ(pipe2(ends.data(), O_CLOEXEC), 0);
  const UniqueFd writer(ends[1]);
  EXPECT_TRUE(WriteAll(writer.get(), text));
  return UniqueFd(ends[0]);
}

TEST(ReadAll, GivesTheTextToItsEndOrToTheLimit) {
  const std::string longer(3000, 'z');  // more than one read takes
  // clang-format off
  const struct {
    std::string text;
    std::size_t limit;
    std::string expected;
  } rows[] = {
      {"", 10, ""}, {"abc", 10, "abc"}, {"abcdef", 4, "abcd"}, {"abc", 3, "abc"},
      {longer, 5000, longer}, {longer + "tail", 3001, longer + "t"},
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text.substr(0, 8) + " limit " + std::to_string(row.limit));
    const UniqueFd reader = PipeHolding(row.text);
    EXPECT_EQ(ReadAll(reader.get(), row.limit), row.expected);
  }
}

TEST(ReadAll, GivesNothingWhenAReadFails) {
  const UniqueFd directory(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(directory.valid());
  EXPECT_EQ(ReadAll(directory.get(), 10), std::nullopt);  // EISDIR
}

}  // namespace
}  // namespace host
