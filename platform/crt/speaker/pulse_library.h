#pragma once
// The sound server's client library, loaded when the speaker is first prepared rather than
// linked: most runs never sound a tone, and linking it (with everything it depends on) would
// cost every start-up several times what the rest of the program costs.
#include <pulse/simple.h>

namespace crt::speaker {

// The three calls of PulseAudio's simple API that the speaker uses.
struct PulseLibrary {
  decltype(&pa_simple_new) simpleNew;
  decltype(&pa_simple_write) simpleWrite;
  decltype(&pa_simple_free) simpleFree;
};

// Loads the library once and returns its calls, or null when it is not installed or lacks one.
// Thread-safe; meant for the audio thread, so that the program's thread never waits for it.
const PulseLibrary* LoadPulseLibrary();

}  // namespace crt::speaker
