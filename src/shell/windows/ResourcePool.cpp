/*
 * Turns asset names into pointers to prefabs, materials and atlases by adding a fixed directory
 * and caching what loads under its full path. The cached lookups share one shape: search the map,
 * load on a miss, log and return null on failure, and store only a finished object. Sprite lookups
 * go through GetAtlas and then SpriteAtlas::Find, while raw pictures and JSON text bypass the maps
 * and are read again on every call. The maps hold unique_ptrs and no method removes an entry, so
 * returned pointers stay good when a map grows.
 */
#include "shell/windows/ResourcePool.h"

#include <spdlog/spdlog.h>

#include <array>
#include <cstdint>
#include <fstream>

#include "engine/Assets.h"
#include "engine/Template.h"
#include "numbers/JsonLimits.h"

namespace bz {
namespace {

// No separator is inserted, so dir must bring its own trailing slash: "Atlas/" and "Icons" give
// "Atlas/Icons".
std::string Join(std::string_view dir, std::string_view name) {
    std::string path(dir);
    path += name;
    return path;
}

// Width and height from a PNG's header chunk, without decoding the picture.
bool ReadPngSize(const std::filesystem::path& file, int& width, int& height) {
    std::ifstream in(file, std::ios::binary);
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then the width at offset 16 and the height at 20. A shorter file fails the read.
    std::array<unsigned char, 24> header{};
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) {
        return false;
    }
    static constexpr std::array<unsigned char, 8> kSignature{0x89, 'P',  'N',  'G',
                                                             '\r', '\n', 0x1a, '\n'};
    if (!std::equal(kSignature.begin(), kSignature.end(), header.begin())) {
        return false;
    }
    // PNG stores the high byte first, so bytes 00 00 01 40 give 1 * 256 + 64 = 320. Widening to
    // uint32_t before the shift keeps a large top byte out of signed arithmetic.
    auto be32 = [&header](size_t at) {
        return static_cast<int>((uint32_t{header[at]} << 24) | (uint32_t{header[at + 1]} << 16) |
                                (uint32_t{header[at + 2]} << 8) | uint32_t{header[at + 3]});
    };
    width = be32(16);
    height = be32(20);
    // A value of 0x80000000 or more turns negative in the cast to int, so this test rejects it
    // along with zero. The out parameters are already written by then; use them only after true.
    return width > 0 && height > 0;
}

}  // namespace

// The pointer leads into the sprites vector, which GetAtlas fills completely before it caches the
// atlas.
const Sprite* SpriteAtlas::Find(std::string_view name) const {
    auto it = byName.find(std::string(name));
    return it == byName.end() ? nullptr : &sprites[it->second];
}

const Prefab* ResourcePool::GetWindowItem(std::string_view name) {
    return GetPrefab(Join(WindowsDir, name));
}

const Prefab* ResourcePool::GetWindowItemItem(std::string_view name) {
    return GetPrefab(Join(WindowItemsDir, name));
}

const Prefab* ResourcePool::GetGameItem(std::string_view name) {
    return GetPrefab(Join(GameDir, name));
}

const Prefab* ResourcePool::GetOthersItem(std::string_view name) {
    return GetPrefab(Join(OthersDir, name));
}

// Checks only that the template exists and remembers its path; nothing is instantiated here, so
// the same Prefab can serve many instances.
const Prefab* ResourcePool::GetPrefab(const std::string& path) {
    if (auto it = prefabs.find(path); it != prefabs.end()) {
        return it->second.get();
    }
    if (!TemplateLoader::Instance().Exists(path)) {
        spdlog::error("Prefab {} not exist", path);
        return nullptr;
    }
    auto prefab = std::make_unique<Prefab>();
    prefab->path = path;
    return prefabs.emplace(path, std::move(prefab)).first->second.get();
}

const Material* ResourcePool::GetMaterial(std::string_view name) {
    const std::string path = Join(MaterialsDir, name);
    if (auto it = materials.find(path); it != materials.end()) {
        return it->second.get();
    }
    std::optional<std::string> text = Assets::ReadText(path, ".json");
    nlohmann::json properties;
    if (text) {
        try {
            properties = ParseJsonLimited(*text, kTemplateJsonDepth, kTemplateJsonBytes);
        } catch (const JsonLimitError& e) {
            spdlog::error("Material {}: {}", path, e.what());
        }
    }
    // Missing text, a limit error (properties is then still null) and JSON whose root is not an
    // object all end here.
    if (!text || !properties.is_object()) {
        spdlog::error("Material {} not exist", path);
        return nullptr;
    }
    auto material = std::make_unique<Material>();
    material->path = path;
    material->properties = std::move(properties);
    return materials.emplace(path, std::move(material)).first->second.get();
}

