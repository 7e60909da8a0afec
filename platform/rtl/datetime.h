// Dates and times as TDateTime: days since 1899-12-30 00:00, the fraction
// being the time of day. Today's date and the time come from the system
// clock (clock.h), so a test clock fixes them.
#pragma once

#include "platform/rtl/wintypes.h"

namespace plat {

using TDateTime = double;

inline constexpr int32_t HoursPerDay = 24;
inline constexpr int32_t MinsPerDay = HoursPerDay * 60;
inline constexpr int32_t SecsPerDay = MinsPerDay * 60;
inline constexpr int32_t MSecsPerDay = SecsPerDay * 1000;
// Days from 0001-01-01 to 1899-12-30 (day 0 of TDateTime), plus one.
inline constexpr int32_t DateDelta = 693594;

bool IsLeapYear(Word Year);
// 28 to 31; 0 for a month outside 1 .. 12.
Word DaysInAMonth(Word Year, Word Month);

// Year 1 .. 9999, a real month and day; anything else raises EConvertError
// "Invalid argument to date encode". The Try forms give false instead.
TDateTime EncodeDate(Word Year, Word Month, Word Day);
bool TryEncodeDate(Word Year, Word Month, Word Day, TDateTime& Date);
// Hour < 24, Min < 60, Sec < 60, MSec < 1000; anything else raises
// EConvertError "Invalid argument to time encode".
TDateTime EncodeTime(Word Hour, Word Min, Word Sec, Word MSec);
bool TryEncodeTime(Word Hour, Word Min, Word Sec, Word MSec, TDateTime& Time);

// The parts of a TDateTime, to the nearest millisecond. For negative values
// the day is the whole part and the time the fraction's magnitude
// (-1.25 is 1899-12-29 06:00). Values outside the years 1 .. 9999, NaN and
// infinities give zeros.
void DecodeDate(TDateTime Date, Word& Year, Word& Month, Word& Day);
void DecodeTime(TDateTime Time, Word& Hour, Word& Min, Word& Sec, Word& MSec);

// The local date and time now; Date is today at midnight.
TDateTime Now();
TDateTime Date();

}  // namespace plat
