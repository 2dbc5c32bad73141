#include <gtest/gtest.h>

#include "platform/crt/speaker/pulse_servers.h"
#include "platform/crt/speaker/speaker_setting.h"

namespace crt::speaker {
namespace {

TEST(ParseSpeakerSetting, EachFormAndWhatIsNotUnderstood) {
  struct Case {
    const char* value;
    SpeakerMode mode;
    const char* path;
  };
  const Case cases[] = {
      {nullptr, SpeakerMode::kSoundServer, ""},
      {"", SpeakerMode::kSoundServer, ""},
      {"on", SpeakerMode::kSoundServer, ""},
      {"auto", SpeakerMode::kSoundServer, ""},
      {"off", SpeakerMode::kOff, ""},
      {"console", SpeakerMode::kConsole, ""},
      {"wav:/tmp/tones.wav", SpeakerMode::kWav, "/tmp/tones.wav"},
      {"wav:relative name.wav", SpeakerMode::kWav, "relative name.wav"},
      {"wav:", SpeakerMode::kOff, ""},  // no file named
      {"WAV:/tmp/x.wav", SpeakerMode::kOff, ""},
      {"of", SpeakerMode::kOff, ""},
      {"pulse", SpeakerMode::kOff, ""},
  };
  for (const Case& c : cases) {
    const SpeakerSetting setting = ParseSpeakerSetting(c.value);
    EXPECT_EQ(setting.mode, c.mode) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(setting.wavPath, c.path) << (c.value ? c.value : "(unset)");
  }
}

TEST(PulseServers, AlwaysNamedSoNoServerIsStartedOnTheSide) {
  struct Case {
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

}  // namespace
}  // namespace crt::speaker
