#include "platform/dos/dos.h"

namespace dos {

std::int16_t DosError = 0;

}  // namespace dos
