#pragma once
// The sound server's client library, loaded when the speaker is first prepared rather than
// linked: most runs never sound a tone, and linking it (with everything it depends on) would
// cost every start-up several times what the rest of the program costs.
#include <pulse/pulseaudio.h>

#include <optional>

namespace crt::speaker {

// The calls of PulseAudio's asynchronous API that the speaker uses, on a main loop of its own.
struct PulseLibrary {
  decltype(&pa_mainloop_new) mainloopNew;
  decltype(&pa_mainloop_get_api) mainloopGetApi;
  decltype(&pa_mainloop_iterate) mainloopIterate;
  decltype(&pa_mainloop_wakeup) mainloopWakeup;
  decltype(&pa_mainloop_free) mainloopFree;
  decltype(&pa_context_new) contextNew;
  decltype(&pa_context_connect) contextConnect;
  decltype(&pa_context_get_state) contextGetState;
  decltype(&pa_context_get_server_info) contextGetServerInfo;
  decltype(&pa_context_disconnect) contextDisconnect;
  decltype(&pa_context_unref) contextUnref;
  decltype(&pa_stream_new) streamNew;
  decltype(&pa_stream_connect_playback) streamConnectPlayback;
  decltype(&pa_stream_get_state) streamGetState;
  decltype(&pa_stream_writable_size) streamWritableSize;
  decltype(&pa_stream_write) streamWrite;
  decltype(&pa_stream_cork) streamCork;
  decltype(&pa_stream_update_timing_info) streamUpdateTimingInfo;
  decltype(&pa_stream_get_timing_info) streamGetTimingInfo;
  decltype(&pa_stream_disconnect) streamDisconnect;
  decltype(&pa_stream_unref) streamUnref;
  decltype(&pa_operation_unref) operationUnref;
};

// Loads the library and returns its calls, or nothing when it is not installed or lacks one. The
// library stays loaded until the process ends, so the calls are good for as long as their caller
// keeps them. Meant for the audio thread, so that the program's thread never waits for it.
std::optional<PulseLibrary> LoadPulseLibrary();

}  // namespace crt::speaker
