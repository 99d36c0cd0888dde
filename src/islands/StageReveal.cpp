/*
 * Builds a self-removing overlay out of UI nodes and animates it with tweens. Show stacks a
 * backdrop button, rays, glow, the building picture, two texts and confetti under one root whose
 * CanvasGroup fades them together. A sequence plays the entrance, waits, and then calls the same
 * finish closure that a tap on the backdrop calls. Whichever comes first starts the fade-out, and
 * the root is destroyed when that completes.
 */
#include "islands/StageReveal.h"

#include <memory>

#include "engine/Ease.h"
#include "engine/Node.h"
#include "engine/Tween.h"
#include "engine/fx/ParticleSystem.h"

namespace bz::StageReveal {
namespace {

Node& FullScreen(Node& parent, std::string name) {
    Node& node = parent.CreateChild(std::move(name));
    node.EnsureRect();
    // Anchors on opposite corners with a zero size delta make the rect follow its parent's size.
    node.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    node.SetSizeDelta({0.0f, 0.0f});
    return node;
}

Image& AddImage(Node& node, const char* sprite, glm::vec2 size, Color color) {
    node.SetSizeDelta(size);
    Image& image = node.AddComponent<Image>();
    image.sprite = SpriteRef{"CommonAtlas", sprite};
    image.color = color;
    // The image must not catch taps, or they would not reach the backdrop's button.
    image.raycastTarget = false;
    return image;
}

Text& AddText(Node& node, std::string content, int size, glm::vec2 rect) {
    node.SetSizeDelta(rect);
    Text& text = node.AddComponent<Text>();
    text.text = std::move(content);
    text.font = "Fonts/Comfortaa-Bold";
    text.fontSize = size;
    text.wrap = false;
    text.bestFit = true;
    // Best fit may shrink a long text to half its nominal size, so 96 goes down to 48 at the
    // least.
    text.minSize = size / 2;
    text.outline.enabled = true;
    text.outline.color = Color{0.48f, 0.29f, 0.12f, 1.0f};
    text.outline.distance = {4.0f, -4.0f};
    return text;
}

// Paper strips falling from above the screen in the game's six confetti colours.
void AddConfetti(Node& root) {
    Node& node = root.CreateChild("Confetti");
    node.EnsureRect();
    node.SetLocalPosition({0.0f, 1050.0f, 0.0f});
    ParticleSystem& fx = node.AddComponent<ParticleSystem>();
    fx.duration = 1.2f;
    fx.startLifetime = {2.2f, 3.2f};
    fx.startSpeed = {80.0f, 420.0f};
    fx.startSize = {26.0f, 44.0f};
    fx.startRotation = {0.0f, 360.0f};
    fx.angularVelocity = {-360.0f, 360.0f};
    fx.gravity = 520.0f;
    fx.drag = 0.6f;
    fx.direction = {0.0f, -1.0f, 0.0f};
    fx.spreadDegrees = 120.0f;
    fx.shapeRadius = 560.0f;
    // The bursts total 70 + 50 + 40 = 160 particles, below the cap of 200, and the last one at 0.8
    // seconds falls inside the 1.2 second duration. A later or larger burst has to respect both
    // limits.
    fx.bursts = {{0.0f, 70}, {0.35f, 50}, {0.8f, 40}};
    fx.alphaOverLife = {1.0f, 0.6f};
    fx.maxParticles = 200;
    fx.worldSpace = false;
    for (const char* name : {"particle_confetti_1", "particle_confetti_2", "particle_confetti_3",
                             "particle_confetti_4", "particle_confetti_5",
                             "particle_confetti_6"}) {
        fx.sprites.push_back(SpriteRef{"CommonAtlas", name});
    }
    fx.Play();
}

}  // namespace

// The returned root destroys itself after the fade-out, so a caller that keeps the pointer longer
// needs a checked reference such as Ref. The parent must outlive the call only as far as the node
// tree requires.
Node* Show(Node& parent, const SpriteRef& building, std::string title, std::string subtitle) {
    Node& root = FullScreen(parent, "StageReveal");
    CanvasGroup& group = root.AddComponent<CanvasGroup>();
    // Starts invisible; the first step of the sequence fades it in.
    group.alpha = 0.0f;

    // The backdrop takes every tap: the screen below waits until the reveal ends.
    Node& backdrop = FullScreen(root, "Backdrop");
    Image& dim = backdrop.AddComponent<Image>();
    dim.sprite = SpriteRef{"CommonAtlas", "white"};
    dim.color = Color{0.06f, 0.09f, 0.2f, 0.9f};
    dim.raycastTarget = true;
    Button& close = backdrop.AddComponent<Button>();

    Node& rays = root.CreateChild("Rays");
    rays.SetLocalPosition({0.0f, 120.0f, 0.0f});
    AddImage(rays, "fx_rays", {1500.0f, 1500.0f}, Color{1.0f, 0.93f, 0.55f, 0.55f});
    // One full turn takes 14 seconds and ends at the angle where it began, so linear easing lets
    // the endless loop run without a visible joint.
    DoLocalRotate(rays, glm::vec3(0.0f, 0.0f, -360.0f), 14.0f, RotateMode::LocalAxisAdd)
        .SetLoops(-1)
        .SetEase(Ease::Linear);

    Node& glow = root.CreateChild("Glow");
    glow.SetLocalPosition({0.0f, 120.0f, 0.0f});
    AddImage(glow, "fx_glow", {900.0f, 900.0f}, Color{1.0f, 0.97f, 0.8f, 0.9f});

    Node& house = root.CreateChild("Building");
    house.SetLocalPosition({0.0f, 120.0f, 0.0f});
    house.SetSizeDelta({680.0f, 680.0f});
    Image& picture = house.AddComponent<Image>();
    picture.sprite = building;
    picture.preserveAspect = true;
    picture.raycastTarget = false;
    // The small start scale, like the zero scale of the title below, is the state from which the
    // sequence grows the node.
    house.SetLocalScale(glm::vec3(0.2f));

    Node& name = root.CreateChild("Title");
    name.SetLocalPosition({0.0f, 620.0f, 0.0f});
    AddText(name, std::move(title), 96, {960.0f, 150.0f}).color = Color{1.0f, 0.9f, 0.3f, 1.0f};
    name.SetLocalScale(glm::vec3(0.0f));

    Node& level = root.CreateChild("Subtitle");
    level.SetLocalPosition({0.0f, -370.0f, 0.0f});
    AddText(level, std::move(subtitle), 80, {700.0f, 120.0f});

    AddConfetti(root);

    Ref<Node> self(root);
    // The closure is copied into both the button and the sequence. The shared flag lets the copies
    // see each other, so a tap followed by the timer, or a second tap, starts only one fade. A
    // bool captured by value would be separate in each copy.
    auto end = std::make_shared<bool>(false);
    auto finish = [self, end] {
        if (*end || !self.Valid()) {
            return;
        }
        *end = true;
        // Without a group there is nothing to fade, so the root goes at once.
        CanvasGroup* g = self->GetComponent<CanvasGroup>();
        if (!g) {
            self->Destroy();
            return;
        }
        // The root may already be gone when the fade ends, for example with its parent, hence the
        // second check.
        DoFade(*g, 0.0f, 0.3f).OnComplete([self] {
            if (self.Valid()) {
                self->Destroy();
            }
        });
    };
    close.AddListener(finish);

    // The entrance takes 0.25 seconds of fade plus 0.55 of growth; the title's 0.15 delay and 0.4
    // growth fit in that same 0.55. The 0.8 taken off the interval is this sum, so with kSeconds
    // at 3.2 the wait is 2.4 and finish runs at 3.2. Changing an entrance time means changing the
    // 0.8 too.
    Sequence s = NewSequence(root);
    s.Append(DoFade(group, 1.0f, 0.25f))
        .Append(DoScale(house, 1.0f, 0.55f).SetEase(Ease::OutBack, 1.6f))
        .Join(DoScale(name, 1.0f, 0.4f).SetEase(Ease::OutBack).SetDelay(0.15f))
        .AppendInterval(kSeconds - 0.8f)
        .AppendCallback(finish);
    return &root;
}

}  // namespace bz::StageReveal
