// Names and values of an enumeration, from a name table declared next to it.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bz {

// Declare the names of an enumeration once, in declaration order, at namespace bz scope:
//   template <> struct EnumNames<Fruit> {
//       static constexpr std::pair<Fruit, std::string_view> table[] = {
//           {Fruit::Apple, "Apple"}, {Fruit::Pear, "Pear"}};
//   };
// or with the macro: BZ_ENUM_NAMES(Fruit, {Fruit::Apple, "Apple"}, {Fruit::Pear, "Pear"});
template <class E>
struct EnumNames;

#define BZ_ENUM_NAMES(Enum, ...)                                                    \
    template <>                                                                     \
    struct bz::EnumNames<Enum> {                                                    \
        static constexpr std::pair<Enum, std::string_view> table[] = {__VA_ARGS__}; \
    }

template <class E>
class CEnumUtils final {
public:
    CEnumUtils() = delete;

    static std::vector<E> GetValues() {
        std::vector<E> values;
        for (const auto& [value, name] : EnumNames<E>::table) {
            values.push_back(value);
        }
        return values;
    }

    static int GetLength() { return static_cast<int>(std::size(EnumNames<E>::table)); }

    // Letter case ignored. Throws std::invalid_argument for a name that is not defined.
    static E Parse(std::string_view aVal) {
        for (const auto& [value, name] : EnumNames<E>::table) {
            if (EqualsIgnoreCase(name, aVal)) {
                return value;
            }
        }
        throw std::invalid_argument("not a defined name: \"" + std::string(aVal) + "\"");
    }

    // Exact names only.
    static bool TryParse(std::string_view aVal, E& aReturn, E aDefault) {
        aReturn = aDefault;
        for (const auto& [value, name] : EnumNames<E>::table) {
            if (name == aVal) {
                aReturn = value;
                return true;
            }
        }
        return false;
    }

    // Empty text gives aDefault; otherwise TryParse, aDefault when the name is not exact.
    static E Parse(std::string_view aVal, E aDefault) {
        E result = aDefault;
        if (!aVal.empty()) {
            TryParse(aVal, result, aDefault);
        }
        return result;
    }

    // The declared name of a value, or empty when the table has none for it.
    static std::string_view GetName(E value) {
        for (const auto& [v, name] : EnumNames<E>::table) {
            if (v == value) {
                return name;
            }
        }
        return {};
    }

private:
    static bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
            if (lower(a[i]) != lower(b[i])) {
                return false;
            }
        }
        return true;
    }
};

}  // namespace bz
