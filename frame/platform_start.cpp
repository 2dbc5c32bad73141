#include "frame/platform_start.h"

#include "platform/crt/crt.h"
#include "platform/crt/crt_platform.h"
#include "platform/dos/dos_setup.h"
#include "platform/dos/host_files.h"
#include "platform/host/host_environment.h"
#include "platform/runtime/host_hooks.h"
#include "platform/runtime/runtime.h"

void StartPlatform() {
  rt::InitRuntime();
  // Before the facility takes the terminal over, so that every way out from then on restores it.
  rt::HostHooks hooks;
  crt::AddHostHooks(hooks);
  hooks.openFile = dos::OpenHostFile;
  rt::SetHostHooks(hooks);
  // The environment is read here, once, and each facility takes what it needs of it.
  const host::HostEnvironment environment = host::ReadHostEnvironment();
  // Its settings checked before the terminal is touched, as the text-screen facility checks its own.
  dos::InitDos(environment);
  crt::InitCrt(environment);
}
