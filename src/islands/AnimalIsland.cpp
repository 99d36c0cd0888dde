/*
 * Shows one stage object of a building and keeps a map from animal id to the actor placed for it.
 * InitAnimal takes the building's residents, StartAnchorIndex picks an anchor for each, and
 * PlaceAnimal instantiates the model, records the actor and starts its idling; RecycleAnimal
 * undoes that. InitAtLevel sets the stage at once, while SwitchToLevel animates the change and
 * hides the animals' parent meanwhile.
 */
#include "islands/AnimalIsland.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <exception>

#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "islands/AnimalActor.h"
#include "islands/NavAnchor.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "shell/windows/ResourcePool.h"

namespace bz {

// Children without a NavAnchor are skipped, so an index counts anchors, not children. The list is
// rebuilt on every call.
std::vector<NavAnchor*> AnimalIsland::Anchors() const {
    std::vector<NavAnchor*> out;
    if (!_Animals) {
        return out;
    }
    for (const auto& child : _Animals->Children()) {
        if (auto* anchor = child->GetComponent<NavAnchor>()) {
            out.push_back(anchor);
        }
    }
    return out;
}

NavAnchor* AnimalIsland::Anchor(int index) const {
    const auto anchors = Anchors();
    if (index < 0 || index >= static_cast<int>(anchors.size())) {
        return nullptr;
    }
    return anchors[static_cast<size_t>(index)];
}

AnimalActor* AnimalIsland::Actor(int32_t animalId) const {
    auto it = sceneActors.find(animalId);
    return it == sceneActors.end() ? nullptr : it->second.Get();
}

// With 12 anchors, id 5 gives 12 - 5 = 7, and id 24 gives 12 - 0 = 12, which wraps to 0. Without
// anchors the result is -1, which Anchor turns into null.
int AnimalIsland::StartAnchorIndex(int32_t animalId, int anchorCount) {
    if (anchorCount <= 0) {
        return -1;
    }
    const int index = anchorCount - static_cast<int>(animalId % anchorCount);
    // A multiple of the anchor count would land one past the last anchor.
    return index >= anchorCount ? 0 : index;
}

void AnimalIsland::InitAtLevel(int index) {
    if (_LevelObjects.empty()) {
        return;
    }
    const int last = static_cast<int>(_LevelObjects.size()) - 1;
    // Out of range indexes are clamped: 9 with four stages shows stage 3.
    currLvObjIndex = std::clamp(index, 0, last);
    for (int i = 0; i <= last; ++i) {
        if (Node* stage = _LevelObjects[static_cast<size_t>(i)]) {
            stage->SetActive(i == currLvObjIndex);
        }
    }
    // A stage that an earlier switch shrank still has scale 0 and would be active but invisible.
    if (Node* shown = _LevelObjects[static_cast<size_t>(currLvObjIndex)]) {
        shown->SetLocalScale(glm::vec3(1.0f));
    }
}

void AnimalIsland::SwitchToLevel(int index) {
    // A switch still running finishes at once, so the new one starts from the stage it shows
    // and no two stage objects stay visible.
    if (switching.IsActive()) {
        switching.Kill(true);
    }
    const int count = static_cast<int>(_LevelObjects.size());
    // Tested after the running switch is finished, since finishing it updates currLvObjIndex.
    // Asking for stage 1 during a switch from 0 to 1 just completes that switch.
    if (index == currLvObjIndex || index < 0 || index >= count) {
        return;
    }
    Node* from = _LevelObjects[static_cast<size_t>(currLvObjIndex)];
    Node* to = _LevelObjects[static_cast<size_t>(index)];
    if (!from || !to) {
        return;
    }
    if (_Animals) {
        _Animals->SetActive(false);
    }
    Ref<Node> fromRef(from);
    Ref<Node> toRef(to);
    switching = NewSequence(GetNode());
    switching.Append(DoScale(*from, 0.0f, SHRINK_SECONDS));
    // The stages swap while the old one is at scale 0, so the change is not seen. Refs are
    // captured because either node may be destroyed before the callback runs.
    switching.AppendCallback([fromRef, toRef] {
        if (fromRef.Valid()) {
            fromRef->SetActive(false);
        }
        if (toRef.Valid()) {
            toRef->SetActive(true);
        }
    });
    switching.Append(DoScale(*to, 1.0f, GROW_SECONDS).SetEase(Ease::InBounce));
    // The current index changes only here, so during the animation CurrLvObjIndex still reports
    // the old stage.
    switching.OnComplete([this, index] {
        currLvObjIndex = index;
        if (_Animals) {
            _Animals->SetActive(true);
        }
    });
}

void AnimalIsland::InitAnimal() {
    BuildingDataManager& buildings = BuildingDataManager::Instance();
    if (!buildings.FindBuilding(_IslandId)) {
        return;
    }
    const BuildingData data = buildings.GetBuildingData(_IslandId);
    const int anchorCount = static_cast<int>(Anchors().size());
    for (int32_t animalId : data.Residents) {
        PlaceAnimal(animalId, StartAnchorIndex(animalId, anchorCount));
    }
}

void AnimalIsland::PlaceAnimal(int32_t animalId, int index) {
    // An id stays taken until RecycleAnimal erases it, so InitAnimal can run again without
    // doubling residents.
    if (sceneActors.contains(animalId)) {
        return;
    }
    NavAnchor* anchor = Anchor(index);
    if (!anchor) {
        spdlog::error("AnimalIsland: no anchor {} for animal {}", index, animalId);
        return;
    }
    const AnimalCSVAutoModel* row = AnimalDataManager::Instance().FindAnimal(animalId);
    if (!row) {
        return;
    }
    const Prefab* prefab = ResourcePool::Instance().GetGameItem(row->model);
    if (!prefab) {
        return;  // the pool has logged the missing template
    }
    InstantiateResult made =
        TemplateLoader::Instance().Instantiate(prefab->path, &anchor->GetNode(), GetWorld());
    if (!made) {
        spdlog::error("AnimalIsland: model {} failed: {}", row->model, made.error);
        return;
    }
    AnimalActor* actor = made.node->GetComponent<AnimalActor>();
    if (!actor) {
        actor = &made.node->AddComponent<AnimalActor>();
    }
    sceneActors[animalId] = Ref<AnimalActor>(actor);
    // SettleAt sets the target anchor and enters it; GoIdle then needs both to work out the idle
    // time and the next walk.
    actor->SettleAt(*anchor);
    actor->GoIdle();
}

void AnimalIsland::RecycleAnimal(int32_t animalId) {
    auto it = sceneActors.find(animalId);
    if (it == sceneActors.end()) {
        return;
    }
    if (AnimalActor* actor = it->second.Get()) {
        // The previous anchor is the one last entered, even in the middle of a walk, so it is the
        // one to leave.
        if (NavAnchor* prev = actor->PrevAnchor()) {
            prev->Leave();
        }
        actor->GetNode().Destroy();
    }
    // Erased even when the actor is already gone, which frees the id for another PlaceAnimal.
    sceneActors.erase(it);
}

void AnimalIsland::Load(TemplateReader& reader) {
    reader.Read("_IslandId", _IslandId);
    reader.Bind("_Animals", _Animals);
    reader.Bind("_LevelObjects", _LevelObjects);
}

}  // namespace bz
