#include "persistence/collections/BaseJsonCollection.h"

#include <stdexcept>

#include "numbers/TypeConverter.h"

namespace bz {

ordered_json ParseJsonCollectionText(const std::optional<std::string>& text) {
    std::optional<ordered_json> json = ParseStoredJson(text);
    if (!json) {
        return ordered_json::object();
    }
    if (!json->is_object()) {
        throw std::invalid_argument("stored text is not a JSON object");
    }
    return std::move(*json);
}

}  // namespace bz

namespace bz {
namespace {

// The converter works on the plain json type; stored values are scalars, so the copy is cheap.
nlohmann::json Plain(const ordered_json& value) {
    switch (value.type()) {
        case ordered_json::value_t::boolean:
            return value.get<bool>();
        case ordered_json::value_t::number_integer:
            return value.get<int64_t>();
        case ordered_json::value_t::number_unsigned:
            return value.get<uint64_t>();
        case ordered_json::value_t::number_float:
            return value.get<double>();
        case ordered_json::value_t::string:
            return value.get_ref<const std::string&>();
        default:
            return nlohmann::json(value);
    }
}

}  // namespace

template <>
bool ConvertLooseValue<bool>(const ordered_json& value) {
    return TypeConverter::DOConvert<bool>(Plain(value));
}

template <>
int32_t ConvertLooseValue<int32_t>(const ordered_json& value) {
    return TypeConverter::DOConvert<int32_t>(Plain(value));
}

template <>
int64_t ConvertLooseValue<int64_t>(const ordered_json& value) {
    return TypeConverter::DOConvert<int64_t>(Plain(value));
}

template <>
std::optional<std::string> ConvertLooseValue<std::optional<std::string>>(
    const ordered_json& value) {
    if (!value.is_string() && !value.is_boolean() && !value.is_number()) {
        return std::nullopt;
    }
    return TypeConverter::DOConvert<std::string>(Plain(value));
}

}  // namespace bz
