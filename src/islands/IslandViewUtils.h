// Small helpers the island windows share: guarded text setting and sprites named by table rows.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/Ui.h"

namespace bz::IslandViewUtils {

// Template fields may be missing from a window; a missing one is left alone.
inline void SetText(Text* text, std::string value) {
    if (text) {
        text->SetText(std::move(value));
    }
}

// A table row names a sprite as [atlas, name], or as [name] alone.
inline SpriteRef RowSprite(const std::vector<std::string>& atlasAndName) {
    if (atlasAndName.size() >= 2) {
        return SpriteRef{atlasAndName[0], atlasAndName[1]};
    }
    return atlasAndName.empty() ? SpriteRef{} : SpriteRef{{}, atlasAndName[0]};
}

}  // namespace bz::IslandViewUtils
