// Small helpers the island windows share: guarded text setting and sprites named by table rows.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/Ui.h"
#include "shell/windows/ResourcePool.h"

namespace bz::IslandViewUtils {

// Template fields may be missing from a window; a missing one is left alone.
inline void SetText(Text* text, std::string value) {
    if (text) {
        text->SetText(std::move(value));
    }
}

// The sprite a table row names (ResourcePool::TableSprite).
inline SpriteRef RowSprite(const std::vector<std::string>& atlasAndName) {
    return ResourcePool::Instance().TableSprite(atlasAndName);
}

}  // namespace bz::IslandViewUtils
