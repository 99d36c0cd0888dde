// Feeds arbitrary atlas indexes to the parser: an index or an error text, and every sprite
// of an index it takes lies inside the picture with a real rectangle.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/render/Atlas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto index = bz::AtlasIndex::Parse(text, error);
    if (!index) {
        if (error.empty()) {
            __builtin_trap();
        }
        return 0;
    }
    for (const auto& [name, sprite] : index->sprites) {
        if (sprite.w <= 0 || sprite.h <= 0 || sprite.x < 0 || sprite.y < 0 ||
            (index->width > 0 && sprite.x + sprite.w > index->width) ||
            (index->height > 0 && sprite.y + sprite.h > index->height)) {
            __builtin_trap();
        }
    }
    return 0;
}
