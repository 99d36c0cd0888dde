// The cloud curtain between two screens: both halves close in, the screens change behind them,
// and they open again.
#pragma once

#include <functional>

#include "engine/Component.h"
#include "engine/Tween.h"

namespace bz {

class Node;

class CloudTransition final : public Component {
public:
    static constexpr float MoveSeconds = 1.0f;
    static constexpr float HoldSeconds = 0.5f;

    // Each half is a UI element whose width is its size.
    Node* _Left = nullptr;
    Node* _Right = nullptr;

    // onInterval at 1.5 s while the clouds cover the screen, onComplete at 2.5 s.
    void Display(std::function<void()> onComplete, std::function<void()> onInterval);
    // The latest display is still running.
    bool IsPlaying() const { return running.IsPlaying(); }

    void Load(TemplateReader& reader) override;

private:
    Sequence running;
};

}  // namespace bz
