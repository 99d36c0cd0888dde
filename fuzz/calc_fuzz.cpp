// The calculator's expression parser: any text evaluates or raises a typed error, within bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "calc/Calculator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        (void)bz::calc::Format(bz::calc::Evaluate(text), true);
    } catch (const bz::NumberError&) {
    } catch (const bz::calc::SyntaxError&) {
    }
    return 0;
}
