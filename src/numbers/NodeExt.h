// Colour texts of scene templates ("#FF2400", "FF240080").
#pragma once

#include <string_view>

#include "numbers/Color.h"

namespace bz {

class NodeExt final {
public:
    NodeExt() = delete;

    // Hexadecimal RRGGBB or RRGGBBAA, with or without a leading "#"; six digits are opaque.
    // Anything else throws FormatError.
    static Color ToColor(std::string_view color);
};

}  // namespace bz
