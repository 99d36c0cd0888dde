// The whole game built headless for a returning player, with the island's parts registered,
// recording analytics and advert services, and helpers to tap, press and read the island.
#pragma once

#include <string>
#include <vector>

#include "numbers/BigNumber.h"
#include "support/GameHarness.h"
#include "support/ServiceFakes.h"

namespace bz {
class AnimalIsland;
class Node;
}  // namespace bz

namespace bz::test {

// The island's adverts: every video fails, an interstitial is always ready.
using RecordingAds = RecordingServices;

class IslandGameTest : public GameHarness {
protected:
    void SetUp() override;
    void RegisterComponents() override;

    // A returning player who has unlocked animals up to `unlockLv`, with these residents.
    void Returning(int unlockLv, const std::vector<int>& residents = {});
    // Builds the game and waits out the loading window: the island is open.
    void Launch();

    BigNumber Coins() const;
    AnimalIsland& Island() const;

    RecordingAds ads;
};

}  // namespace bz::test
