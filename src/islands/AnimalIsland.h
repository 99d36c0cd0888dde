// One island of the scene: the stage objects of its building, its walking anchors and the
// residents placed on them.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Tween.h"

namespace bz {

class AnimalActor;
class NavAnchor;
class Node;

class AnimalIsland final : public Component {
public:
    // The building whose residents live here; the centre island is building 1.
    int32_t _IslandId = 1;
    // Parent of the anchors; its children, in order, are the anchors.
    Node* _Animals = nullptr;
    // One per stage of the building; exactly one is shown.
    std::vector<Node*> _LevelObjects;

    // Anchor a freshly assigned resident is placed on.
    static constexpr int NEW_RESIDENT_ANCHOR = 10;
    // Resident seconds of the stage switch: shrink, then grow.
    static constexpr float SHRINK_SECONDS = 0.5f;
    static constexpr float GROW_SECONDS = 1.0f;

    void InitAtLevel(int index);
    void SwitchToLevel(int index);
    // Places every resident of building _IslandId.
    void InitAnimal();
    void PlaceAnimal(int32_t animalId, int index);
    void RecycleAnimal(int32_t animalId);

    // The anchor residents placed at start go to: anchor count - (id mod anchor count), and
    // anchor 0 for ids the rule would put one past the last anchor.
    static int StartAnchorIndex(int32_t animalId, int anchorCount);

    int CurrLvObjIndex() const { return currLvObjIndex; }
    std::vector<NavAnchor*> Anchors() const;
    NavAnchor* Anchor(int index) const;
    // The actor placed for an animal, or null.
    AnimalActor* Actor(int32_t animalId) const;
    const std::map<int32_t, Ref<AnimalActor>>& SceneActors() const { return sceneActors; }
    bool IsSwitching() const { return switching.IsActive(); }

    void Load(TemplateReader& reader) override;

private:
    int currLvObjIndex = 0;
    std::map<int32_t, Ref<AnimalActor>> sceneActors;
    Sequence switching;
};

}  // namespace bz