const SpriteAtlas* ResourcePool::GetAtlas(std::string_view name) {
    const std::string path = Join(AtlasDir, name);
    if (auto it = atlases.find(path); it != atlases.end()) {
        return it->second.get();
    }
    auto atlas = std::make_unique<SpriteAtlas>();
    if (std::optional<std::string> text = Assets::ReadText(path, ".json")) {
        // ordered_json keeps the sprites in the order the index lists them.
        nlohmann::ordered_json index;
        try {
            index = ParseOrderedJsonLimited(*text, kTemplateJsonDepth, kTemplateJsonBytes);
        } catch (const JsonLimitError& e) {
            spdlog::error("Atlas {}: {}", path, e.what());
        }
        // After a limit error index is still null, so this gives nullptr and the empty-atlas test
        // below reports the failure.
        const auto* sprites =
            index.is_object() && index.contains("sprites") ? &index["sprites"] : nullptr;
        if (sprites && sprites->is_object()) {
            for (const auto& item : sprites->items()) {
                const std::string& spriteName = item.key();
                const auto& rect = item.value();
                // A malformed entry is skipped, not thrown through the caller.
                auto number = [&rect](const char* key) {
                    // A missing or non-integer value becomes 0: both 12.5 and "12" read as 0. find
                    // needs an object, so the lambda is called only after the is_object test.
                    auto it = rect.find(key);
                    return it != rect.end() && it->is_number_integer() ? it->get<int>() : 0;
                };
                if (!rect.is_object()) {
                    spdlog::warn("Atlas {}: sprite {} is not an object", path, spriteName);
                    continue;
                }
                Sprite sprite;
                sprite.ref = SpriteRef{path, spriteName};
                sprite.x = number("x");
                sprite.y = number("y");
                sprite.width = number("w");
                sprite.height = number("h");
                // Taken before the push_back, the size is the index the new sprite will get: 0 for
                // the first, 1 for the second. With the two lines swapped, names would point one
                // place too far.
                atlas->byName.emplace(spriteName, atlas->sprites.size());
                atlas->sprites.push_back(std::move(sprite));
            }
        }
    }
    if (atlas->sprites.empty()) {
        spdlog::error("Atlas {} not exist or have no sprite", path);
        return nullptr;
    }
    return atlases.emplace(path, std::move(atlas)).first->second.get();
}

const Sprite* ResourcePool::GetSpriteItem(std::string_view atlasName, std::string_view spriteName) {
    const SpriteAtlas* atlas = GetAtlas(atlasName);
    return atlas ? atlas->Find(spriteName) : nullptr;
}

const Sprite* ResourcePool::GetSpriteItem(const std::array<std::string, 2>& atlasAndSprite) {
    return GetSpriteItem(atlasAndSprite[0], atlasAndSprite[1]);
}

SpriteRef ResourcePool::AtlasSprite(std::string_view atlasName, std::string_view spriteName) {
    if (const Sprite* found = GetSpriteItem(atlasName, spriteName)) {
        return found->ref;
    }
    // Built the same way as the ref GetAtlas stores, so the caller gets the same atlas path and
    // sprite name whether or not the lookup succeeded.
    return SpriteRef{std::string(AtlasDir) + std::string(atlasName), std::string(spriteName)};
}

SpriteRef ResourcePool::TableSprite(const std::vector<std::string>& atlasAndSprite) {
    // Cells after the second are ignored.
    if (atlasAndSprite.size() >= 2) {
        return AtlasSprite(atlasAndSprite[0], atlasAndSprite[1]);
    }
    return atlasAndSprite.empty() ? SpriteRef{} : SpriteRef{{}, atlasAndSprite[0]};
}

std::optional<Sprite> ResourcePool::GetRawSpriteItem(std::string_view dirName,
                                                     std::string_view spriteName) {
    const std::string path = Join(dirName, spriteName);
    auto file = Assets::Resolve(path, ".png");
    Sprite sprite;
    // The size is written straight into sprite; x and y stay 0 because the whole picture is the
    // sprite.
    if (!file || !ReadPngSize(*file, sprite.width, sprite.height)) {
        return std::nullopt;
    }
    // No atlas: the renderer loads the picture by its own path.
    sprite.ref = SpriteRef{"", path};
    return sprite;
}

std::optional<std::string> ResourcePool::GetJsonString(std::string_view name) {
    return Assets::ReadText(Join(JsonDir, name), ".json");
}

}  // namespace bz
