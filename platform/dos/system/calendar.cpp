/*
 * Converts between Gregorian dates and days counted from 1 January 1970, and between moments in
 * nanoseconds and a day with its time. Dates go through 400-year eras, whose length in days is
 * constant; rounding down keeps the place within an era or day non-negative even before 1970. The
 * conversions check nothing, so input from outside goes through IsSettableDate and IsValidTime
 * first.
 */
#include "platform/dos/system/calendar.h"

namespace dos::system {
namespace {

constexpr std::int64_t kDaysPerEra = 146'097;  // 400 Gregorian years
constexpr std::int64_t kDaysFromYearZeroTo1970 = 719'468;
constexpr int kMonthsPerYear = 12;

// Division that rounds towards minus infinity, so that moments before 1970 fall on their own day.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  // The built-in division rounds towards zero: -1 / 400 is 0 with remainder -1, which is corrected
  // to -1.
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table.
int DaysInMonth(int year, int month) {
  constexpr int kDays[kMonthsPerYear] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

// The era arithmetic counts years from March, so that the leap day is the last day of a year.
std::int64_t DaysFromDate(CalendarDate date) {
  // January and February belong to the year that began the March before.
  const std::int64_t year = date.year - (date.month <= 2 ? 1 : 0);
  const std::int64_t era = FloorDiv(year, 400);
  const std::int64_t yearOfEra = year - era * 400;
  // March becomes 0 and February 11.
  const std::int64_t monthFromMarch = (date.month + 9) % kMonthsPerYear;
  // The fraction gives the days before a month counted from March: 0 for March, 31 for April, 61
  // for May.
  const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * kDaysPerEra + dayOfEra - kDaysFromYearZeroTo1970;
}

CalendarDate DateFromDays(std::int64_t days) {
  const std::int64_t shifted = days + kDaysFromYearZeroTo1970;
  const std::int64_t era = FloorDiv(shifted, kDaysPerEra);
  const std::int64_t dayOfEra = shifted - era * kDaysPerEra;
  // Takes out the leap days so that dividing by 365 is exact. Day 1460, the first leap day of an
  // era, becomes 1459 and stays in year 3; the last day, 146096, becomes 145999 and stays in year
  // 399.
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Inverts the month formula of DaysFromDate. Day 0 has day of year 306, which gives month 10
  // from March, so 1 January 1970.
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  const int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day};
}

int DayOfWeek(std::int64_t days) {
  constexpr std::int64_t kThursday = 4;  // 1 January 1970
  // Sunday is 0. The second remainder lifts negative results: day -5 gives -1, then 6, a Saturday.
  return static_cast<int>(((days + kThursday) % 7 + 7) % 7);
}

bool IsSettableDate(CalendarDate date) {
  // The month is checked before DaysInMonth uses it as an index.
  return date.year >= kFirstSettableYear && date.year <= kLastSettableYear && date.month >= 1 &&
         date.month <= kMonthsPerYear && date.day >= 1 && date.day <= DaysInMonth(date.year, date.month);
}

bool IsValidTime(TimeOfDay time) {
  return time.hour >= 0 && time.hour < 24 && time.minute >= 0 && time.minute < 60 && time.second >= 0 &&
         time.second < 60 && time.hundredths >= 0 && time.hundredths < 100;
}

std::int64_t DayOf(std::int64_t moment) { return FloorDiv(moment, kNanosPerDay); }

TimeOfDay TimeOf(std::int64_t moment) {
  // What is left after whole days is never negative, so a moment of -1 is 23:59:59.99 on day -1.
  // Parts below a hundredth are dropped, and MomentOf cannot bring them back.
  const std::int64_t hundredths = (moment - DayOf(moment) * kNanosPerDay) / kNanosPerHundredth;
  const std::int64_t seconds = hundredths / 100;
  return {static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60),
          static_cast<int>(hundredths % 100)};
}

std::int64_t MomentOf(std::int64_t days, TimeOfDay time) {
  const std::int64_t seconds = time.hour * 3600 + time.minute * 60 + time.second;
  return days * kNanosPerDay + seconds * kNanosPerSecond + time.hundredths * kNanosPerHundredth;
}

}  // namespace dos::system
