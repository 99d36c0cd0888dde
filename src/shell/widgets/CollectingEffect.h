// Flying collectables: items pop out of a point, spread, then fly to a receiver.
#pragma once

#include <glm/vec3.hpp>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"

namespace bz {

class Image;
class Node;
class IAudioPlayer;
class CollectingEffectController;

// Applies to each item, not to the batch: five items play the sound five times, either as each
// starts or as each lands.
enum class PLAY_SOUND_MODE : int { NONE = 0, AT_BEGINNING = 1, AT_THE_END = 2 };
enum class EXPANSION_MODE : int { UPWARD = 0, EXPLOSION = 1 };

// Told when a collectable arrives. No component of the game implements it yet.
class IItemReceiver {
public:
    virtual ~IItemReceiver() = default;
    // Called once per landed item with a quantity of 1, so a batch of five makes five calls.
    virtual void OnItemAdded(int quantity) = 0;
};

// One collectable, stepped on the physics steps.
class CollectingAnimation final : public Component {
public:
    // The move factors set distances per physics step, not per second. UPWARD uses this one whole
    // as the first step's rise; EXPLOSION spreads it around zero, so 8 gives -4 to just under 4.
    float _MoveUpFactor = 8.0f;
    float _MoveHorizontalFactor = 3.0f;
    // Divides the scale the item has when its flight begins; 2 halves it. Must not be zero.
    float _ScaleDiminutionFactor = 2.0f;
    // Measured in t, which gains _AnimationSpeed per second, so the defaults spread for about 1 /
    // 2 = 0.5 seconds.
    float _ExpansionDuration = 1.0f;
    // Also paces the flight, whose progress runs from 0 to 1: at 2 it takes about half a second.
    float _AnimationSpeed = 2.0f;
    Image* _Image = nullptr;

    void Initialize(Node* destination, Node* parent, glm::vec3 localPosition, glm::vec3 localScale,
                    PLAY_SOUND_MODE playSoundMode, EXPANSION_MODE expansionMode,
                    CollectingEffectController* controller);
    void StartAnimation();
    bool IsRunning() const { return _animationRunning; }

    void FixedUpdate() override;
    void Load(TemplateReader& reader) override;
    void CopyFrom(const CollectingAnimation& other);

private:
    enum class Phase { Idle, Expansion, Collection, Arrived };
    void Begin();
    void StepExpansion(float step);
    void StepCollection(float step);
    void Finish();
    void ShowImage(bool shown);

    Ref<CollectingEffectController> _collectinEffectController;
    Ref<Node> _itemReceiverTransform;
    IItemReceiver* _itemReceiver = nullptr;
    Ref<Component> receiverComponent;  // the component behind _itemReceiver, for liveness
    PLAY_SOUND_MODE _playSoundMode = PLAY_SOUND_MODE::NONE;
    EXPANSION_MODE _expansionMode = EXPANSION_MODE::UPWARD;
    bool _animationRunning = false;

    Phase phase = Phase::Idle;
    // Counts up to _ExpansionDuration while spreading, then starts again from 0 and counts to 1
    // during the flight.
    float t = 0.0f;
    float speed = 1.0f;
    glm::vec3 direction{0.0f};
    glm::vec3 startPosition{0.0f};
    glm::vec3 endScale{1.0f};
};

class CollectingEffectController final : public Component {
public:
    PLAY_SOUND_MODE _PlaySoundMode = PLAY_SOUND_MODE::NONE;
    EXPANSION_MODE _ExpansionMode = EXPANSION_MODE::UPWARD;
    float _EmissionRate = 0.2f;  // seconds between two items
    // May be null: the items then spread and shrink where they are.
    Node* _ItemReceiver = nullptr;
    // Items start at this node and become its children. Without it or the template nothing is
    // emitted.
    Node* _PopPosition = nullptr;
    Node* _ItemTemplate = nullptr;

    // The controller created last.
    static CollectingEffectController* Last() { return _instance.Get(); }

    void CollectItem(int quantity);
    void CollectItemAtPosition(int quantity, glm::vec3 position);
    void PlayCollectingSound();
    const std::vector<Ref<CollectingAnimation>>& Items() const { return _itemList; }

    void Awake() override;
    void Load(TemplateReader& reader) override;

private:
    void Emit(int index, int quantity);

    // Landed items stay here for reuse, and entries are never removed.
    std::vector<Ref<CollectingAnimation>> _itemList;
    IAudioPlayer* _audioSource = nullptr;
    static inline Ref<CollectingEffectController> _instance;
};

}  // namespace bz
