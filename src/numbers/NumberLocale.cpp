/*
 * Holds one process-wide separator string that starts as "." and is replaced only once the new
 * text has passed its checks. The scoped class saves the current text, installs another through
 * the same checks, and writes the saved one back when it ends.
 */
#include "numbers/NumberLocale.h"

#include "numbers/NumberErrors.h"

namespace bz {
namespace {

std::string& Separator() {
    static std::string separator = ".";
    return separator;
}

}  // namespace

const std::string& NumberLocale::DecimalSeparator() {
    return Separator();
}

void NumberLocale::SetDecimalSeparator(std::string_view separator) {
    if (separator.empty()) {
        throw ArgumentError("decimal separator must not be empty");
    }
    for (char c : separator) {
        const bool asciiLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        const bool space = c == ' ' || (c >= '\t' && c <= '\r');
        if (asciiLetter || digit || space || c == '+' || c == '-') {
            throw ArgumentError("decimal separator must not hold letters, digits, signs or spaces");
        }
    }
    // The new text is built apart from the stored one, so a view into the current separator stays
    // readable until the swap.
    std::string value;
    for (char c : separator) {
        value.push_back(c);
    }
    Separator().swap(value);
}

void NumberLocale::SetDecimalSeparator(char separator) {
    SetDecimalSeparator(std::string_view(&separator, 1));
}

void NumberLocale::ResetDecimalSeparator() {
    SetDecimalSeparator('.');
}

// If the new separator is rejected, this throws before anything has changed, and the destructor
// does not run.
ScopedDecimalSeparator::ScopedDecimalSeparator(std::string_view separator)
    : previous_(NumberLocale::DecimalSeparator()) {
    NumberLocale::SetDecimalSeparator(separator);
}

ScopedDecimalSeparator::~ScopedDecimalSeparator() {
    Separator() = previous_;
}

}  // namespace bz
