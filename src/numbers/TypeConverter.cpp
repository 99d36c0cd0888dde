/*
 * Turns text into integers, floating-point numbers, booleans, lists and BigNumber values, and
 * doubles back into text. The number readers trim white space and check the grammar themselves
 * before from_chars computes the value, so trailing junk is refused instead of ignored.
 * Floating-point text first goes through Normalise, which also supplies the facts needed to read a
 * range error. List readers cut the text at "#" and convert piece by piece, so one bad piece
 * throws and no partial list is returned.
 */
#include "numbers/TypeConverter.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "numbers/NumberLocale.h"

namespace bz {
namespace {

bool IsSpace(char c) {
    // The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage
    // return. The test does not depend on the C locale.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The result is a view into the same characters, so it must not outlive the caller's text. Text of
// white space alone comes back empty.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Callers pass the untrimmed text so the message quotes the input as it came. Being noreturn lets
// GetBoolValue end with this call.
[[noreturn]] void Bad(std::string_view text, const char* what) {
    throw FormatError("\"" + std::string(text) + "\" is not " + what);
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

template <class N>
N ParseInteger(std::string_view value, const char* what) {
    std::string_view text = Trim(value);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // all_of is true for an empty range, so a lone sign needs the separate empty test. Allowing
    // digits only also refuses a second sign, as in "+-5".
    if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit)) {
        Bad(value, what);
    }
    // Read the magnitude as unsigned so the most negative value still fits.
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // A negative number may be one larger in magnitude: for int32_t the limit is 2147483647
    // without a minus sign and 2147483648 with one.
    const uint64_t limit =
        static_cast<uint64_t>(std::numeric_limits<N>::max()) + (negative ? 1 : 0);
    // Both tests are needed: when the digits exceed 64 bits, from_chars leaves magnitude at 0 and
    // only ec shows the failure.
    if (ec == std::errc::result_out_of_range || magnitude > limit) {
        throw OverflowError("\"" + std::string(value) + "\" is too large or too small for " + what);
    }
    if (negative) {
        // Taking 1 off before the cast keeps 2^63 within int64_t, so the lowest value is built as
        // -9223372036854775807 - 1. For "-0" the unsigned subtraction wraps, the cast gives -1,
        // and the result is 0.
        return static_cast<N>(-static_cast<int64_t>(magnitude - 1) - 1);
    }
    return static_cast<N>(magnitude);
}

// Checks the number grammar with the locale separator and rewrites it with "." for from_chars.
// Also gives the decimal order of magnitude, to tell an overflow from an underflow.
struct DecimalText {
    std::string text;
    bool negative = false;
    int64_t order = 0;  // about log10 of the magnitude; meaningful when some digit is not 0
    bool allZero = true;
};

DecimalText Normalise(std::string_view value) {
    const std::string& separator = NumberLocale::DecimalSeparator();
    std::string_view text = Trim(value);
    DecimalText out;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        out.negative = text.front() == '-';
        // A leading plus is dropped because from_chars does not accept one there; it does accept
        // one in the exponent.
        if (out.negative) {
            out.text += '-';
        }
        text.remove_prefix(1);
    }
    int64_t intDigits = 0;     // significant digits before the separator
    int64_t leadingZeros = 0;  // zeros after the separator before the first non-zero digit
    bool fraction = false;
    bool anyDigit = false;
    while (!text.empty()) {
        const char c = text.front();
        if (IsDigit(c)) {
            anyDigit = true;
            if (!fraction) {
                // Leading zeros do not count towards the size: "007" has one significant digit.
                if (c != '0' || intDigits > 0) {
                    ++intDigits;
                }
            } else if (out.allZero && c == '0') {
                ++leadingZeros;
            }
            if (c != '0') {
                out.allZero = false;
            }
            out.text += c;
            text.remove_prefix(1);
        } else if (!fraction && text.starts_with(separator)) {
            fraction = true;
            out.text += '.';
            text.remove_prefix(separator.size());
        } else {
            break;
        }
    }
    // Refuses a lone sign or separator, while digits on just one side of the separator are enough.
    if (!anyDigit) {
        Bad(value, "a number");
    }
    int64_t exponent = 0;
    if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
        text.remove_prefix(1);
        out.text += 'e';
        std::string_view digits = text;
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
            out.text += digits.front();
            digits.remove_prefix(1);
        }
        if (digits.empty() || !IsDigit(digits.front())) {
            Bad(value, "a number");
        }
        while (!digits.empty() && IsDigit(digits.front())) {
            // The cap keeps a very long exponent from overflowing int64_t. The copied text keeps
            // all its digits, so from_chars still sees the real exponent.
            exponent = std::min<int64_t>(exponent * 10 + (digits.front() - '0'), 1'000'000'000);
            out.text += digits.front();
            digits.remove_prefix(1);
        }
        // Only digits has moved forward; text still starts at the exponent's sign.
        if (text.front() == '-') {
            exponent = -exponent;
        }
        text = digits;
    }
    if (!text.empty()) {
        Bad(value, "a number");
    }
    // "1234" has four integer digits, giving order 3. "0.005e2" has two leading zeros, giving -3 +
    // 2 = -1, which fits 0.5.
    out.order = (intDigits > 0 ? intDigits - 1 : -(leadingZeros + 1)) + exponent;
    return out;
}

