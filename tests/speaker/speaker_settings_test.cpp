/*
 * Table-driven tests for two pieces of speaker configuration: turning the setting's text into a
 * mode with an optional WAV path, and building the server list for the PulseAudio client from
 * environment values. Each test walks its rows in a loop and compares results exactly, so wording,
 * spacing and entry order are all part of what is checked.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/crt/speaker/pulse_servers.h"
#include "platform/crt/speaker/speaker_setting.h"

namespace crt::speaker {
namespace {

TEST(ParseSpeakerSetting, EachFormAndWhatIsNotUnderstood) {
  struct Case {
    std::optional<std::string_view> value;
    std::optional<SpeakerMode> mode;  // nothing: not understood
    // Stays empty unless the mode is kWav; not compared for rows that expect no mode.
    const char* path;
  };
  const Case cases[] = {
      {std::nullopt, SpeakerMode::kSoundServer, ""},
      {"on", SpeakerMode::kSoundServer, ""},
      {"auto", SpeakerMode::kSoundServer, ""},
      {"off", SpeakerMode::kOff, ""},
      {"console", SpeakerMode::kConsole, ""},
      {"wav:/tmp/tones.wav", SpeakerMode::kWav, "/tmp/tones.wav"},
      {"wav:relative name.wav", SpeakerMode::kWav, "relative name.wav"},
      {"wav:", std::nullopt, ""},  // no file named
      {"WAV:/tmp/x.wav", std::nullopt, ""},
      {"of", std::nullopt, ""},
      {"pulse", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const std::string name(c.value.value_or("(unset)"));
    const std::optional<SpeakerSetting> setting = ParseSpeakerSetting(c.value);
    const std::optional<std::string> error = SpeakerSettingError(c.value);
    // Must be an ASSERT: once both sides agree, passing the check on setting below also makes
    // dereferencing c.mode valid.
    ASSERT_EQ(setting.has_value(), c.mode.has_value()) << name;
    EXPECT_EQ(error.has_value(), !c.mode.has_value()) << name;
    if (error) {
      EXPECT_EQ(*error, "KALVINOR_SPEAKER=" + name + ": expected on, auto, console, off or wav:FILE");
    }
    if (!setting) continue;
    EXPECT_EQ(setting->mode, *c.mode) << name;
    EXPECT_EQ(setting->wavPath, c.path) << name;
  }
}

TEST(PulseServers, AlwaysNamedSoNoServerIsStartedOnTheSide) {
  struct Case {
    // Filled by position: the explicit server list, then a folder that directly holds "native",
    // then one that holds "pulse/native". The first usable one wins, and an empty string counts as
    // unset.
    PulseEnvironment env;
    const char* servers;
  };
  const Case cases[] = {
      {{}, "unix:/var/run/pulse/native"},
      {{"tcp:elsewhere:4713", "/p", "/run/user/7"}, "tcp:elsewhere:4713"},
      {{"", nullptr, "/run/user/7"}, "unix:/run/user/7/pulse/native unix:/var/run/pulse/native"},
      {{nullptr, "/p", "/run/user/7"}, "unix:/p/native unix:/var/run/pulse/native"},
      {{nullptr, "", ""}, "unix:/var/run/pulse/native"},
  };
  for (const Case& c : cases) EXPECT_EQ(PulseServers(c.env), c.servers);
}

// What a user may set is never handed on whole when it cannot name a server: the client library
// is not made for any text.
TEST(PulseServers, KeepsOnlyEntriesThatMayNameAServer) {
  const std::string longEntry = "unix:/" + std::string(10'000, 'a');
  const std::string manyEntries = [] {
    std::string list;
    for (int i = 0; i < 40; ++i) list += "tcp:host" + std::to_string(i) + " ";
    return list;
  }();
  struct Case {
    std::string pulseServer;
    std::string servers;
  };
  // Bad entries are dropped singly and survivors are joined by one space. If none survive, the
  // result is empty, without falling back to the default sockets. Of the 40 generated entries,
  // host0 to host15 remain, so the limit is sixteen.
  const Case cases[] = {
      {"  tcp:a:4713 \t unix:/run/b  ", "tcp:a:4713 unix:/run/b"},
      {longEntry, ""},
      {longEntry + " tcp:a", "tcp:a"},
      {"tcp:a\x01"
       " tcp:b",
       "tcp:b"},
      {"tcp:\xc3\xa9t\xc3\xa9 tcp:b", "tcp:b"},
      {" \t ", ""},
      {manyEntries, manyEntries.substr(0, manyEntries.find(" tcp:host16"))},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PulseServers({c.pulseServer.c_str()}), c.servers) << c.pulseServer.substr(0, 40);
  // A runtime folder whose socket's path could not be one.
  const std::string deep = "/" + std::string(400, 'd');
  // The 401-character folder is skipped, leaving just the system-wide socket.
  EXPECT_EQ(PulseServers({nullptr, nullptr, deep.c_str()}), "unix:/var/run/pulse/native");
}

}  // namespace
}  // namespace crt::speaker
