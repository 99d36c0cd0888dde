// The logical screen every layout, camera and back end is made for: a portrait phone screen.
#pragma once

#include <glm/vec2.hpp>

namespace bz {

inline constexpr glm::ivec2 kLogicalScreenSize{1080, 1920};
inline constexpr glm::vec2 kLogicalScreenSizeF{kLogicalScreenSize};

}  // namespace bz
