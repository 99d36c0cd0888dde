// Strict readers and writers of the JSON values the stored models are made of.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace bz {

using ordered_json = nlohmann::ordered_json;

// Each throws std::invalid_argument when the value is of the wrong kind or out of range.
int32_t ReadInt32(const ordered_json& value);
float ReadFloat(const ordered_json& value);
bool ReadBool(const ordered_json& value);
std::string ReadString(const ordered_json& value);

// A float written with the fewest digits that read back as the same float (1.1f as 1.1).
ordered_json FloatJson(float value);

// The compact stored text. A text value with bytes that are not UTF-8 (from a device or SDK
// string) gets U+FFFD in their place instead of making every later save of the collection
// throw.
inline std::string DumpCompact(const ordered_json& json) {
    return json.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// The JSON of a stored entry; none when there is no entry or it holds JSON null (both mean
// empty content). Throws on text that is not JSON.
std::optional<ordered_json> ParseStoredJson(const std::optional<std::string>& text);

// Model conversions for the plain model types of the collections; records add their own.
inline void ReadModel(const ordered_json& json, int32_t& out) {
    out = ReadInt32(json);
}
inline void ReadModel(const ordered_json& json, std::string& out) {
    out = ReadString(json);
}
inline ordered_json WriteModel(int32_t value) {
    return value;
}
inline ordered_json WriteModel(const std::string& value) {
    return value;
}

}  // namespace bz
