// The emulated interrupt table. The services that the platform provides show the entry of the
// routine that provides each; the vectors that the run-time library takes over show its handler
// of the matching signal while one is installed; every other vector is 0000:0000.
#include <signal.h>

#include <array>
#include <cstdint>

#include "platform/crt/crt_platform.h"
#include "platform/dos/dos.h"
#include "platform/dos/files/host_path.h"
#include "platform/dos/system/bios_services.h"
#include "platform/dos/system/host_clock.h"
#include "platform/runtime/runtime.h"

namespace dos {
namespace {

template <class Function>
const void* EntryOf(Function* function) {
  return reinterpret_cast<const void*>(function);
}

struct ProvidedService {
  std::uint8_t vector;
  const void* entry;
};

const std::array<ProvidedService, 6>& ProvidedServices() {
  static const std::array<ProvidedService, 6> services = {{
      {0x08, EntryOf(&system::HostLocalNow)},         // timer: the clock's source
      {0x09, crt::KeyboardServiceEntry()},            // keyboard
      {0x10, crt::VideoServiceEntry()},               // video: the screen brought to the terminal
      {0x11, EntryOf(&system::EquipmentList)},        // equipment list
      {0x12, EntryOf(&system::MemorySizeKilobytes)},  // memory size
      {0x13, EntryOf(&files::ResolveOldPath)},        // disk: reaching the files on the drives
  }};
  return services;
}

struct TakenOverVector {
  std::uint8_t vector;
  int signal;
};

// On a terminal both break keys arrive as signals; a device that fails under a write shows as a
// reader that went away.
constexpr std::array<TakenOverVector, 3> kTakenOverVectors = {{
    {0x1B, SIGQUIT},  // Ctrl-Break: the terminal's second break key
    {0x23, SIGINT},   // Ctrl-C
    {0x24, SIGPIPE},  // critical error
}};

// The handler installed for the signal, or nothing while the signal has its default action or
// is ignored.
const void* HandlerOf(int signal) {
  struct sigaction current {};
  if (sigaction(signal, nullptr, &current) != 0) return nullptr;
  if ((current.sa_flags & SA_SIGINFO) != 0) return EntryOf(current.sa_sigaction);
  if (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN) return nullptr;
  return EntryOf(current.sa_handler);
}

}  // namespace

std::uint32_t GetInterruptVector(std::uint8_t number) {
  for (const TakenOverVector& taken : kTakenOverVectors) {
    if (taken.vector != number) continue;
    const void* handler = HandlerOf(taken.signal);
    return handler != nullptr ? rt::ImageOffset(handler) : 0;
  }
  for (const ProvidedService& service : ProvidedServices()) {
    if (service.vector == number) return rt::ImageOffset(service.entry);
  }
  return 0;
}

}  // namespace dos
