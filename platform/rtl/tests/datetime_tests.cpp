/*
 * Dates are stored as a day count with 1899-12-30 as day 0 and the time of day as the fraction.
 * Encoding checks each part and raises EConvertError on bad input, while the Try form returns
 * false. Now and Date read an installed test clock in the local zone, and the TimeZone guard sets
 * that zone through TZ. The guard calls tzset when built and again when it restores TZ, so each
 * zone stays inside its own block.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "platform/rtl/clock.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"

using namespace plat;

TEST(Dates, EncodeAndDecodeRoundTrip) {
  struct Case {
    Word y, m, d;
    double serial;
  };
  // 1900-03-01 is 61: day 2 is 1900-01-01, 31 days of January give 33 for February 1, and 1900 has
  // a 28-day February (see InvalidPartsRaise), giving 61.
  const Case Cases[] = {
      {1899, 12, 30, 0},       {1899, 12, 31, 1},      {1900, 1, 1, 2},        {1900, 3, 1, 61},
      {2000, 2, 29, 36585},    {2001, 1, 1, 36892},    {1899, 12, 29, -1},     {1, 1, 1, -693593},
      {9999, 12, 31, 2958465}, {1600, 2, 29, -109512}, {2400, 12, 31, 182988},
  };
  for (const Case& c : Cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    Word y, m, d;
    // Time of day 18:00; before day 0 the fraction counts away from zero.
    DecodeDate(c.serial < 0 ? c.serial - 0.75 : c.serial + 0.75, y, m, d);
    EXPECT_EQ(y, c.y) << c.serial;
    EXPECT_EQ(m, c.m) << c.serial;
    EXPECT_EQ(d, c.d) << c.serial;
  }
  // Every day of a leap and a common year comes back as itself.
  for (Word Year : {2000, 2001, 2100}) {
    double First = EncodeDate(Year, 1, 1);
    for (int i = 0; i < (IsLeapYear(Year) ? 366 : 365); ++i) {
      Word y, m, d;
      DecodeDate(First + i, y, m, d);
      ASSERT_EQ(EncodeDate(y, m, d), First + i);
      ASSERT_EQ(y, Year);
    }
  }
}

TEST(Dates, InvalidPartsRaise) {
  struct Case {
    Word y, m, d;
  };
  const Case Bad[] = {{2001, 2, 29}, {1900, 2, 29}, {2000, 2, 30}, {2001, 4, 31}, {2001, 0, 1},
                      {2001, 13, 1}, {2001, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
  for (const Case& c : Bad) {
    try {
      EncodeDate(c.y, c.m, c.d);
      FAIL() << c.y << "-" << c.m << "-" << c.d;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message, "Invalid argument to date encode");
    }
    // 5 is a sentinel: a failed TryEncodeDate must leave its output untouched.
    TDateTime Unused = 5;
    EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, Unused));
    EXPECT_EQ(Unused, 5);
  }
  EXPECT_NO_THROW(EncodeDate(2000, 2, 29));
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 60, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
}

TEST(Dates, TimesAndArithmetic) {
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  TDateTime t = EncodeDate(2001, 2, 28) + EncodeTime(23, 59, 59, 999);
  Word h, Mi, s, Ms;
  DecodeTime(t, h, Mi, s, Ms);
  EXPECT_EQ(h, 23);
  EXPECT_EQ(Mi, 59);
  EXPECT_EQ(s, 59);
  EXPECT_EQ(Ms, 999);

  // One more millisecond is the next day.
  Word y, m, d;
  // 1 / MSecsPerDay is one millisecond as a day fraction, so 23:59:59.999 rolls over to March 1.
  DecodeDate(t + 1.0 / MSecsPerDay, y, m, d);
  EXPECT_EQ(m, 3);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(EncodeDate(2001, 3, 1) - EncodeDate(2001, 2, 28), 1);
  EXPECT_EQ(EncodeDate(2004, 3, 1) - EncodeDate(2004, 2, 28), 2);

  // Before day 0 the time is the fraction's magnitude.
  DecodeDate(-1.25, y, m, d);
  DecodeTime(-1.25, h, Mi, s, Ms);
  EXPECT_EQ(std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d), "1899-12-29");
  // -1.25 decodes as day -1 with a quarter day of time, and 0.25 × 24 = 6 hours.
  EXPECT_EQ(h, 6);

  // The last two values lie half a day before 0001-01-01 (-693593) and one day after 9999-12-31
  // (2958465). Every output is expected to be written as zero, which the sentinel 7 makes visible.
  for (double Bad :
       {std::nan(""), std::numeric_limits<double>::infinity(), 1e300, -693594.5, 2958466.0}) {
    y = m = d = h = 7;
    DecodeDate(Bad, y, m, d);
    DecodeTime(Bad, h, Mi, s, Ms);
    EXPECT_EQ(y + m + d + h + Mi + s + Ms, 0) << Bad;
  }
}

namespace {

// Runs the body under the time zone TZ, then restores the previous one.
class TimeZone {
 public:
  // TZ's old value is copied into FOld because setenv may invalidate the pointer getenv returned.
  explicit TimeZone(const char* Tz) {
    const char* Old = std::getenv("TZ");
    FHad = Old != nullptr;
    if (FHad) FOld = Old;
    setenv("TZ", Tz, 1);
    tzset();
  }
  ~TimeZone() {
    if (FHad)
      setenv("TZ", FOld.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool FHad;
  std::string FOld;
};

}  // namespace

TEST(Dates, TodayFollowsTheClock) {
  {
    TimeZone Utc("UTC0");
    InstallTestClock();  // 2001-01-01 00:00 UTC
    EXPECT_EQ(Now(), EncodeDate(2001, 1, 1));
    // 36 h plus 1500 ms lands on Jan 2 at 12:00:01.500. DOUBLE_EQ allows for rounding in the
    // summed fraction.
    AdvanceTestClock(36 * 3600 * 1000 + 1500);
    EXPECT_DOUBLE_EQ(Now(), EncodeDate(2001, 1, 2) + EncodeTime(12, 0, 1, 500));
    EXPECT_EQ(Date(), EncodeDate(2001, 1, 2));
    UninstallTestClock();
  }
  {
    // Local time: two hours east of UTC, 23:00 UTC is already tomorrow.
    TimeZone East("XXX-2");
    // 23 hours in milliseconds is added to the default wall time, and the +2 h offset moves it to
    // 01:00 on the next local day.
    InstallTestClock(0, kTestClockDefaultWall + 23 * 3600 * 1000);
    EXPECT_EQ(Date(), EncodeDate(2001, 1, 2));
    EXPECT_DOUBLE_EQ(Now(), EncodeDate(2001, 1, 2) + EncodeTime(1, 0, 0, 0));
    UninstallTestClock();
  }
  // The real clock gives a date in this century.
  Word y, m, d;
  DecodeDate(Date(), y, m, d);
  EXPECT_GE(y, 2020);
  // Date carries no time of day, so truncating it changes nothing.
  EXPECT_EQ(Date(), std::trunc(Date()));
}
