#include "platform/runtime/host_hooks.h"

#include "platform/runtime/exit_signals.h"
#include "platform/runtime/installed_hooks.h"

namespace rt {
namespace {

HostHooks installed;

}  // namespace

void SetHostHooks(const HostHooks& hooks) {
  installed = hooks;
  // A signal handler reads the restore hook, so it has a lock-free copy of its own.
  detail::ArmRestore(hooks.restore);
}

namespace detail {

const HostHooks& InstalledHooks() { return installed; }

}  // namespace detail
}  // namespace rt
