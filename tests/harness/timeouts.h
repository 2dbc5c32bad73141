#pragma once
// How long tests wait for a program. The waits end as soon as what they wait for happens, so the
// limits are generous: they only decide how long a failing test takes. Under the sanitizers the
// program under test runs several times slower.
#include <chrono>

namespace harness {

using Duration = std::chrono::milliseconds;

#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kSlowdown = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr int kSlowdown = 4;
#else
inline constexpr int kSlowdown = 1;
#endif
#else
inline constexpr int kSlowdown = 1;
#endif

// Under the sanitizers the program's own figures hold the sanitizers' work too.
inline constexpr bool kUnderSanitizers = kSlowdown > 1;

// The longest wait for a screen, a text or an exit.
inline constexpr Duration kDefaultTimeout = Duration(10'000 * kSlowdown);
// How long without output counts as the program having finished drawing.
inline constexpr Duration kDefaultQuiet = Duration(150 * kSlowdown);

}  // namespace harness
