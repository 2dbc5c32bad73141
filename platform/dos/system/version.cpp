#include "platform/dos/system/version.h"

#include <sys/utsname.h>

#include <charconv>

#include "platform/dos/dos.h"

namespace dos {
namespace system {
namespace {

// The leading decimal number of the text, and the text after it and one "." that follows it.
unsigned TakeNumber(std::string_view& text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{}) value = 0;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  if (!text.empty() && text.front() == '.') {
    text.remove_prefix(1);
  } else {
    text = {};
  }
  return value;
}

}  // namespace

std::uint16_t VersionWordOfRelease(std::string_view release) {
  const unsigned major = TakeNumber(release);
  const unsigned minor = TakeNumber(release);
  return static_cast<std::uint16_t>((major & 0xFF) | (minor & 0xFF) << 8);
}

}  // namespace system

std::uint16_t SystemVersion() {
  utsname host{};
  if (uname(&host) != 0) return 0;
  return system::VersionWordOfRelease(host.release);
}

}  // namespace dos
