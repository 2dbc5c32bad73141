/*
 * Writes and measures non-negative decimal numbers by repeated division by ten.
 */
#include "platform/crt/console/decimal.h"

namespace crt::console {

void AppendNumber(int value, std::string& out) {
  // Leading digits go first: 132 appends 1, 3, 2.
  if (value >= 10) AppendNumber(value / 10, out);
  out += static_cast<char>('0' + value % 10);
}

int Digits(int value) {
  int digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

}  // namespace crt::console
