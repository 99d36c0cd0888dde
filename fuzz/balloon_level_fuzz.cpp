// Feeds arbitrary text to the balloon level loader and the invariant check: bad text must end
// in an error text, a level that loads must pass the check and survive a write and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "balloon/BalloonGroupData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bz::LevelLoad level = bz::ParseLevel(text, "fuzz");
    if (!level) {
        if (level.error.empty()) {
            std::abort();
        }
        return 0;
    }
    const bz::BalloonGroupData& d = *level.data;
    if (bz::CheckLevel(d)) {
        std::abort();
    }
    (void)bz::CheckLevelConsistency(d);
    (void)bz::CountEdges(d.Solution);
    for (const bz::SnappingPoint& p : d.PointList) {
        (void)bz::GetNeighbours(d.Solution, p.Id);
    }
    const bz::LevelLoad again = bz::ParseLevel(bz::ToJsonText(d), "again");
    if (!again || !(*again.data == d)) {
        std::abort();
    }
    return 0;
}
