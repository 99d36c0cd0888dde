// Sprite atlases: a PNG plus a JSON index of named rectangles (with nine-slice borders and
// pivots), and the lookup of atlas names ("CommonAtlas" or "Atlas/CommonAtlas").
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace bz {

struct AtlasSprite final {
    int x = 0, y = 0, w = 0, h = 0;  // pixels, origin top left of the image
    glm::vec4 border{0.0f};          // left, top, right, bottom in pixels
    glm::vec2 pivot{0.5f, 0.5f};     // fraction of the size, y up (the index has it y down)
    bool HasBorder() const { return border.x + border.y + border.z + border.w > 0.0f; }
};

struct AtlasIndex final {
    std::string image;  // file name next to the JSON
    int width = 0, height = 0;
    std::map<std::string, AtlasSprite, std::less<>> sprites;

    const AtlasSprite* Find(std::string_view name) const;
    // Parses the JSON index; nullopt with the reason in `error` when malformed.
    static std::optional<AtlasIndex> Parse(std::string_view json, std::string& error);
};

// "CommonAtlas", "Atlas/CommonAtlas", "Atlas/CommonAtlas.png" -> "Atlas/CommonAtlas".
// Paths into other folders ("Snapshot/level_1") stay as they are, without extension.
std::string NormaliseAtlasPath(std::string_view atlas);

}  // namespace bz
