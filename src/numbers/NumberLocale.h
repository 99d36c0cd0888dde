// The device's decimal separator, used to print and to parse every decimal number.
#pragma once

#include <string>
#include <string_view>

namespace bz {

// "." until the engine (or a test) injects the device locale's separator.
// Single-threaded like the rest of the numbers code: set it at start-up, not mid-frame.
class NumberLocale final {
public:
    // The separator in use (UTF-8, usually one character).
    static const std::string& DecimalSeparator();
    // Throws ArgumentError for an empty separator or one holding digits, ASCII letters,
    // signs or white space (those would make parsing ambiguous).
    static void SetDecimalSeparator(std::string_view separator);
    static void SetDecimalSeparator(char separator);
    // Back to ".".
    static void ResetDecimalSeparator();
};

// Installs a separator for a scope and restores the previous one; for tests and tools.
class ScopedDecimalSeparator final {
public:
    explicit ScopedDecimalSeparator(std::string_view separator);
    ~ScopedDecimalSeparator();
    ScopedDecimalSeparator(const ScopedDecimalSeparator&) = delete;
    ScopedDecimalSeparator& operator=(const ScopedDecimalSeparator&) = delete;

private:
    std::string previous_;
};

}  // namespace bz
