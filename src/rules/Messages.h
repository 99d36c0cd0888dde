// The records the rules and screens publish on the event bus, one per kind of event.
#pragma once

#include <cstdint>

namespace bz::Messages {

// Content-free messages have no fields and are published without an object:
// MessageBus::Instance().Publish<Messages::CurrencyChange>().

// A pit received an animal or a box.
struct AnimalDrop {
    int32_t Index = 0;
};

// A merge finished; Index is the pit holding the merged animal.
struct AnimalMerge {
    int32_t Index = 0;
};

struct AnimalLevelChange {};
struct CurrencyChange {};
struct PlayerExpChange {};
struct PlayerLvChange {};
struct BuffLvChange {};

// Sent when the new-animal window closes.
struct NewAnimal {
    int32_t AnimalId = 0;
};

struct MergeGridUnlockBtnClick {};
struct ShiftGuideStep {};

struct PlanetUITapListenerChange {
    bool IsActive = false;
};

struct PlanetBuildingUpgrade {
    int32_t BuildingId = 0;
    int32_t StageBefore = 0;
    int32_t StageAfter = 0;
};

// IsActive: true when the animal was added, false when it was removed.
struct PlanetResidentChange {
    int32_t BuildingId = 0;
    int32_t AnimalId = 0;
    bool IsActive = false;
};

struct BalloonBarCollisionStatusChange {
    bool IsUnderCollision = false;
    int32_t SnappedIdx = 0;
};

struct BalloonGameReset {
    bool IsSkip = false;
};

}  // namespace bz::Messages
