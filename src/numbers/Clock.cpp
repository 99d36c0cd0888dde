/*
 * Keeps the process-wide clock pointer and implements the system clock behind it. A null pointer
 * means the default clock, built on first use. Installed clocks are not owned, so each must
 * outlive its installation.
 */
#include "numbers/Clock.h"

#include <chrono>
#include <ctime>

#include "numbers/ProcessState.h"

namespace bz {
namespace {

IClock* installed = nullptr;
// The comma expression yields true merely to give the constant a value; its purpose is to register
// the reset during static initialisation.
const bool kForgetsClock = (AddProcessReset(&installed, [] { installed = nullptr; }), true);

SystemClock& DefaultClock() {
    static SystemClock clock;
    return clock;
}

int64_t SystemNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

IClock& GetClock() { return installed ? *installed : DefaultClock(); }

void SetClock(IClock* clock) { installed = clock; }

SystemClock::SystemClock() : startMs_(SystemNowMs()) {}

int64_t SystemClock::UtcMilliseconds() const { return SystemNowMs(); }

int32_t SystemClock::LocalOffsetSeconds(int64_t utcSeconds) const {
    std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
    // The offset belongs to the given instant, so it follows daylight saving time.
    localtime_r(&t, &local);
    return static_cast<int32_t>(local.tm_gmtoff);
}

double SystemClock::GameTime() const { return (SystemNowMs() - startMs_) / 1000.0; }

double SystemClock::MonotonicSeconds() const {
    using namespace std::chrono;
    static const steady_clock::time_point start = steady_clock::now();
    return duration<double>(steady_clock::now() - start).count();
}

// Scopes nest when destroyed in reverse order; a saved null brings the default clock back.
ScopedClock::ScopedClock(IClock& clock) : previous_(installed) { installed = &clock; }

ScopedClock::~ScopedClock() { installed = previous_; }

}  // namespace bz
