// The player's "reduced motion" wish as the engine sees it: window transitions only fade (and
// quicker), endless pulses and spins stay still, particle effects emit a fraction.
#pragma once

namespace bz {

struct Motion final {
    static bool Reduced();
    static void SetReduced(bool reduced);
    // Share of the particles an effect still emits.
    static constexpr float kParticleShare = 0.3f;
    // Window fades run this much of their time.
    static constexpr float kFadeShare = 0.6f;
};

}  // namespace bz
