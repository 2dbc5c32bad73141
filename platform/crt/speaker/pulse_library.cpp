/*
 * Opens the PulseAudio client library at run time and fills a table of function pointers from it,
 * handing the table out only when every lookup succeeded, so callers call its members without null
 * checks.
 */
#include "platform/crt/speaker/pulse_library.h"

#include <dlfcn.h>

#include <optional>

namespace crt::speaker {

namespace {

// The run-time name of the library, with the major version that its API promises to keep.
constexpr const char* kLibraryName = "libpulse.so.0";

class Resolver {
 public:
  explicit Resolver(void* library) : library_(library) {}
  // Function is deduced from the field passed in, so the cast always fits the field; nothing
  // checks that the name belongs to it, so each pair below must match.
  template <typename Function>
  void operator()(const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library_, name));
    // One miss keeps this false whatever later lookups find, so a single check after the last is
    // enough.
    complete_ = complete_ && function != nullptr;
  }
  bool Complete() const { return complete_; }

 private:
  void* library_;
  bool complete_ = true;
};

}  // namespace

std::optional<PulseLibrary> LoadPulseLibrary() {
  // Never unloaded: the audio thread uses it until the process ends.
  void* const library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  // A field without a lookup below stays null from this initialisation, and Complete does not
  // notice, since it knows only the names it was given.
  PulseLibrary calls{};
  Resolver resolve(library);
  resolve("pa_mainloop_new", calls.mainloopNew);
  resolve("pa_mainloop_get_api", calls.mainloopGetApi);
  resolve("pa_mainloop_iterate", calls.mainloopIterate);
  resolve("pa_mainloop_wakeup", calls.mainloopWakeup);
  resolve("pa_mainloop_free", calls.mainloopFree);
  resolve("pa_context_new", calls.contextNew);
  resolve("pa_context_connect", calls.contextConnect);
  resolve("pa_context_get_state", calls.contextGetState);
  resolve("pa_context_get_server_info", calls.contextGetServerInfo);
  resolve("pa_context_disconnect", calls.contextDisconnect);
  resolve("pa_context_unref", calls.contextUnref);
  resolve("pa_stream_new", calls.streamNew);
  resolve("pa_stream_connect_playback", calls.streamConnectPlayback);
  resolve("pa_stream_get_state", calls.streamGetState);
  resolve("pa_stream_writable_size", calls.streamWritableSize);
  resolve("pa_stream_write", calls.streamWrite);
  resolve("pa_stream_cork", calls.streamCork);
  resolve("pa_stream_update_timing_info", calls.streamUpdateTimingInfo);
  resolve("pa_stream_get_timing_info", calls.streamGetTimingInfo);
  resolve("pa_stream_disconnect", calls.streamDisconnect);
  resolve("pa_stream_unref", calls.streamUnref);
  resolve("pa_operation_unref", calls.operationUnref);
  // On nullopt, PulseOutput becomes kUnavailable and its thread ends, leaving later tones to the
  // fallback, if any.
  if (!resolve.Complete()) return std::nullopt;
  return calls;
}

}  // namespace crt::speaker
