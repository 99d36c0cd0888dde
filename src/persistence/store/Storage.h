// Storage tags: the type argument that picks where a collection lives.
#pragma once

#include <type_traits>

namespace bz {

struct Storage final {
    struct FILE final {};
    struct PLAYER_PREFS final {};
    // Has no store of its own: lives in the prefs store like PLAYER_PREFS.
    struct SQLLITE final {};
};

template <class TStorage>
inline constexpr bool kStoredInFile = std::is_same_v<TStorage, Storage::FILE>;

}  // namespace bz
