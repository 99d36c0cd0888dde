// Two small components templates use: the animation-speed hook and the hint marker.
#pragma once

#include "engine/Component.h"
#include "engine/Node.h"
#include "engine/fx/Animator.h"

namespace bz {

// Lets animation events change the speed of the animation controller on the same object.
class AnimatorExt final : public Component {
public:
    void SetAnimSpeed(float multiplier) {
        if (Animator* animator = GetNode().GetComponent<Animator>()) {
            animator->SetSpeed(multiplier);
        }
    }
};

// Empty marker for the red dots that point at something new.
class HintDot final : public Component {
public:
};

}  // namespace bz
