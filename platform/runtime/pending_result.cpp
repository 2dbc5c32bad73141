/*
 * Holds the latest nonzero result code until LastIoResult takes it.
 */
#include "platform/runtime/pending_result.h"

#include "platform/runtime/text_channel.h"

namespace rt {
namespace {

int pending = 0;

}  // namespace

namespace detail {

int PendingResult() { return pending; }

void SetPendingResult(int code) {
  // A close that returns 0 must not erase the code of a failed write before it.
  if (code != 0) pending = code;
}

}  // namespace detail

int LastIoResult() {
  const int code = pending;
  pending = 0;
  return code;
}

}  // namespace rt
