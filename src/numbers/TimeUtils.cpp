/*
 * Converts between timestamps, calendar fields and duration texts using integer milliseconds.
 * Current times come from GetClock(), and local time is the UTC count shifted by the clock's
 * offset, so a DateTime itself does not record which of the two it holds. Calendar getters divide
 * rounding down, which keeps dates before 1970 correct. Duration texts first pass through one
 * splitting step and then fold days into their largest printed unit.
 */
#include "numbers/TimeUtils.h"

#include <chrono>
#include <cmath>
#include <stdexcept>

#include "numbers/Clock.h"
#include "numbers/NumberLocale.h"

namespace bz {
namespace {

using namespace std::chrono;

constexpr int64_t kHourMs = 3'600'000;
constexpr int64_t kMinuteMs = 60'000;

// C++ division truncates towards zero, so the quotient is lowered by one when the signs differ and
// a remainder is left: -1 / 1000 gives 0, here -1.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// For a positive b the result lies in 0 to b - 1. One millisecond before 1970 gives 86399999
// within its day, which reads as 23:59:59.999.
int64_t FloorMod(int64_t a, int64_t b) {
    return a - FloorDiv(a, b) * b;
}

year_month_day DateOf(int64_t epochMs) {
    return year_month_day{sys_days{days{FloorDiv(epochMs, TimeUtils::Day_Milliseconds)}}};
}

// A duration in seconds split the way the game's durations are: rounded to whole milliseconds,
// then whole days and the hour, minute and second components of the rest, all truncated
// towards zero (so a negative duration has negative components).
struct Span {
    int64_t days;
    int64_t hours;
    int64_t minutes;
    int64_t seconds;
};

Span Split(double seconds) {
    // NaN has to be caught first: it compares false with both limits below and would reach the
    // integer cast.
    if (std::isnan(seconds)) {
        throw std::invalid_argument("duration is not a number");
    }
    // Adding half a millisecond away from zero makes the truncating cast round to nearest. 3661.5
    // s becomes 3661500 ms, split into 0 days, 1 hour, 1 minute and 1 second.
    double millis = seconds * 1000.0 + (seconds >= 0 ? 0.5 : -0.5);
    // About 29 000 years either way; beyond that the duration type overflows.
    constexpr double kMaxMillis = 922337203685477.0;
    // The range is checked before the cast, because converting a double that does not fit in
    // int64_t is undefined behaviour.
    if (millis > kMaxMillis || millis < -kMaxMillis) {
        throw std::overflow_error("duration too long");
    }
    int64_t ms = static_cast<int64_t>(millis);
    return Span{ms / TimeUtils::Day_Milliseconds, (ms / kHourMs) % 24, (ms / kMinuteMs) % 60,
                (ms / 1000) % 60};
}

// At least two digits, the sign in front ("05", "-05", "123").
std::string D2(int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (digits.size() < 2) {
        digits.insert(0, 2 - digits.size(), '0');
    }
    return value < 0 ? "-" + digits : digits;
}

// An integer with group separators and two decimals in the device locale ("1,234.00").
std::string N2(int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    // The locale gives only its decimal separator; groups take the other of "," and ".".
    const std::string& decimal = NumberLocale::DecimalSeparator();
    const std::string group = decimal == "," ? "." : ",";
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever a multiple of three digits remains: in "1234" that is at i
        // = 1. The test on i keeps "123" from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            text += group;
        }
        text += digits[i];
    }
    return (value < 0 ? "-" : "") + text + decimal + "00";
}

// The clock takes whole seconds, so milliseconds are rounded down first; the offset returned is in
// milliseconds again.
int64_t LocalOffsetMs(int64_t utcMs) {
    return static_cast<int64_t>(GetClock().LocalOffsetSeconds(FloorDiv(utcMs, 1000))) * 1000;
}

}  // namespace

// The month must be 1 to 12. A day past the month's end carries over, so 30 February 2024 becomes
// 1 March, and the time parts are simply added, so hour 24 is the next midnight.
DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second,
                             int millisecond) {
    const sys_days date{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                        std::chrono::day{static_cast<unsigned>(day)}};
    return DateTime{date.time_since_epoch().count() * TimeUtils::Day_Milliseconds + hour * kHourMs +
                    minute * kMinuteMs + second * 1000LL + millisecond};
}

