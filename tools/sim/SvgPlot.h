// The simulator's picture for designers: time to each animal level and income over play time,
// drawn against the target curve of the balance tables, as one SVG file.
#pragma once

#include <string>
#include <vector>

namespace bz::sim {

struct PlotData {
    struct Unlock {
        int level = 0;
        double playSeconds = 0.0;
    };
    struct Income {
        double playSeconds = 0.0;
        double idlePerSecond = 0.0;
        double allPerSecond = 0.0;  // idle plus the player's taps
    };
    std::vector<Unlock> unlocks;
    std::vector<Income> income;
    std::string title;
};

// Play time at which the target curve reaches animal `level`, in minutes: the chick after a
// minute, then 1.15 min x 1.12^(n - 2) for each next animal.
double TargetMinutes(int level);

// The SVG text of the two charts.
std::string PlotSvg(const PlotData& data);

}  // namespace bz::sim
