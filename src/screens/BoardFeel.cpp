/*
 * Plays the board's brief visual effects and picks the effect for a run of merges. PopText, Flash
 * and FlyTo create their own nodes, animate them and destroy them in the sequence's last callback,
 * so a returned pointer is good only until the effect ends. Punch, Wobble and SetHighlight act on
 * a node the caller owns and leave it alive.
 */
#include "screens/BoardFeel.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/Ease.h"
#include "engine/Node.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "screens/MergeItems.h"

namespace bz::BoardFeel {

Node* PopText(Node& parent, glm::vec3 worldPosition, std::string text, Color color,
              int fontSize) {
    Node& node = parent.CreateChild("Pop");
    node.SetSizeDelta({360.0f, static_cast<float>(fontSize) * 1.6f});
    node.SetPosition(worldPosition);
    Text& label = node.AddComponent<Text>();
    label.text = std::move(text);
    label.font = "Fonts/Comfortaa-Bold";
    label.fontSize = fontSize;
    label.color = color;
    label.wrap = false;
    label.outline.enabled = true;
    label.outline.color = Color{0.29f, 0.18f, 0.08f, 1.0f};
    label.outline.distance = {3.0f, -3.0f};
    node.SetLocalScale(glm::vec3(0.5f));
    Ref<Node> self(node);
    Sequence s = NewSequence(node);
    // Grows in 0.18 s, then rises and fades together for 0.75 s, 0.93 s in all. The end height is
    // computed from the local position now, so the node must already be placed.
    s.Append(DoScale(node, 1.0f, 0.18f).SetEase(Ease::OutBack))
        .Append(DoLocalMoveY(node, node.LocalPosition().y + 110.0f, 0.75f).SetEase(Ease::OutQuad))
        .Join(DoFade(label, 0.0f, 0.75f).SetEase(Ease::InQuad))
        .AppendCallback([self] {
            // The node may be gone before the callback runs, for instance with its parent, hence
            // the checked Ref.
            if (self.Valid()) {
                self->Destroy();
            }
        });
    return &node;
}

Node* Flash(Node& parent, glm::vec3 worldPosition, glm::vec2 size) {
    Node& node = parent.CreateChild("Flash");
    node.SetSizeDelta(size);
    node.SetPosition(worldPosition);
    Image& image = node.AddComponent<Image>();
    image.sprite = SpriteRef{"CommonAtlas", "fx_glow"};
    image.color = Color{1.0f, 1.0f, 0.9f, 0.95f};
    // Keeps the glow from catching taps meant for what lies beneath it.
    image.raycastTarget = false;
    Ref<Node> self(node);
    Sequence s = NewSequence(node);
    s.Append(DoScale(node, 1.25f, 0.5f).SetEase(Ease::OutQuad))
        .Join(DoFade(image, 0.0f, 0.5f).SetEase(Ease::InQuad))
        .AppendCallback([self] {
            if (self.Valid()) {
                self->Destroy();
            }
        });
    return &node;
}

// onArrive runs once for the whole group, when the first sprite lands, and may be empty. With a
// count of 0 nothing flies and it is not called.
void FlyTo(Node& parent, glm::vec3 from, glm::vec3 to, const SpriteRef& sprite, int count,
           std::function<void()> onArrive) {
    auto arrived = std::make_shared<bool>(false);
    auto arrive = std::make_shared<std::function<void()>>(std::move(onArrive));
    for (int i = 0; i < count; ++i) {
        Node& node = parent.CreateChild("Flying");
        node.SetSizeDelta({86.0f, 86.0f});
        node.SetPosition(from);
        Image& image = node.AddComponent<Image>();
        image.sprite = sprite;
        image.preserveAspect = true;
        image.raycastTarget = false;
        node.SetLocalScale(glm::vec3(0.3f));
        // Spread out around the start first, then home in on the target one by one.
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(count);
        const glm::vec3 spread = from + glm::vec3(std::cos(angle), std::sin(angle), 0.0f) * 130.0f;
        // Sprites land 0.06 s apart: 0.28 + 0.55 = 0.83 s for the first, 0.89 s for the second.
        const float delay = 0.06f * static_cast<float>(i);
        Ref<Node> self(node);
        Sequence s = NewSequence(node);
        s.Append(DoMove(node, spread, 0.28f).SetEase(Ease::OutCubic))
            .Join(DoScale(node, 1.0f, 0.28f).SetEase(Ease::OutBack))
            .AppendInterval(delay)
            .Append(DoMove(node, to, 0.55f).SetEase(Ease::InCubic))
            .Join(DoScale(node, 0.55f, 0.55f).SetEase(Ease::InQuad))
            .AppendCallback([self, arrived, arrive] {
                // The flag is shared by all the sprites; later ones find it set and only remove
                // themselves.
                if (!*arrived) {
                    *arrived = true;
                    if (*arrive) {
                        (*arrive)();
                    }
                }
                if (self.Valid()) {
                    self->Destroy();
                }
            });
    }
}

void Punch(Node& node, float overshoot, float seconds) {
    // The scale at the time of the call is what the node returns to, so call this on a node at
    // rest. With 0.2 s it swells for 0.07 s and settles for 0.13 s.
    const glm::vec3 rest = node.LocalScale();
    Sequence s = NewSequence(node);
    s.Append(DoScale(node, rest * overshoot, seconds * 0.35f).SetEase(Ease::OutQuad))
        .Append(DoScale(node, rest, seconds * 0.65f).SetEase(Ease::OutBack));
}

void Wobble(Node& node) {
    Sequence s = NewSequence(node);
    // Shrinking swings of 0.09 s each, 0.45 s in total; the closing 0 leaves the node upright.
    for (float angle : {9.0f, -9.0f, 6.0f, -6.0f, 0.0f}) {
        s.Append(DoLocalRotate(node, glm::vec3(0.0f, 0.0f, angle), 0.09f).SetEase(Ease::InOutSine));
    }
}

// Sets both tint and scale each time, so a new look replaces the old one without a reset.
void SetHighlight(PetItem& pet, Highlight look) {
    Node& node = pet.GetNode();
    if (pet._Sprite) {
        pet._Sprite->color = look == Highlight::Dimmed ? Color{0.55f, 0.55f, 0.6f, 0.55f}
                                                       : Color{1.0f, 1.0f, 1.0f, 1.0f};
    }
    // A target stands a little larger; the others sit at rest.
    node.SetLocalScale(glm::vec3(look == Highlight::Target ? 1.12f : 1.0f));
}

Effects MergeStreak::Next(double now) {
    // Quick merges give MERGE, then MERGE_RISE_1 to MERGE_RISE_3, and stay there; a gap over
    // kWindowSeconds starts again at MERGE. The cap of 3 is the last index of kSteps, so change
    // them together.
    step_ = now - last_ <= kWindowSeconds ? std::min(step_ + 1, 3) : 0;
    last_ = now;
    static constexpr Effects kSteps[] = {Effects::MERGE, Effects::MERGE_RISE_1,
                                         Effects::MERGE_RISE_2, Effects::MERGE_RISE_3};
    return kSteps[step_];
}

}  // namespace bz::BoardFeel
