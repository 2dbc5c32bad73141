// Reading keys code by code from a scripted byte source: the queue of a key's codes, the Esc
// timeout, and bytes left unread.
#include "platform/crt/keyboard/key_reader.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace crt::keyboard {
namespace {

// Bytes, and '\0' standing for "the time passes" (a NUL key is tested in the decoder's tests).
class ScriptedBytes final : public ByteSource {
 public:
  explicit ScriptedBytes(std::string script) : script_(std::move(script)) {}

  std::optional<std::uint8_t> Next(int timeoutMs) override {
    timeouts.push_back(timeoutMs);
    if (position_ == script_.size()) throw std::runtime_error("read past the end of the script");
    const char c = script_[position_++];
    if (c != '\0') return static_cast<std::uint8_t>(c);
    // Without a timeout the reader would have waited for ever.
    EXPECT_GE(timeoutMs, 0) << "the time passed while the reader waited without a timeout";
    return std::nullopt;
  }
  std::string Unread() const { return script_.substr(position_); }

  std::vector<int> timeouts;

 private:
  std::string script_;
  std::size_t position_ = 0;
};

using namespace std::literals;

TEST(KeyReader, AnExtendedKeyGivesZeroThenItsScanCodeWithoutReadingFurther) {
  ScriptedBytes bytes("\033[15~x");
  KeyReader reader(bytes, {});
  EXPECT_EQ(reader.Read(), 0);
  EXPECT_EQ(bytes.Unread(), "x");
  EXPECT_EQ(reader.Read(), 63);
  EXPECT_EQ(bytes.Unread(), "x");
  EXPECT_EQ(reader.Read(), 'x');
}

TEST(KeyReader, WaitsWithoutTimeoutForAKeyAndWithTheEscTimeoutInsideOne) {
  ScriptedBytes bytes("a\033\0"s);
  KeyReader reader(bytes, {});
  EXPECT_EQ(reader.Read(), 'a');
  EXPECT_EQ(reader.Read(), 27);
  ASSERT_EQ(bytes.timeouts.size(), 3u);
  EXPECT_LT(bytes.timeouts[0], 0);
  EXPECT_LT(bytes.timeouts[1], 0);
  // A slow link may put up to 100 ms between the bytes of one sequence.
  EXPECT_GE(bytes.timeouts[2], 100);
  EXPECT_LE(bytes.timeouts[2], 150);
}

TEST(KeyReader, KeysDecodedTogetherComeOutInOrder) {
  ScriptedBytes bytes("\033!\033\033x");
  KeyReader reader(bytes, {});
  for (const int code : {0, 120, 0, 1, int{'x'}}) EXPECT_EQ(reader.Read(), code);
  EXPECT_EQ(bytes.Unread(), "");
}

}  // namespace
}  // namespace crt::keyboard
