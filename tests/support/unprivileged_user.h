#pragma once
// The superuser passes every permission check, and the tests run as the superuser on CI: a test of
// what the host forbids runs its checks as an unprivileged user instead.
#include <sys/types.h>

namespace test_support {

struct UnprivilegedUser {
  uid_t uid;
  gid_t gid;
};

// The user "nobody" and its group; throws std::runtime_error when the host has no such user.
UnprivilegedUser Nobody();

// In a child process that ends after its checks: gives up the superuser's rights for good,
// becoming Nobody(); a process that is not the superuser stays as it is. True when the process
// now runs without the superuser's rights.
bool DropSuperuser();

}  // namespace test_support
