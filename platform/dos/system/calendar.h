#pragma once
// The emulated clock's calendar: moments on a plain timeline (nanoseconds since 1 January 1970 on
// a clock that has no time zone and no daylight-saving jumps) and their dates and times of day.
#include <cstdint>

namespace dos::system {

inline constexpr std::int64_t kNanosPerHundredth = 10'000'000;
inline constexpr std::int64_t kNanosPerSecond = 100 * kNanosPerHundredth;
inline constexpr std::int64_t kNanosPerDay = 86'400 * kNanosPerSecond;

struct CalendarDate {
  int year, month, day;
};

struct TimeOfDay {
  int hour, minute, second, hundredths;
};

// The range of years that the clock may be set to.
inline constexpr int kFirstSettableYear = 1980;
inline constexpr int kLastSettableYear = 2099;

// Days since 1 January 1970 (negative before), for any proleptic Gregorian date.
std::int64_t DaysFromDate(CalendarDate date);
CalendarDate DateFromDays(std::int64_t days);
// 0 Sunday ... 6 Saturday.
int DayOfWeek(std::int64_t days);

// True for a date that the calendar has and that lies in the settable years.
bool IsSettableDate(CalendarDate date);
// True for 0-23 hours, 0-59 minutes and seconds, 0-99 hundredths.
bool IsValidTime(TimeOfDay time);

// The day a moment falls on, and its time of day cut to hundredths.
std::int64_t DayOf(std::int64_t moment);
TimeOfDay TimeOf(std::int64_t moment);
// The moment of a day and a time of day.
std::int64_t MomentOf(std::int64_t days, TimeOfDay time);

}  // namespace dos::system
