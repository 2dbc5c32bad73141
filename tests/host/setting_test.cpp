/*
 * Checks two things about settings: how a text is escaped for showing, and how variables are read
 * from the process environment. Both tests run a table of cases through one function. The second
 * changes the real environment, so it sets or clears its two variables before each read and
 * removes them at the end.
 */
#include "platform/host/setting.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "platform/host/host_environment.h"

namespace host {
namespace {

TEST(VisibleText, ShowsWhatATerminalWouldActOnAsEscapes) {
  const struct {
    // A view carries its length, so the last case keeps the bytes after its NUL.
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

// A setting cleared by `NAME=` is unset; a host variable keeps its value, an empty one included.
TEST(ReadHostEnvironment, AnEmptySettingIsUnsetAndAnEmptyVariableIsKept) {
  const struct {
    const char* value;  // null: unset
    std::optional<std::string> setting;
    std::optional<std::string> variable;
  } cases[] = {
      {nullptr, std::nullopt, std::nullopt},
      {"", std::nullopt, ""},
      {"x", "x", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(unset)");
    // Both variables get the same value, so the empty case shows the two rules side by side: no
    // setting, but an empty variable.
    for (const char* name : {kSpeakerSetting.data(), "PULSE_SERVER"}) {
      if (c.value != nullptr) {
        setenv(name, c.value, 1);
      } else {
        unsetenv(name);
      }
    }
    const HostEnvironment environment = ReadHostEnvironment();
    EXPECT_EQ(environment.speakerSetting, c.setting);
    EXPECT_EQ(environment.pulseServer, c.variable);
  }
  // What setenv does lasts as long as the process; without this, later tests in it would find "x"
  // from the last case.
  unsetenv(kSpeakerSetting.data());
  unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace host
