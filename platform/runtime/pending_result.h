#pragma once
// The one result code that all channels share (LastIoResult reads and clears it).
namespace rt::detail {

int PendingResult();
// Records a failure; 0 records nothing.
void SetPendingResult(int code);

}  // namespace rt::detail