int DateTime::Year() const {
    return static_cast<int>(DateOf(epochMilliseconds).year());
}
int DateTime::Month() const {
    return static_cast<int>(static_cast<unsigned>(DateOf(epochMilliseconds).month()));
}
int DateTime::Day() const {
    return static_cast<int>(static_cast<unsigned>(DateOf(epochMilliseconds).day()));
}
int DateTime::Hour() const {
    return static_cast<int>(FloorMod(epochMilliseconds, TimeUtils::Day_Milliseconds) / kHourMs);
}
int DateTime::Minute() const {
    return static_cast<int>(FloorMod(epochMilliseconds, kHourMs) / kMinuteMs);
}
int DateTime::Second() const {
    return static_cast<int>(FloorMod(epochMilliseconds, kMinuteMs) / 1000);
}
int DateTime::Millisecond() const {
    return static_cast<int>(FloorMod(epochMilliseconds, 1000));
}

DateTime TimeUtils::UtcNow() {
    return DateTime{GetClock().UtcMilliseconds()};
}

// The clock is read once, so the time and the offset belong to the same instant.
DateTime TimeUtils::Now() {
    const int64_t utcMs = GetClock().UtcMilliseconds();
    return DateTime{utcMs + LocalOffsetMs(utcMs)};
}

int64_t TimeUtils::GetCurrentUTCSeconds() {
    return GetClock().UtcMilliseconds() / 1000;
}

int64_t TimeUtils::GetCurrentUTCMilliSeconds() {
    return GetUTCMilliSecondsByDateTime(Now());
}

// The device offset at the epoch is subtracted, not the offset at the given time. When both are
// equal they cancel out and the result is the true UTC count.
int64_t TimeUtils::GetUTCMilliSecondsByDateTime(const DateTime& time) {
    const int64_t localEpochMs = Epoch.epochMilliseconds + LocalOffsetMs(Epoch.epochMilliseconds);
    return time.epochMilliseconds - localEpochMs;
}

// Whole days since the epoch plus one gives the next UTC midnight; a call exactly at midnight
// returns the one 24 hours later.
int64_t TimeUtils::GetTomorrowUTCSeconds() {
    return (GetClock().UtcMilliseconds() / Day_Milliseconds + 1) * Day_Seconds;
}

DateTime TimeUtils::FromEpochSeconds(int64_t totalSeconds) {
    return DateTime{Epoch.epochMilliseconds + totalSeconds * 1000};
}

// Packs the UTC date into decimal digits, so 5 March 2024 becomes 20240305 and such numbers sort
// by date.
int32_t TimeUtils::GetYMDDate(int64_t totalSeconds) {
    const DateTime date = FromEpochSeconds(totalSeconds);
    return date.Year() * 10000 + date.Month() * 100 + date.Day();
}

// Days change at UTC midnight, not local midnight: 86399 and 86400 fall on different days although
// one second apart. Expects timestamps from 1970 onwards.
bool TimeUtils::IsSameDay(int64_t day1, int64_t day2) {
    return day1 / Day_Seconds == day2 / Day_Seconds;
}

bool TimeUtils::IsToday(int64_t dayToCompare) {
    return IsSameDay(GetCurrentUTCSeconds(), dayToCompare);
}

// True for any later day, not just the following one, so a gap of a week also counts. A clock set
// back gives false.
bool TimeUtils::IsNextDay(int64_t lastTime, int64_t currentTime) {
    return !IsSameDay(lastTime, currentTime) && lastTime < currentTime;
}

bool TimeUtils::IsNextDay(int64_t lastTime) {
    return IsNextDay(lastTime, GetCurrentUTCSeconds());
}

std::string TimeUtils::FormatDurationHMS(double timeSpan, bool withUnit) {
    const Span s = Split(timeSpan < 0 ? 0.0 : timeSpan);
    // Days are folded into hours, so 90000 seconds prints as "25:00:00".
    const int64_t hours = s.days * 24 + s.hours;
    if (withUnit) {
        return D2(hours) + "h " + D2(s.minutes) + "m " + D2(s.seconds) + "s";
    }
    return D2(hours) + ":" + D2(s.minutes) + ":" + D2(s.seconds);
}

// Leftover seconds are dropped, not rounded: 5459 seconds still gives 1 hour and 30 minutes.
std::string TimeUtils::FormatDurationHM(double timeSpan) {
    const Span s = Split(timeSpan);
    return N2(s.days * 24 + s.hours) + "h " + N2(s.minutes) + "m";
}

std::string TimeUtils::FormatDurationMS(double timeSpan) {
    const Span s = Split(timeSpan);
    // 1440 is the minutes in a day, so one full day prints as "1440:00".
    return D2(s.days * 1440 + s.hours * 60 + s.minutes) + ":" + D2(s.seconds);
}

// Fractions of a second are cut off towards zero; 1.5 hours gives 5400.
int64_t TimeUtils::HourToSeconds(double hour) {
    return static_cast<int64_t>(hour * 3600.0);
}

int64_t TimeUtils::DayToSeconds(int64_t day) {
    return day * Day_Seconds;
}

}  // namespace bz
