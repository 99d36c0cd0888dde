// JSON parsing with limits on depth and size, for every text that comes from outside the
// program (stored entries, archives, templates, level files, server answers).
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>

namespace bz {

// A document that is not JSON, nests too deep or is too big. The message says which.
class JsonLimitError final : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Limits that no real document of the game comes near.
inline constexpr int kDefaultJsonDepth = 64;
inline constexpr size_t kDefaultJsonBytes = 16u << 20;
// Window templates, atlas indexes and materials: the deepest shipped window nests 17 levels,
// the biggest is 63 KB.
inline constexpr int kTemplateJsonDepth = 64;
inline constexpr size_t kTemplateJsonBytes = 4u << 20;

// Parses text into a tree, refusing (JsonLimitError) a text longer than maxBytes, nested
// deeper than maxDepth arrays and objects, or not JSON. Time is linear in the text, also for
// objects with very many members (the plain ordered parse is quadratic there). A member name
// given twice keeps its first place and its last value, like the plain parse.
nlohmann::json ParseJsonLimited(std::string_view text, int maxDepth = kDefaultJsonDepth,
                                size_t maxBytes = kDefaultJsonBytes);
nlohmann::ordered_json ParseOrderedJsonLimited(std::string_view text,
                                               int maxDepth = kDefaultJsonDepth,
                                               size_t maxBytes = kDefaultJsonBytes);

}  // namespace bz
