#pragma once
// The drivers behind a channel bound to a name: the standard handles (the empty name), the
// devices "CON" and "NUL", and the host files of the operating-system facility.
#include <memory>
#include <string_view>

#include "platform/runtime/text_channel.h"

namespace rt::detail {

// Returns the driver, or nullptr with result set to the code of the failure.
std::unique_ptr<ChannelDriver> OpenNamed(std::string_view name, ChannelMode mode, int& result);

}  // namespace rt::detail
