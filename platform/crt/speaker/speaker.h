#pragma once
// The PC speaker: a square wave at the timer divisor's own frequency until stopped.
//
// Where it sounds is the setting KALVINOR_SPEAKER: unset, "on" or "auto" the sound server (and
// when no server answers, the Linux console's own speaker where the console is a virtual
// terminal that lets this process drive it); "console" the console's speaker alone; "off" silence
// (as well as any other value, which the facility's start-up refuses first); "wav:FILE" a WAV
// recording (48 kHz, 16-bit mono) in real time instead.
// Where nothing can sound, the calls are silent at once, with no message.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/host/host_environment.h"

namespace crt::speaker {

void StartTone(std::uint16_t hz);  // hz <= 18 ignored
void StopTone();

// Takes where the tones go (KALVINOR_SPEAKER) and which sound servers to try from the environment
// as the platform read it, once, before the first tone; until then the speaker is silent. Gives
// back the one-line message for a KALVINOR_SPEAKER that is not understood, for the start-up to
// stop with; nothing for one that is.
std::optional<std::string> Configure(const host::HostEnvironment& environment);

// Gets ready to sound at once, off the program's thread (the sound server's client library is
// loaded then, not at start-up). Cheap after the first call; the first tone does it otherwise.
void Prepare();

// The console's descriptor, on which the Linux console's own speaker sounds: given by the
// facility's set-up after Configure, before the first tone. Without it, that speaker is not tried.
void UseConsole(int fd);

// Silences a tone that would sound on after the process ends (the console's speaker keeps the
// last one). Async-signal-safe and idempotent: for the terminal restore on every way out.
void Restore();

}  // namespace crt::speaker
