/*
 * Turns the JSON index of an atlas into a map of checked sprites, and brings atlas names to one
 * form. Parse reads under depth and size limits and checks numbers as it goes; its helpers throw,
 * and Parse turns that into an error text and an empty result. One bad sprite therefore fails the
 * whole index, and a caller never gets half of one.
 */
#include "engine/render/Atlas.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "numbers/JsonLimits.h"

namespace bz {
namespace {

// Sides of any texture we can load; a rect member outside reads as an error, never as a
// float-to-int conversion of a huge number.
constexpr double kMaxSide = 16384.0;

// what: "sprite NAME" or "atlas index", for the message.
int SideMember(const nlohmann::json& owner, const char* key, const std::string& what) {
    // A missing key makes at() throw the library's own exception, which Parse catches beside
    // invalid_argument.
    const nlohmann::json& v = owner.at(key);
    if (!v.is_number()) {
        throw std::invalid_argument(what + ": " + key + " is not a number");
    }
    // Read as a double so that 64.0 is accepted and 64.5 refused; a cast straight to int would
    // hide the fraction.
    const double d = v.get<double>();
    // The range test comes first: only then is the conversion to int defined.
    if (!(d >= 0.0 && d <= kMaxSide) || d != static_cast<double>(static_cast<int>(d))) {
        throw std::invalid_argument(what + ": " + key + " is not a whole number in 0.." +
                                    std::to_string(static_cast<int>(kMaxSide)));
    }
    return static_cast<int>(d);
}

int RectMember(const nlohmann::json& sprite, const char* key, const std::string& name) {
    return SideMember(sprite, key, "sprite " + name);
}

// Unlike sides, these may be negative or fractional, so only the magnitude is limited.
float FiniteMember(const nlohmann::json& v, const std::string& name) {
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > kMaxSide) {
        throw std::invalid_argument("sprite " + name + " has a border or pivot out of range");
    }
    return static_cast<float>(d);
}

}  // namespace

// The map's transparent comparison allows a lookup without building a string. The result points
// into `sprites` and is good only while that entry exists.
const AtlasSprite* AtlasIndex::Find(std::string_view name) const {
    auto it = sprites.find(name);
    return it == sprites.end() ? nullptr : &it->second;
}

std::optional<AtlasIndex> AtlasIndex::Parse(std::string_view json, std::string& error) {
    nlohmann::json doc;
    try {
        doc = ParseJsonLimited(json, kTemplateJsonDepth, kTemplateJsonBytes);
    } catch (const JsonLimitError& e) {
        error = std::string("atlas index: ") + e.what();
        return std::nullopt;
    }
    if (!doc.is_object()) {
        error = "atlas index is not a JSON object";
        return std::nullopt;
    }
    AtlasIndex index;
    try {
        index.image = doc.value("image", std::string());
        // 0 means the index gives no size, and the bounds check on that axis is then skipped.
        index.width = doc.contains("width") ? SideMember(doc, "width", "atlas index") : 0;
        index.height = doc.contains("height") ? SideMember(doc, "height", "atlas index") : 0;
        const auto sprites = doc.find("sprites");
        if (sprites == doc.end() || !sprites->is_object()) {
            error = "atlas index has no sprites object";
            return std::nullopt;
        }
        for (const auto& [name, s] : sprites->items()) {
            AtlasSprite sprite;
            sprite.x = RectMember(s, "x", name);
            sprite.y = RectMember(s, "y", name);
            sprite.w = RectMember(s, "w", name);
            sprite.h = RectMember(s, "h", name);
            if (sprite.w <= 0 || sprite.h <= 0) {
                error = "sprite " + name + " has an empty rectangle";
                return std::nullopt;
            }
            // Sides are at most 16384, so the sums cannot overflow. In an atlas 512 wide, x 500
            // with w 12 just fits and w 13 is refused.
            if ((index.width > 0 && sprite.x + sprite.w > index.width) ||
                (index.height > 0 && sprite.y + sprite.h > index.height)) {
                error = "sprite " + name + " lies outside the atlas image";
                return std::nullopt;
            }
            // A border or pivot of the wrong type or length is ignored and the default stays, but
            // a bad number inside an array of the right length fails the parse.
            if (auto b = s.find("border"); b != s.end() && b->is_array() && b->size() == 4) {
                sprite.border = glm::vec4(FiniteMember((*b)[0], name), FiniteMember((*b)[1], name),
                                          FiniteMember((*b)[2], name), FiniteMember((*b)[3], name));
            }
            // A pivot of [0.5, 0.25] is stored as (0.5, 0.75).
            if (auto p = s.find("pivot"); p != s.end() && p->is_array() && p->size() == 2) {
                // The index measures from the top left; we keep the pivot y up like the rest of
                // the drawing.
                sprite.pivot =
                    glm::vec2(FiniteMember((*p)[0], name), 1.0f - FiniteMember((*p)[1], name));
            }
            index.sprites.emplace(name, sprite);
        }
    } catch (const nlohmann::json::exception& e) {
        error = std::string("atlas index: ") + e.what();
        return std::nullopt;
    } catch (const std::invalid_argument& e) {
        error = std::string("atlas index: ") + e.what();
        return std::nullopt;
    }
    return index;
}

std::string NormaliseAtlasPath(std::string_view atlas) {
    std::string path(atlas);
    for (std::string_view ext : {".png", ".json"}) {
        // Each extension is tried once, in this order: "x.json.png" becomes "x", but "x.png.json"
        // becomes "x.png". A name that is nothing but an extension is kept.
        if (path.size() > ext.size() && path.ends_with(ext)) {
            path.resize(path.size() - ext.size());
        }
    }
    // An empty name stays empty instead of turning into a bare folder.
    if (path.find('/') == std::string::npos && !path.empty()) {
        path = "Atlas/" + path;
    }
    return path;
}

}  // namespace bz
