#include "platform/host/setting.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace host {
namespace {

TEST(VisibleText, ShowsWhatATerminalWouldActOnAsEscapes) {
  const struct {
    std::string_view text;
    const char* shown;
  } cases[] = {
      {"80x25 é ü €", "80x25 é ü €"},
      {"\x1b]0;title\x07", "\\e]0;title\\x07"},
      {"\x1b[2J\r\n\t", "\\e[2J\\x0d\\x0a\\x09"},
      {"a\\e", "a\\\\e"},
      {"del\x7f", "del\\x7f"},
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},  // C1 CSI, written in UTF-8
      {"\x9b"
       "2J",
       "\\x9b2J"},  // and as the single byte
      {"cut \xe2\x82", "cut \\xe2\\x82"},
      {std::string_view("nul\0end", 7), "nul\\x00end"},
  };
  for (const auto& c : cases) EXPECT_EQ(VisibleText(c.text), c.shown) << c.shown;
}

TEST(ReadSetting, AnEmptySettingIsUnset) {
  setenv("KALVINOR_TEST_SETTING", "", 1);
  EXPECT_EQ(ReadSetting("KALVINOR_TEST_SETTING"), std::nullopt);
  setenv("KALVINOR_TEST_SETTING", "x", 1);
  EXPECT_EQ(ReadSetting("KALVINOR_TEST_SETTING"), "x");
  unsetenv("KALVINOR_TEST_SETTING");
  EXPECT_EQ(ReadSetting("KALVINOR_TEST_SETTING"), std::nullopt);
}

}  // namespace
}  // namespace host
