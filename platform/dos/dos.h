#pragma once
// The operating-system facility: the host's clock, flags, environment, file names, directory
// search, file stamps and attributes, programs and interrupt vectors, in the old system's terms.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/runtime/short_string.h"
#include "platform/runtime/text_channel.h"

namespace dos {

// Code of the last FindFirst, FindNext, GetFileStamp, GetFileAttr or RunProgram: 0 success,
// else the system's error code.
extern std::int16_t DosError;

// File attribute bits.
inline constexpr std::uint8_t ReadOnly = 0x01;
inline constexpr std::uint8_t Hidden = 0x02;
inline constexpr std::uint8_t SysFile = 0x04;
inline constexpr std::uint8_t VolumeID = 0x08;
inline constexpr std::uint8_t Directory = 0x10;
inline constexpr std::uint8_t Archive = 0x20;
inline constexpr std::uint8_t AnyFile = 0x3F;

#pragma pack(push, 1)
// 43 bytes: the 21 bytes of search state are all that a search keeps between calls, so a zeroed
// record is a fresh one and any number of searches may be under way at once.
struct FindRecord {
  std::array<std::uint8_t, 21> fill;
  std::uint8_t attr;
  std::uint32_t time;  // packed stamp
  std::uint32_t size;
  rt::ShortString<12> name;
};
#pragma pack(pop)
static_assert(sizeof(FindRecord) == 43, "the record keeps the old system's layout");

struct StampParts {
  std::uint16_t year, month, day, hour, min, sec;
};

// Low byte the major, high byte the minor version number.
std::uint16_t SystemVersion();

void GetClockDate(std::uint16_t& year, std::uint16_t& month, std::uint16_t& day, std::uint16_t& dayOfWeek);
void SetClockDate(std::uint16_t year, std::uint16_t month, std::uint16_t day);
void GetClockTime(std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second, std::uint16_t& hundredths);
void SetClockTime(std::uint16_t hour, std::uint16_t minute, std::uint16_t second, std::uint16_t hundredths);

// While one lives, this program's settings of the clock are temporary. Every program sees the
// clock so set (this one its own setting, the others the temporary setting made last); when the
// last one ends, the setting is dropped and the clock shows what it would without it: another
// program's temporary setting while there is one, else the clock under them all, whichever order
// the programs end in. The setting of a program that ends without ending it (killed) is dropped by
// the next program that reads the clock. So a test that sets the clock and back to what it read,
// even when it read another program's temporary setting, leaves the clock as it found it.
class TemporaryClockSettings {
 public:
  TemporaryClockSettings();
  ~TemporaryClockSettings();
  TemporaryClockSettings(const TemporaryClockSettings&) = delete;
  TemporaryClockSettings& operator=(const TemporaryClockSettings&) = delete;
};

bool GetBreakChecking();
void SetBreakChecking(bool on);
bool GetVerifyChecking();
void SetVerifyChecking(bool on);

// The value of the first environment entry that starts with the name (upper-cased, at most 31
// characters) and "="; empty when there is none.
rt::String EnvValue(std::string_view name);

// Directory through the last "\" or ":", name up to the next ".", and the rest.
void FSplit(std::string_view path, rt::ShortString<67>& dir, rt::ShortString<8>& name, rt::ShortString<4>& ext);
// The first existing file of: the name, then each directory of the ";"-separated list with the
// name; empty when there is none.
rt::String FSearch(std::string_view name, std::string_view dirList);
// The full path: drive, current directory before a relative path, "." and ".." resolved, upper case.
rt::String FExpand(std::string_view path);

void FindFirst(std::string_view mask, std::uint16_t attr, FindRecord& record);
void FindNext(FindRecord& record);

// The stamp of the file that the channel's handle stands for (standard input while the channel is
// not open); sets DosError; 0 on failure.
std::uint32_t GetFileStamp(const rt::TextChannel& channel);
StampParts UnpackStamp(std::uint32_t stamp);
// The attributes of the file named at binding; sets DosError; 0 on failure.
std::uint16_t GetFileAttr(const rt::TextChannel& channel);

// Runs the program to its end with the tail as its command line; sets DosError.
void RunProgram(std::string_view path, std::string_view tail);

// Segment in the high 16 bits, offset in the low.
std::uint32_t GetInterruptVector(std::uint8_t number);

}  // namespace dos
