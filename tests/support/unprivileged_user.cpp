#include "tests/support/unprivileged_user.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <stdexcept>

namespace test_support {

UnprivilegedUser Nobody() {
  const passwd* user = getpwnam("nobody");
  if (user == nullptr) throw std::runtime_error("the host has no user \"nobody\"");
  return {user->pw_uid, user->pw_gid};
}

bool DropSuperuser() {
  if (geteuid() != 0) return true;
  const UnprivilegedUser user = Nobody();
  // The groups first: once the user is changed, they can no longer be.
  if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0) return false;
  return geteuid() != 0;
}

}  // namespace test_support