template <class F>
F ParseFloating(std::string_view value) {
    const DecimalText d = Normalise(value);
    F result{};
    auto [end, ec] = std::from_chars(d.text.data(), d.text.data() + d.text.size(), result);
    if (ec == std::errc::result_out_of_range) {
        // from_chars reports too large and too small with the same code, so the order decides:
        // "1e400" has order 400 and throws, "-1e-400" has order -400 and gives negative zero.
        if (!d.allZero && d.order > 0) {
            throw OverflowError("\"" + std::string(value) + "\" is too large or too small");
        }
        return d.negative ? -F{0} : F{0};  // below the smallest value: zero, as the runtime does
    }
    if (ec != std::errc() || end != d.text.data() + d.text.size()) {
        Bad(value, "a number");
    }
    return result;
}

// Empty pieces are kept: "1##2" gives "1", "" and "2", and empty text gives one empty piece. The
// pieces are views into value.
std::vector<std::string_view> SplitHash(std::string_view value) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t hash = value.find('#', start);
        if (hash == std::string_view::npos) {
            pieces.push_back(value.substr(start));
            return pieces;
        }
        pieces.push_back(value.substr(start, hash - start));
        start = hash + 1;
    }
}

template <class T, class Convert>
std::vector<T> ListOf(std::string_view value, Convert convert) {
    std::vector<T> list;
    // Without this test the single empty piece from SplitHash would reach convert, and the number
    // readers throw on it.
    if (value.empty()) {
        return list;
    }
    for (std::string_view piece : SplitHash(value)) {
        list.push_back(convert(piece));
    }
    return list;
}

}  // namespace

int32_t TypeConverter::GetIntNum(std::string_view value) {
    return ParseInteger<int32_t>(value, "a 32-bit integer");
}

int64_t TypeConverter::GetLongNum(std::string_view value) {
    return ParseInteger<int64_t>(value, "a 64-bit integer");
}

bool TypeConverter::GetBoolValue(std::string_view value) {
    const std::string_view text = Trim(value);
    auto equalsIgnoreCase = [&](std::string_view word) {
        // The size test must come first because std::equal reads as many characters from word as
        // text has. Only text is folded, so word must be lower case.
        return text.size() == word.size() &&
               std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
                   return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
               });
    };
    if (equalsIgnoreCase("true")) {
        return true;
    }
    if (equalsIgnoreCase("false")) {
        return false;
    }
    Bad(value, "True or False");
}

double TypeConverter::GetDoubleNum(std::string_view value) {
    return ParseFloating<double>(value);
}

float TypeConverter::GetFloatNum(std::string_view value) {
    return ParseFloating<float>(value);
}

std::vector<int32_t> TypeConverter::GetIntListNum(std::string_view value) {
    return ListOf<int32_t>(value, GetIntNum);
}

std::vector<double> TypeConverter::GetDoubleListNum(std::string_view value) {
    return ListOf<double>(value, GetDoubleNum);
}

std::vector<int64_t> TypeConverter::GetLongListNum(std::string_view value) {
    return ListOf<int64_t>(value, GetLongNum);
}

std::vector<float> TypeConverter::GetFloatListNum(std::string_view value) {
    return ListOf<float>(value, GetFloatNum);
}

std::vector<bool> TypeConverter::GetBoolListNum(std::string_view value) {
    return ListOf<bool>(value, GetBoolValue);
}

std::vector<std::string> TypeConverter::GetStringListNum(std::string_view value) {
    return ListOf<std::string>(value, [](std::string_view piece) { return std::string(piece); });
}

BigNumber TypeConverter::GetBigNumber(std::string_view value) {
    if (value.empty()) {
        return BigNumber::Zero();
    }
    const std::vector<std::string_view> pieces = SplitHash(value);
    // "1.5#3" becomes mantissa 1.5 and unit 3.
    if (pieces.size() >= 2) {
        return BigNumber(GetDoubleNum(pieces[0]), GetIntNum(pieces[1]));
    }
    return BigNumber::Parse(value);
}

std::vector<BigNumber> TypeConverter::GetBigNumberListNum(std::string_view value) {
    std::vector<BigNumber> list;
    // The split has already used up every "#", so "1.5#3" gives two numbers here, not a mantissa
    // with its unit.
    for (std::string_view piece : SplitHash(value)) {
        list.push_back(GetBigNumber(piece));
    }
    return list;
}

std::string TypeConverter::GetText(std::string_view value) {
    constexpr std::string_view kComma = "<comma>";
    std::string text;
    text.reserve(value.size());
    std::size_t start = 0;
    while (true) {
        const std::size_t at = value.find(kComma, start);
        if (at == std::string_view::npos) {
            text.append(value.substr(start));
            return text;
        }
        text.append(value.substr(start, at - start));
        text += ',';
        // The search resumes after the marker, so inserted commas are not scanned again.
        start = at + kComma.size();
    }
}

std::string TypeConverter::DoubleText(double value) {
    char buffer[64];
    // Writes the shortest text that reads back as the same double, so 1.0 becomes "1"; the buffer
    // has ample room for it.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    const std::size_t dot = text.find('.');
    if (dot != std::string::npos) {
        // Using the locale separator lets GetDoubleNum read a finite value back under the same
        // setting.
        text.replace(dot, 1, NumberLocale::DecimalSeparator());
    }
    return text;
}

}  // namespace bz
