// The board's item views: a pit (also the recycle bin), a draggable animal, a tappable box
// and a level button of the purchase bar.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Ui.h"
#include "persistence/state/Records.h"
#include "rules/AnimalDataManager.h"
#include "rules/MessageBus.h"

namespace bz {

class Image;
class MergeView;
class Node;
class ParticleSystem;
class Text;
struct PointerEventData;

class PitItem final : public Component {
public:
    Text* _LvTxt = nullptr;
    ParticleSystem* _MergeParticle = nullptr;
    MergePitData CurrPitData;
    bool HasData = false;
    MergeView* mergeView = nullptr;

    bool IsLJT() const;
    void SetPitData(const MergePitData& data);
    void UpdateLvTxt();
    // The pet or box view standing in this pit (child 1), if any.
    Node* ItemNode() const;
    void OnItemDrop(PointerEventData& event);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Load(TemplateReader& reader) override;

private:
    BusSubscription levelSub;
    bool clickBound = false;
};

class PetItem : public Component {
public:
    Image* _Sprite = nullptr;
    bool ChangePos = false;
    bool CanMerge = false;
    bool SoldOut = false;
    Node* oldParent = nullptr;
    Node* container = nullptr;
    MergeView* mergeView = nullptr;

    void SetSprite(const SpriteRef& sprite);
    // Into the pit as its last child, at the pit's centre; it becomes the pet's home.
    void SetParent(Node& parent);
    // Under parent, keeping the given world position.
    void ChangeParent(Node& parent, glm::vec3 worldPosition);
    // Whether the pet takes pointer hits (off while any pet is dragged, so drops reach pits).
    void SetBlocksHits(bool blocks);
    PitItem* OldPit() const;

    void OnBeginDrag(PointerEventData& event);
    void OnDrag(PointerEventData& event);
    void OnEndDrag(PointerEventData& event);

    void Start() override;
    void Load(TemplateReader& reader) override;

private:
    bool dragging = false;
};

class BoxItem final : public PetItem {
public:
    bool IsVideo() const { return isVideo; }
    void SetIsVideo(bool video) { isVideo = video; }
    void OnOpen();

    void Start() override;

private:
    bool isVideo = false;
};

class MergeAnimalBtn final : public Component {
public:
    Image* _Lock = nullptr;
    Image* _Sprite = nullptr;
    Image* _CurrencySprite = nullptr;
    Image* _AdSprite = nullptr;
    Text* _Lv = nullptr;
    Text* _Null = nullptr;
    Text* _Price = nullptr;
    MergeAnimalBtnStatus btnStatus = MergeAnimalBtnStatus::Locked;
    MergeAnimalBtnType btnType = MergeAnimalBtnType::Curr;
    int32_t btnLv = 0;

    void SetStatus(MergeAnimalBtnType type, int32_t b, int32_t unlockLv);

    void Load(TemplateReader& reader) override;
};

}  // namespace bz
