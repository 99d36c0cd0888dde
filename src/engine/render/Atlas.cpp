#include "engine/render/Atlas.h"

#include <nlohmann/json.hpp>

namespace bz {

const AtlasSprite* AtlasIndex::Find(std::string_view name) const {
    auto it = sprites.find(name);
    return it == sprites.end() ? nullptr : &it->second;
}

std::optional<AtlasIndex> AtlasIndex::Parse(std::string_view json, std::string& error) {
    nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "atlas index is not a JSON object";
        return std::nullopt;
    }
    AtlasIndex index;
    try {
        index.image = doc.value("image", std::string());
        index.width = doc.value("width", 0);
        index.height = doc.value("height", 0);
        const auto sprites = doc.find("sprites");
        if (sprites == doc.end() || !sprites->is_object()) {
            error = "atlas index has no sprites object";
            return std::nullopt;
        }
        for (const auto& [name, s] : sprites->items()) {
            AtlasSprite sprite;
            sprite.x = s.at("x").get<int>();
            sprite.y = s.at("y").get<int>();
            sprite.w = s.at("w").get<int>();
            sprite.h = s.at("h").get<int>();
            if (sprite.w <= 0 || sprite.h <= 0 || sprite.x < 0 || sprite.y < 0) {
                error = "sprite " + name + " has an empty or negative rectangle";
                return std::nullopt;
            }
            if (auto b = s.find("border"); b != s.end() && b->is_array() && b->size() == 4) {
                sprite.border = glm::vec4((*b)[0].get<float>(), (*b)[1].get<float>(),
                                          (*b)[2].get<float>(), (*b)[3].get<float>());
            }
            if (auto p = s.find("pivot"); p != s.end() && p->is_array() && p->size() == 2) {
                // The index measures from the top left; we keep the pivot y up like the rest of
                // the drawing.
                sprite.pivot = glm::vec2((*p)[0].get<float>(), 1.0f - (*p)[1].get<float>());
            }
            index.sprites.emplace(name, sprite);
        }
    } catch (const nlohmann::json::exception& e) {
        error = std::string("atlas index: ") + e.what();
        return std::nullopt;
    }
    return index;
}

std::string NormaliseAtlasPath(std::string_view atlas) {
    std::string path(atlas);
    for (std::string_view ext : {".png", ".json"}) {
        if (path.size() > ext.size() && path.ends_with(ext)) {
            path.resize(path.size() - ext.size());
        }
    }
    if (path.find('/') == std::string::npos && !path.empty()) {
        path = "Atlas/" + path;
    }
    return path;
}

}  // namespace bz
