// Any text given to the coin parser either parses or raises a NumberError; a printed text read
// back prints the same from then on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "numbers/BigNumber.h"
#include "numbers/NumberLocale.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // The first byte picks the separator, so "," is fuzzed as well as ".".
    bz::ScopedDecimalSeparator separator(size > 0 && (data[0] & 1) ? "," : ".");
    try {
        const bz::BigNumber value = bz::BigNumber::Parse(text);
        const std::string printed = value.ToString();
        (void)value.ToString(40);
        (void)value.Number().ToFloat();
        (void)(value + value);
        (void)(value * value);
        if (value.Digits() >= 0 && value.Digits() <= 56) {
            const std::string once = bz::BigNumber::Parse(printed).ToString();
            if (bz::BigNumber::Parse(once).ToString() != once) {
                std::abort();
            }
        }
    } catch (const bz::NumberError&) {
    }
    return 0;
}
