// Unix timestamps, day tests and duration texts, all read through the injected clock.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace bz {

// A calendar date and time as milliseconds since 1970-01-01 00:00:00 on its own wall clock.
// Whether that wall clock is UTC or local is up to the value's producer (as with a plain date).
struct DateTime final {
    int64_t epochMilliseconds = 0;

    static DateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                              int second = 0, int millisecond = 0);

    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int Millisecond() const;

    auto operator<=>(const DateTime&) const = default;
};

class TimeUtils final {
public:
    TimeUtils() = delete;

    static constexpr DateTime Epoch{0};
    static constexpr int64_t Day_Seconds = 86400;
    static constexpr int64_t Day_Milliseconds = 86400000;

    // Now on the UTC wall clock and on the device's local wall clock.
    static DateTime UtcNow();
    static DateTime Now();

    static int64_t GetCurrentUTCSeconds();
    // Local now minus Epoch taken as local time: differs from the UTC milliseconds by the change
    // of the device offset since 1970.
    static int64_t GetCurrentUTCMilliSeconds();
    // time is a local wall-clock time; measured from Epoch taken as local time.
    static int64_t GetUTCMilliSecondsByDateTime(const DateTime& time);
    static int64_t GetTomorrowUTCSeconds();
    static DateTime FromEpochSeconds(int64_t totalSeconds);
    static int32_t GetYMDDate(int64_t totalSeconds);

    static bool IsSameDay(int64_t day1, int64_t day2);
    static bool IsToday(int64_t dayToCompare);
    static bool IsNextDay(int64_t lastTime, int64_t currentTime);
    static bool IsNextDay(int64_t lastTime);

    // Durations in seconds. "01h 01m 01s" with units, "01:01:01" without; negative counts as 0.
    static std::string FormatDurationHMS(double timeSpan, bool withUnit);
    // "5.00h 30.00m": integers printed with two decimals and group separators.
    static std::string FormatDurationHM(double timeSpan);
    // "62:05": all whole minutes, then seconds.
    static std::string FormatDurationMS(double timeSpan);

    static int64_t HourToSeconds(double hour);
    static int64_t DayToSeconds(int64_t day);
};

}  // namespace bz
