/*
 * Sends a batch of items out one by one and carries each to its destination. The controller's Emit
 * picks a landed item or clones the template, initializes and starts it, then schedules the next
 * emission. From there the item moves itself in FixedUpdate, first spreading and then flying, and
 * Finish marks it free for Emit to use again. Initialize has to run before StartAnimation, which
 * relies on the modes and controller it stores.
 */
#include "shell/widgets/CollectingEffect.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "numbers/RandomUtils.h"
#include "shell/sound/AudioPlayer.h"
#include "engine/NodeClone.h"

namespace bz {

// --- CollectingAnimation -----------------------------------------------------------------

void CollectingAnimation::Initialize(Node* destination, Node* parent, glm::vec3 localPosition,
                                     glm::vec3 localScale, PLAY_SOUND_MODE playSoundMode,
                                     EXPANSION_MODE expansionMode,
                                     CollectingEffectController* controller) {
    _collectinEffectController = controller;
    _itemReceiverTransform = destination;
    _itemReceiver = nullptr;
    receiverComponent.Reset();
    // The first component that implements the interface is told of arrivals. Without one the item
    // still flies to the destination, but nobody is notified.
    if (destination) {
        for (const auto& c : destination->Components()) {
            if (auto* receiver = dynamic_cast<IItemReceiver*>(c.get()); receiver) {
                _itemReceiver = receiver;
                receiverComponent = c.get();
                break;
            }
        }
    }
    // The parent is set first because the local position and scale are relative to it. Both are
    // reset for each flight, since a reused item still has the place and reduced scale of its last
    // landing.
    if (parent) {
        GetNode().SetParent(parent, false);
    }
    GetNode().SetLocalPosition(localPosition);
    GetNode().SetLocalScale(localScale);
    _playSoundMode = playSoundMode;
    _expansionMode = expansionMode;
}

void CollectingAnimation::ShowImage(bool shown) {
    if (_Image) {
        _Image->SetEnabled(shown);
    }
}

void CollectingAnimation::StartAnimation() {
    // Marks the item as busy, so Emit does not pick it again before it lands.
    _animationRunning = true;
    ShowImage(true);
    Begin();
}

void CollectingAnimation::Begin() {
    if (_playSoundMode == PLAY_SOUND_MODE::AT_BEGINNING && _collectinEffectController) {
        _collectinEffectController->PlayCollectingSound();
    }
    SharedRandomGenerator& random = SharedRandom();
    // Two numbers are drawn in either mode, though UPWARD uses only the first. Less 0.5 they are
    // centred on zero: a horizontal factor of 3 gives -1.5 to just under 1.5.
    const float a = std::min(random.Value(), 0.999999f);
    const float b = std::min(random.Value(), 0.999999f);
    if (_expansionMode == EXPANSION_MODE::UPWARD) {
        direction = {(a - 0.5f) * _MoveHorizontalFactor, _MoveUpFactor, 0.0f};
    } else {
        direction = {(a - 0.5f) * _MoveHorizontalFactor, (b - 0.5f) * _MoveUpFactor, 0.0f};
    }
    t = 0.0f;
    speed = 1.0f;
    phase = Phase::Expansion;
    // The first step runs at once, as the flight starts.
    StepExpansion(GetWorld().GetTime().fixedDeltaTime);
}

void CollectingAnimation::StepExpansion(float step) {
    // The spread is over: t restarts as the progress of the flight, and the start point and final
    // scale are taken from where the item is now. The first flight step runs in the same tick, so
    // the item does not pause between the phases.
    if (t >= _ExpansionDuration) {
        t = 0.0f;
        startPosition = GetNode().Position();
        endScale = GetNode().LocalScale() / _ScaleDiminutionFactor;
        phase = Phase::Collection;
        StepCollection(step);
        return;
    }
    t += step * _AnimationSpeed;
    // An explosion slows down on both axes, while an upward pop slows only its rise and keeps
    // drifting sideways evenly.
    const float xFactor = _expansionMode == EXPANSION_MODE::EXPLOSION ? speed : 1.0f;
    GetNode().Translate({direction.x * xFactor, direction.y * speed, direction.z}, true);
    // Falls from 1 to exp(-4), about 0.018, by the end of the spread. It is updated after the
    // move, so the first step has full speed. A zero duration never gets to this division, because
    // the check at the top already ends the spread.
    speed = std::exp(-4.0f * t / _ExpansionDuration);
}

void CollectingAnimation::StepCollection(float step) {
    // Tested before moving, so the item rests on the target for one step before it finishes.
    if (t >= 1.0f) {
        Finish();
        return;
    }
    t += step * _AnimationSpeed;
    const float f = std::min(t, 1.0f);
    // Read anew each step, so a moving receiver is followed. If it is gone the item stays at its
    // start point, but still runs to the end and becomes free.
    const glm::vec3 target =
        _itemReceiverTransform.Valid() ? _itemReceiverTransform->Position() : startPosition;
    GetNode().SetPosition(startPosition + (target - startPosition) * f);
    const glm::vec3 scale = GetNode().LocalScale();
    // Blends from the current scale, not the starting one, so shrinking runs ahead of the
    // movement. From 1 towards 0.5, steps at f = 0.25 and 0.5 give 0.875 and then 0.6875; f = 1
    // lands exactly on the final scale.
    GetNode().SetLocalScale(scale + (endScale - scale) * f);
}

void CollectingAnimation::Finish() {
    phase = Phase::Idle;
    if (_playSoundMode == PLAY_SOUND_MODE::AT_THE_END && _collectinEffectController) {
        _collectinEffectController->PlayCollectingSound();
    }
    // The receiver may have been destroyed during the flight, so its component is checked before
    // the raw interface pointer is used.
    if (_itemReceiver && receiverComponent.Valid()) {
        _itemReceiver->OnItemAdded(1);
    }
    // Cleared only after the receiver is told. If the receiver asks for more items from that call,
    // this one still counts as busy and is not restarted just before its image is hidden.
    _animationRunning = false;
    ShowImage(false);
}

void CollectingAnimation::FixedUpdate() {
    const float step = GetWorld().GetTime().fixedDeltaTime;
    if (phase == Phase::Expansion) {
        StepExpansion(step);
    } else if (phase == Phase::Collection) {
        StepCollection(step);
    }
}

void CollectingAnimation::Load(TemplateReader& reader) {
    reader.Read("_MoveUpFactor", _MoveUpFactor);
    reader.Read("_MoveHorizontalFactor", _MoveHorizontalFactor);
    reader.Read("_ScaleDiminutionFactor", _ScaleDiminutionFactor);
    reader.Read("_ExpansionDuration", _ExpansionDuration);
    reader.Read("_AnimationSpeed", _AnimationSpeed);
    reader.Bind("_Image", _Image);
}

// Copies the tuning values only; the image and the state of a flight stay the item's own.
void CollectingAnimation::CopyFrom(const CollectingAnimation& other) {
    _MoveUpFactor = other._MoveUpFactor;
    _MoveHorizontalFactor = other._MoveHorizontalFactor;
    _ScaleDiminutionFactor = other._ScaleDiminutionFactor;
    _ExpansionDuration = other._ExpansionDuration;
    _AnimationSpeed = other._AnimationSpeed;
}

// --- CollectingEffectController ----------------------------------------------------------

void CollectingEffectController::Awake() {
    _instance = this;
    // The sound comes from the first audio player on this same node; without one,
    // PlayCollectingSound does nothing.
    for (const auto& c : GetNode().Components()) {
        if (auto* player = dynamic_cast<IAudioPlayer*>(c.get())) {
            _audioSource = player;
            break;
        }
    }
}

void CollectingEffectController::CollectItem(int quantity) {
    if (quantity <= 0) {
        return;
    }
    if (!_ItemTemplate || !_PopPosition) {
        spdlog::warn("CollectingEffectController: item template or pop position missing");
        return;
    }
    Emit(0, quantity);
}

void CollectingEffectController::CollectItemAtPosition(int quantity, glm::vec3 position) {
    // Moves the pop node itself, so later CollectItem calls, and items still to be emitted from an
    // earlier batch, start here too.
    if (_PopPosition) {
        _PopPosition->SetPosition(position);
    }
    CollectItem(quantity);
}

// Emits one item and schedules the rest: a quantity of 3 at the default rate starts items at about
// 0, 0.2 and 0.4 seconds. The index counts within the batch and is also the list slot tried first.
void CollectingEffectController::Emit(int index, int quantity) {
    if (!_ItemTemplate || !_PopPosition) {
        return;
    }
    CollectingAnimation* item = nullptr;
    auto idle = [this](size_t i) { return _itemList[i].Valid() && !_itemList[i]->IsRunning(); };
    if (index < static_cast<int>(_itemList.size()) && idle(static_cast<size_t>(index))) {
        item = _itemList[static_cast<size_t>(index)].Get();
    } else {
        // Its own slot is still flying (emissions close together): any item that has landed
        // serves, so the list stops growing once it holds what flies at one time.
        for (size_t i = 0; i < _itemList.size() && !item; ++i) {
            if (idle(i)) {
                item = _itemList[i].Get();
            }
        }
    }
    if (!item) {
        Node& copy = CloneNode(*_ItemTemplate, *_PopPosition);
        copy.SetActive(true);
        item = copy.GetComponent<CollectingAnimation>();
        // A template without the component still works; its copy gets one with the default tuning.
        if (!item) {
            item = &copy.AddComponent<CollectingAnimation>();
        }
        if (!item->_Image) {
            item->_Image = copy.GetComponentInChildren<Image>(true);
        }
        _itemList.emplace_back(item);
    }
    // Repeated for reused items too, so each flight takes the controller's current receiver and
    // modes.
    item->Initialize(_ItemReceiver, _PopPosition, glm::vec3(0.0f), glm::vec3(1.0f), _PlaySoundMode,
                     _ExpansionMode, this);
    item->StartAnimation();
    if (index + 1 < quantity) {
        GetWorld().GetScheduler().Delay(*this, _EmissionRate,
                                        [this, index, quantity] { Emit(index + 1, quantity); });
    }
}

void CollectingEffectController::PlayCollectingSound() {
    if (_audioSource) {
        _audioSource->Play();
    }
}

void CollectingEffectController::Load(TemplateReader& reader) {
    reader.ReadEnum("_PlaySoundMode", _PlaySoundMode, {"NONE", "AT_BEGINNING", "AT_THE_END"});
    reader.ReadEnum("_ExpansionMode", _ExpansionMode, {"UPWARD", "EXPLOSION"});
    reader.Read("_EmissionRate", _EmissionRate);
    reader.Bind("_ItemReceiver", _ItemReceiver);
    reader.Bind("_PopPosition", _PopPosition);
    reader.Bind("_ItemTemplate", _ItemTemplate);
}

}  // namespace bz
