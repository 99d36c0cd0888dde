// Assets by path, cached for the whole run: object templates, materials, atlases and sprites.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Ui.h"
#include "numbers/Singleton.h"

namespace bz {

// An object template known to exist: instantiate it through the engine's template loader.
struct Prefab final {
    std::string path;  // "Prefabs/Windows/LoadingView"
};

// A material asset: a JSON object of named properties ("Materials/<name>.json").
struct Material final {
    std::string path;
    nlohmann::json properties;
};

// One sprite of an atlas (or a raw picture): its reference and its pixel rectangle.
struct Sprite final {
    SpriteRef ref;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The sprites of one atlas in their order in the index; names are unique within an atlas.
class SpriteAtlas final {
public:
    const std::vector<Sprite>& Sprites() const { return sprites; }
    const Sprite* Find(std::string_view name) const;
    size_t Count() const { return sprites.size(); }

private:
    friend class ResourcePool;
    std::vector<Sprite> sprites;
    std::unordered_map<std::string, size_t> byName;
};

// Main thread only. A failed load caches nothing, so a later call tries again.
class ResourcePool final : public Singleton<ResourcePool> {
public:
    static constexpr const char* WindowsDir = "Prefabs/Windows/";
    static constexpr const char* WindowItemsDir = "Prefabs/Windows/WindowItems/";
    static constexpr const char* GameDir = "Prefabs/Game/";
    static constexpr const char* OthersDir = "Prefabs/Others/";
    static constexpr const char* MaterialsDir = "Materials/";
    static constexpr const char* AtlasDir = "Atlas/";
    static constexpr const char* JsonDir = "Json/";

    const Prefab* GetWindowItem(std::string_view name);
    const Prefab* GetWindowItemItem(std::string_view name);
    const Prefab* GetGameItem(std::string_view name);
    const Prefab* GetOthersItem(std::string_view name);
    // The common loader, by full path.
    const Prefab* GetPrefab(const std::string& path);

    const Material* GetMaterial(std::string_view name);
    const SpriteAtlas* GetAtlas(std::string_view name);
    const Sprite* GetSpriteItem(std::string_view atlasName, std::string_view spriteName);
    const Sprite* GetSpriteItem(const std::array<std::string, 2>& atlasAndSprite);
    // A sprite as a table row names it: [atlas, sprite] from the pool (the plain reference
    // when the pool lacks it), [sprite] alone without an atlas, nothing for an empty cell.
    SpriteRef TableSprite(const std::vector<std::string>& atlasAndSprite);
    // The pool's sprite, or the plain reference when the pool lacks it.
    SpriteRef AtlasSprite(std::string_view atlasName, std::string_view spriteName);
    // A picture file read from dirName + spriteName (".png"), never cached.
    std::optional<Sprite> GetRawSpriteItem(std::string_view dirName, std::string_view spriteName);
    // The text of "Json/<name>.json", never cached.
    std::optional<std::string> GetJsonString(std::string_view name);

private:
    friend class Singleton<ResourcePool>;
    ResourcePool() = default;

    std::unordered_map<std::string, std::unique_ptr<Prefab>> prefabs;
    std::unordered_map<std::string, std::unique_ptr<Material>> materials;
    std::unordered_map<std::string, std::unique_ptr<SpriteAtlas>> atlases;
};

}  // namespace bz
