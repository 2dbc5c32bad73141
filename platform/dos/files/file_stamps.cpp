#include "platform/dos/files/file_stamps.h"

#include <sys/stat.h>

#include "platform/dos/dos.h"
#include "platform/dos/files/host_path.h"
#include "platform/dos/files/lookup_context.h"
#include "platform/runtime/error_codes.h"

namespace dos::files {

namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;
constexpr int kTmYearBase = 1900;

struct StampLayout {
  int shift;
  unsigned mask;
};
// Date: year since 1980 in bits 9-15, month 5-8, day 0-4. Time: hour 11-15, minute 5-10,
// seconds / 2 in 0-4.
constexpr StampLayout kYear{9, 0x7F}, kMonth{5, 0x0F}, kDay{0, 0x1F};
constexpr StampLayout kHour{11, 0x1F}, kMinute{5, 0x3F}, kHalfSecond{0, 0x1F};
constexpr int kDateShift = 16;

constexpr std::uint32_t Put(StampLayout field, int value) {
  return (static_cast<std::uint32_t>(value) & field.mask) << field.shift;
}
constexpr std::uint16_t Take(StampLayout field, std::uint32_t word) {
  return static_cast<std::uint16_t>((word >> field.shift) & field.mask);
}

constexpr std::uint32_t Pack(int year, int month, int day, int hour, int minute, int second) {
  const std::uint32_t date = Put(kYear, year - kFirstYear) | Put(kMonth, month) | Put(kDay, day);
  const std::uint32_t time = Put(kHour, hour) | Put(kMinute, minute) | Put(kHalfSecond, second / 2);
  return date << kDateShift | time;
}

constexpr std::uint32_t kFirstStamp = Pack(kFirstYear, 1, 1, 0, 0, 0);
constexpr std::uint32_t kLastStamp = Pack(kLastYear, 12, 31, 23, 59, 58);

}  // namespace

std::uint32_t PackStamp(std::time_t time) {
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) return time < 0 ? kFirstStamp : kLastStamp;
  const int year = local.tm_year + kTmYearBase;
  if (year < kFirstYear) return kFirstStamp;
  if (year > kLastYear) return kLastStamp;
  // A leap second (60) stays within the minute.
  const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return Pack(year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, second);
}

}  // namespace dos::files

namespace dos {

StampParts UnpackStamp(std::uint32_t stamp) {
  using namespace files;
  const std::uint32_t date = stamp >> kDateShift;
  return {static_cast<std::uint16_t>(kFirstYear + Take(kYear, date)),
          Take(kMonth, date),
          Take(kDay, date),
          Take(kHour, stamp),
          Take(kMinute, stamp),
          static_cast<std::uint16_t>(Take(kHalfSecond, stamp) * 2)};
}

std::uint32_t GetFileStamp(const rt::TextChannel& channel) {
  // A match of the search under way, just opened to be read: the search's status and stamp of it
  // stand.
  const files::FoundFile* opened =
      channel.mode == rt::ChannelMode::kInput ? files::FacilityLookups().searches.TakeOpened(channel.handle) : nullptr;
  struct stat info {};
  if (opened != nullptr) info = opened->info;
  // Character devices (the console, a terminal, NUL) and sockets have no stamp to report; a pipe
  // stands where the old system would have put a temporary file, whose stamp it reports.
  const bool known = opened != nullptr || fstat(channel.handle, &info) == 0;
  if (!known || S_ISCHR(info.st_mode) || S_ISSOCK(info.st_mode)) {
    DosError = rt::kInvalidHandle;
    return 0;
  }
  DosError = 0;
  return opened != nullptr ? opened->stamp : files::PackStamp(info.st_mtim.tv_sec);
}

}  // namespace dos
