#pragma once
// Host times as the old system's packed stamps.
#include <cstdint>
#include <ctime>

namespace dos::files {

// The time in local time as a FAT date (high 16 bits) and time (low 16 bits): years 1980 to
// 2107, earlier and later times clamped to the first and last stamp, seconds rounded down to even.
std::uint32_t PackStamp(std::time_t time);

// PackStamp for the files of one directory, which are often written in the same second: the
// stamp of the last time packed is kept, which spares those files the conversion to local time.
class StampPacker {
 public:
  std::uint32_t Pack(std::time_t time) {
    if (!packed_ || time != lastTime_) {
      lastStamp_ = PackStamp(time);
      lastTime_ = time;
      packed_ = true;
    }
    return lastStamp_;
  }

 private:
  bool packed_ = false;
  std::time_t lastTime_ = 0;
  std::uint32_t lastStamp_ = 0;
};

}  // namespace dos::files
