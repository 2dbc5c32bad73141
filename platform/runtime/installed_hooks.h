#pragma once
// The hooks that start-up gave, for the library's own use.
#include "platform/runtime/host_hooks.h"

namespace rt::detail {

const HostHooks& InstalledHooks();

}  // namespace rt::detail
