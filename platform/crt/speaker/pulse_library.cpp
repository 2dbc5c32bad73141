#include "platform/crt/speaker/pulse_library.h"

#include <dlfcn.h>

namespace crt::speaker {

namespace {

// The run-time name of the library, with the major version that its API promises to keep.
constexpr const char* kLibraryName = "libpulse-simple.so.0";

template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

const PulseLibrary* Load() {
  // Never unloaded: the audio thread uses it until the process ends.
  void* const library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  static PulseLibrary calls{};
  const bool complete = Resolve(library, "pa_simple_new", calls.simpleNew) &&
                        Resolve(library, "pa_simple_write", calls.simpleWrite) &&
                        Resolve(library, "pa_simple_free", calls.simpleFree);
  return complete ? &calls : nullptr;
}

}  // namespace

const PulseLibrary* LoadPulseLibrary() {
  static const PulseLibrary* const loaded = Load();
  return loaded;
}

}  // namespace crt::speaker
