/*
 * Converts between calendar parts and TDateTime day counts. The encoders build a day count and a
 * day fraction from the parts, while the decoders go through Split, which rounds to the
 * millisecond and yields a day number counted from 0001-01-01 plus a millisecond offset. Now turns
 * the wall clock into local calendar parts and encodes them, and Date truncates that to the day.
 */
#include "platform/rtl/datetime.h"

#include <cmath>
#include <ctime>

#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numeric.h"
#include "platform/rtl/rtl_messages.h"

namespace plat {

namespace {

constexpr int32_t kDaysPer400Years = 146097;
constexpr int32_t kDaysPer100Years = 36524;
constexpr int32_t kDaysPer4Years = 1461;
// The last day of 9999 as a day count from 0001-01-01 (day 1).
constexpr int64_t kMaxDayNumber = 3652059;

// The day count (0001-01-01 is 1) and milliseconds into the day, or false
// for a value outside the supported years.
bool Split(TDateTime Value, int64_t& DayNumber, int64_t& MSec) {
  // Rejecting non-finite and out-of-range values first keeps the rounded millisecond count within
  // int64_t.
  if (!std::isfinite(Value) || std::fabs(Value) > static_cast<double>(kMaxDayNumber)) return false;
  int64_t ms = Round(Value * MSecsPerDay);
  // Integer division truncates toward zero, so the whole part stays the day and the remainder's
  // magnitude stays the time: -1.25 gives ms -108000000, day -1 and MSec 21600000, which is 06:00.
  DayNumber = ms / MSecsPerDay + DateDelta;
  MSec = (ms < 0 ? -ms : ms) % MSecsPerDay;
  return DayNumber >= 1 && DayNumber <= kMaxDayNumber;
}

TDateTime LocalFromWallMilliseconds(int64_t WallMs) {
  // Seconds round down rather than toward zero, so the millisecond part stays in 0 .. 999: -1500
  // gives secs -2 and ms 500.
  int64_t secs = WallMs >= 0 ? WallMs / 1000 : -((-WallMs + 999) / 1000);
  int64_t ms = WallMs - secs * 1000;
  std::time_t t = static_cast<std::time_t>(secs);
  std::tm local{};
  // A time the platform cannot convert gives 0, which is day 0 of TDateTime at midnight.
  if (localtime_r(&t, &local) == nullptr) return 0;
  return EncodeDate(static_cast<Word>(local.tm_year + 1900), static_cast<Word>(local.tm_mon + 1),
                    static_cast<Word>(local.tm_mday)) +
         EncodeTime(static_cast<Word>(local.tm_hour), static_cast<Word>(local.tm_min),
                    // A leap second shows as the last second of its minute.
                    static_cast<Word>(local.tm_sec > 59 ? 59 : local.tm_sec),
                    static_cast<Word>(ms));
}

}  // namespace

bool IsLeapYear(Word Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

Word DaysInAMonth(Word Year, Word Month) {
  static const Word kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Month < 1 || Month > 12) return 0;
  return Month == 2 && IsLeapYear(Year) ? 29 : kDays[Month - 1];
}

bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime& Date) {
  if (Year < 1 || Year > 9999 || Day < 1 || Day > DaysInAMonth(Year, Month)) return false;
  int32_t y = Year - 1;
  // Days before the year plus the day of the month, on the count where 0001-01-01 is 1;
  // subtracting DateDelta moves the result to TDateTime's origin.
  int32_t days = y * 365 + y / 4 - y / 100 + y / 400 + Day;
  for (Word m = 1; m < Month; ++m) days += DaysInAMonth(Year, m);
  Date = static_cast<double>(days - DateDelta);
  return true;
}

TDateTime EncodeDate(Word Year, Word Month, Word Day) {
  TDateTime d;
  if (!TryEncodeDate(Year, Month, Day, d)) throw EConvertError(sDateEncodeError);
  return d;
}

bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime& Time) {
  if (Hour >= 24 || Min >= 60 || Sec >= 60 || MSec >= 1000) return false;
  // 06:00 gives 21600000 ms, which divided by MSecsPerDay is 0.25.
  int32_t ms = ((Hour * 60 + Min) * 60 + Sec) * 1000 + MSec;
  Time = static_cast<double>(ms) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec) {
  TDateTime t;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, t)) throw EConvertError(sTimeEncodeError);
  return t;
}

void DecodeDate(TDateTime Date, Word& Year, Word& Month, Word& Day) {
  int64_t dayNumber, ms;
  Year = Month = Day = 0;
  if (!Split(Date, dayNumber, ms)) return;
  int64_t t = dayNumber - 1;  // days since 0001-01-01
  int64_t y = 1;
  y += (t / kDaysPer400Years) * 400;
  t %= kDaysPer400Years;
  int64_t centuries = t / kDaysPer100Years;
  // The last day of a 400-year cycle (t 146096) divides to 4 centuries; clamped to 3, it leaves
  // 36524 days and ends as day 366 of a leap year, December 31.
  if (centuries == 4) centuries = 3;  // the last day of a leap 400th year
  t -= centuries * kDaysPer100Years;
  y += centuries * 100;
  y += (t / kDaysPer4Years) * 4;
  t %= kDaysPer4Years;
  int64_t years = t / 365;
  if (years == 4) years = 3;  // the last day of a leap year
  t -= years * 365;
  y += years;
  Year = static_cast<Word>(y);
  Word m = 1;
  while (t >= DaysInAMonth(Year, m)) t -= DaysInAMonth(Year, m++);
  Month = m;
  Day = static_cast<Word>(t + 1);
}

void DecodeTime(TDateTime Time, Word& Hour, Word& Min, Word& Sec, Word& MSec) {
  int64_t dayNumber, ms;
  Hour = Min = Sec = MSec = 0;
  if (!Split(Time, dayNumber, ms)) return;
  MSec = static_cast<Word>(ms % 1000);
  ms /= 1000;
  Sec = static_cast<Word>(ms % 60);
  ms /= 60;
  Min = static_cast<Word>(ms % 60);
  Hour = static_cast<Word>(ms / 60);
}

TDateTime Now() { return LocalFromWallMilliseconds(ClockWallMilliseconds()); }

TDateTime Date() { return std::trunc(Now()); }

}  // namespace plat
