#pragma once
// The name and version of the compiler that built the program, from the compiler's own macros.

#define KALVINOR_STRINGIFY_(x) #x
#define KALVINOR_STRINGIFY(x) KALVINOR_STRINGIFY_(x)

#if defined(__clang__)
inline constexpr const char* kToolchainName = "clang++ " KALVINOR_STRINGIFY(__clang_major__) "." KALVINOR_STRINGIFY(
    __clang_minor__) "." KALVINOR_STRINGIFY(__clang_patchlevel__);
#elif defined(__GNUC__)
inline constexpr const char* kToolchainName = "g++ " KALVINOR_STRINGIFY(__GNUC__) "." KALVINOR_STRINGIFY(
    __GNUC_MINOR__) "." KALVINOR_STRINGIFY(__GNUC_PATCHLEVEL__);
#else
inline constexpr const char* kToolchainName = "an unknown C++ compiler";
#endif
