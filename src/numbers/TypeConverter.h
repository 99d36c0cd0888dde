// Cell texts of the balance tables and loosely typed stored values into typed values.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "numbers/BigNumber.h"
#include "numbers/NumberErrors.h"

namespace bz {

// Numbers use the device decimal separator (NumberLocale). Errors: FormatError for text that is
// not of the type, OverflowError for a number outside the type's range.
class TypeConverter final {
public:
    TypeConverter() = delete;

    // Optional white space, optional sign, decimal digits.
    static int32_t GetIntNum(std::string_view value);
    // "True" or "False" in any letter case, white space around allowed.
    static bool GetBoolValue(std::string_view value);
    // Optional white space and sign, digits with at most one locale separator, optional
    // exponent ("1.5", "-2", ".5", "1e3").
    static double GetDoubleNum(std::string_view value);
    static int64_t GetLongNum(std::string_view value);
    static float GetFloatNum(std::string_view value);

    // Empty text: empty list. Otherwise each "#"-separated piece converted as above.
    static std::vector<int32_t> GetIntListNum(std::string_view value);
    static std::vector<double> GetDoubleListNum(std::string_view value);
    static std::vector<int64_t> GetLongListNum(std::string_view value);
    static std::vector<float> GetFloatListNum(std::string_view value);
    static std::vector<bool> GetBoolListNum(std::string_view value);
    // Pieces unchanged ("<comma>" stays).
    static std::vector<std::string> GetStringListNum(std::string_view value);

    // Empty: Zero. "mantissa#unit" (later pieces ignored) is built from parts; one piece is
    // read by BigNumber::Parse ("1.5M").
    static BigNumber GetBigNumber(std::string_view value);
    // Every "#"-separated piece through GetBigNumber; the empty text is one Zero.
    static std::vector<BigNumber> GetBigNumberListNum(std::string_view value);
    // Every "<comma>" replaced by ",".
    static std::string GetText(std::string_view value);

    // A cell text to T: int32_t, bool, double, int64_t, float, std::vector of those or of
    // std::string, BigNumber, std::vector<BigNumber>, or std::string (the text form).
    template <class T>
    static T DOConvert(std::string_view value);
    template <class T>
    static T DOConvert(const char* value) {
        return DOConvert<T>(std::string_view(value));
    }
    template <class T>
    static T DOConvert(const std::string& value) {
        return DOConvert<T>(std::string_view(value));
    }

    // A stored value to T: a value already of kind T as is, text through the cell form, numbers
    // and bools by the usual numeric conversion (doubles to integers round half to even; a
    // number out of T's range is OverflowError); any other pairing (null, arrays, objects, a
    // number into a list or a BigNumber) gives T's default.
    template <class T>
    static T DOConvert(const nlohmann::json& value);

private:
    template <class N>
    static N IntegerFromDouble(double value);
    template <class N>
    static N IntegerFromJson(const nlohmann::json& value);
    static std::string DoubleText(double value);
};

template <class T>
T TypeConverter::DOConvert(std::string_view value) {
    if constexpr (std::is_same_v<T, int32_t>) {
        return GetIntNum(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return GetBoolValue(value);
    } else if constexpr (std::is_same_v<T, double>) {
        return GetDoubleNum(value);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        return GetLongNum(value);
    } else if constexpr (std::is_same_v<T, float>) {
        return GetFloatNum(value);
    } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
        return GetIntListNum(value);
    } else if constexpr (std::is_same_v<T, std::vector<double>>) {
        return GetDoubleListNum(value);
    } else if constexpr (std::is_same_v<T, std::vector<int64_t>>) {
        return GetLongListNum(value);
    } else if constexpr (std::is_same_v<T, std::vector<float>>) {
        return GetFloatListNum(value);
    } else if constexpr (std::is_same_v<T, std::vector<bool>>) {
        return GetBoolListNum(value);
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        return GetStringListNum(value);
    } else if constexpr (std::is_same_v<T, BigNumber>) {
        return GetBigNumber(value);
    } else if constexpr (std::is_same_v<T, std::vector<BigNumber>>) {
        return GetBigNumberListNum(value);
    } else {
        static_assert(std::is_same_v<T, std::string>, "no cell conversion to this type");
        return GetText(value);
    }
}

template <class N>
N TypeConverter::IntegerFromDouble(double value) {
    // Round half to even, then the range check on the rounded value.
    const double rounded = std::nearbyint(value);
    constexpr double kLimit = static_cast<double>(std::numeric_limits<N>::max()) + 1.0;
    if (!(rounded >= -kLimit && rounded < kLimit)) {
        throw OverflowError("Value was either too large or too small for an integer.");
    }
    return static_cast<N>(rounded);
}

template <class N>
N TypeConverter::IntegerFromJson(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<N>::max())) {
            throw OverflowError("Value was either too large or too small for an integer.");
        }
        return static_cast<N>(v);
    }
    const auto v = value.get<int64_t>();
    if (v < std::numeric_limits<N>::min() || v > std::numeric_limits<N>::max()) {
        throw OverflowError("Value was either too large or too small for an integer.");
    }
    return static_cast<N>(v);
}

template <class T>
T TypeConverter::DOConvert(const nlohmann::json& value) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if constexpr (std::is_same_v<T, std::string>) {
            return text;  // already text: no "<comma>" replacement
        } else {
            return DOConvert<T>(std::string_view(text));
        }
    }
    if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) {
        if (value.is_boolean()) {
            return value.get<bool>() ? 1 : 0;
        }
        if (value.is_number_float()) {
            return IntegerFromDouble<T>(value.get<double>());
        }
        if (value.is_number_integer()) {
            return IntegerFromJson<T>(value);
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        if (value.is_boolean()) {
            return value.get<bool>();
        }
        if (value.is_number_float()) {
            return value.get<double>() != 0.0;
        }
        if (value.is_number_unsigned()) {
            return value.get<uint64_t>() != 0;
        }
        if (value.is_number_integer()) {
            return value.get<int64_t>() != 0;
        }
    } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
        if (value.is_boolean()) {
            return value.get<bool>() ? T{1} : T{0};
        }
        if (value.is_number()) {
            return static_cast<T>(value.get<double>());
        }
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (value.is_boolean()) {
            return value.get<bool>() ? "True" : "False";
        }
        if (value.is_number_float()) {
            return DoubleText(value.get<double>());
        }
        if (value.is_number()) {
            return value.dump();
        }
    }
    return T{};
}

}  // namespace bz
