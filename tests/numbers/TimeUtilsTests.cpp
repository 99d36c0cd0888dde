/*
 * Checks time helpers that read the installed clock, split epoch seconds into calendar days and
 * format durations. Tests depending on the present install a fake clock for their scope; the rest
 * pass explicit seconds and need none. Day comparisons and calendar dates work in UTC.
 */
#include <gtest/gtest.h>

#include "numbers/Clock.h"
#include "numbers/NumberLocale.h"
#include "numbers/TimeUtils.h"

namespace bz {

// 2023-11-14 22:13:20 UTC.
constexpr int64_t kNowMs = 1'700'000'000'000;

TEST(TimeUtils, NowComesFromTheClock) {
    // The offset is one hour, so local time reads 23 while UTC reads 22, and the extra 999 ms must
    // vanish from whole seconds.
    FakeClock clock(kNowMs + 999, 3600);
    ScopedClock scoped(clock);
    EXPECT_EQ(TimeUtils::GetCurrentUTCSeconds(), 1'700'000'000);
    // Same offset now and in 1970: local minus local epoch is the UTC milliseconds.
    EXPECT_EQ(TimeUtils::GetCurrentUTCMilliSeconds(), kNowMs + 999);
    EXPECT_EQ(TimeUtils::Now().Hour(), 23);
    EXPECT_EQ(TimeUtils::UtcNow().Hour(), 22);
    // The argument is read as local time, so 01:00 on the first day is the epoch itself.
    EXPECT_EQ(TimeUtils::GetUTCMilliSecondsByDateTime(DateTime::FromParts(1970, 1, 1, 1)), 0);
    // Start of 2023-11-15 UTC.
    EXPECT_EQ(TimeUtils::GetTomorrowUTCSeconds(), 1'700'006'400);
}

TEST(TimeUtils, CalendarFromEpochSeconds) {
    // The date is packed as year * 10000 + month * 100 + day, so 2000-02-29 gives 20000229.
    EXPECT_EQ(TimeUtils::GetYMDDate(0), 19700101);
    EXPECT_EQ(TimeUtils::GetYMDDate(1'700'000'000), 20231114);
    EXPECT_EQ(TimeUtils::GetYMDDate(951'782'400), 20000229);  // leap day
    const DateTime t = TimeUtils::FromEpochSeconds(1'700'000'000);
    EXPECT_EQ(t, DateTime::FromParts(2023, 11, 14, 22, 13, 20));
    EXPECT_EQ(t.Minute(), 13);
    EXPECT_EQ(t.Second(), 20);
    // Seconds before the epoch must round down to the previous day, not towards zero.
    EXPECT_EQ(TimeUtils::FromEpochSeconds(-1), DateTime::FromParts(1969, 12, 31, 23, 59, 59));
}

// IsNextDay means any later UTC day, not just the following one: five days on counts, ten seconds
// on the same day does not. The one-argument forms compare with the clock.
TEST(TimeUtils, DayTests) {
    const int64_t day = 19'000 * TimeUtils::Day_Seconds;
    EXPECT_TRUE(TimeUtils::IsSameDay(day, day + 86'399));
    EXPECT_FALSE(TimeUtils::IsSameDay(day - 1, day));
    EXPECT_TRUE(TimeUtils::IsNextDay(day - 1, day));
    EXPECT_FALSE(TimeUtils::IsNextDay(day, day - 1));  // clock set back
    EXPECT_FALSE(TimeUtils::IsNextDay(day, day + 10));
    EXPECT_TRUE(TimeUtils::IsNextDay(day, day + 5 * TimeUtils::Day_Seconds));

    FakeClock clock((day + 100) * 1000);
    ScopedClock scoped(clock);
    EXPECT_TRUE(TimeUtils::IsToday(day));
    EXPECT_FALSE(TimeUtils::IsToday(day - 1));
    EXPECT_TRUE(TimeUtils::IsNextDay(day - 1));
    EXPECT_FALSE(TimeUtils::IsNextDay(day + 1));
}

TEST(TimeUtils, DurationTexts) {
    struct Case {
        double seconds;
        const char* hms;
        const char* hmsUnits;
        const char* ms;
    };
    // Hours do not wrap at 24 and the MS form does not wrap minutes at 60: 90000 s is 25:00:00 or
    // 1500:00. Negative input is clamped to zero only by the HMS form.
    const Case cases[] = {
        {-5, "00:00:00", "00h 00m 00s", "00:-05"},
        {0, "00:00:00", "00h 00m 00s", "00:00"},
        {90, "00:01:30", "00h 01m 30s", "01:30"},
        {3661, "01:01:01", "01h 01m 01s", "61:01"},
        {3725, "01:02:05", "01h 02m 05s", "62:05"},
        {90000, "25:00:00", "25h 00m 00s", "1500:00"},
        {59.9996, "00:01:00", "00h 01m 00s", "01:00"},  // rounds to whole milliseconds first
        {59.999, "00:00:59", "00h 00m 59s", "00:59"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TimeUtils::FormatDurationHMS(c.seconds, false), c.hms) << c.seconds;
        EXPECT_EQ(TimeUtils::FormatDurationHMS(c.seconds, true), c.hmsUnits) << c.seconds;
        EXPECT_EQ(TimeUtils::FormatDurationMS(c.seconds), c.ms) << c.seconds;
    }
}

TEST(TimeUtils, HoursAndMinutesWithTwoDecimals) {
    EXPECT_EQ(TimeUtils::FormatDurationHM(5 * 3600 + 30 * 60), "5.00h 30.00m");
    // Minutes are made whole before formatting, so the 59 spare seconds show as 0.00m.
    EXPECT_EQ(TimeUtils::FormatDurationHM(1234.0 * 3600 + 59), "1,234.00h 0.00m");
    ScopedDecimalSeparator comma(",");
    // A decimal comma also turns the thousands separator into a point.
    EXPECT_EQ(TimeUtils::FormatDurationHM(1234.0 * 3600 + 60), "1.234,00h 1,00m");
}

TEST(TimeUtils, Conversions) {
    EXPECT_EQ(TimeUtils::HourToSeconds(1.5), 5400);
    EXPECT_EQ(TimeUtils::HourToSeconds(0.00042), 1);  // 1.512 truncated
    EXPECT_EQ(TimeUtils::DayToSeconds(2), 172'800);
}

}  // namespace bz
