/*
 * Fills a world with two separate groups of nodes: a scene of meshes seen by its own camera, and a
 * canvas of UI widgets. Nothing here runs a frame itself; the builders only attach components,
 * start looping tweens and register a button listener and a timer, which work once the world is
 * stepped. The drag source and the drop target talk through one flag, so the drop has to be
 * delivered before the end of the drag. Button and timer share one lambda that restarts the coin
 * burst and plays its sound.
 */
#include "demo/EngineDemo.h"

#include <cmath>
#include <string>

#include "engine/Node.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "engine/audio/Audio.h"
#include "engine/fx/Animator.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/WorldRenderers.h"

namespace bz {
namespace {

constexpr const char* kCommon = "CommonAtlas";
constexpr const char* kAnimals = "AnimalAtlas";

// Channels run from 0 to 255 but alpha is already 0 to 1. Dividing by 255.0f keeps the fraction:
// Rgb(90, 220, 110) gives about 0.35, 0.86, 0.43. Nothing is clamped.
Color Rgb(int r, int g, int b, float a = 1.0f) {
    return Color{r / 255.0f, g / 255.0f, b / 255.0f, a};
}

// A UI node: anchored at the parent's centre, `pos` from it (y up), of `size`.
Node& Ui(Node& parent, const std::string& name, glm::vec2 pos, glm::vec2 size) {
    Node& n = parent.CreateChild(name);
    // Only the size is set; the anchors stay at the RectTransform defaults, which the centre-based
    // positions throughout BuildUi count on.
    RectTransform rect;
    rect.sizeDelta = size;
    n.SetRect(rect);
    n.SetLocalPosition(glm::vec3(pos, 0.0f));
    return n;
}

// Returns the component so that callers can go on to set the fill or the aspect, which only some
// images need.
Image& AddImage(Node& n, const char* atlas, const char* sprite,
                ImageType type = ImageType::Simple) {
    Image& img = n.AddComponent<Image>();
    img.sprite = SpriteRef{atlas, sprite};
    img.type = type;
    return img;
}

Text& AddText(Node& n, std::string content, int size, Color color = Color{1, 1, 1, 1}) {
    Text& t = n.AddComponent<Text>();
    t.text = std::move(content);
    t.fontSize = size;
    t.color = color;
    return t;
}

// Lights a marker while the balloon touches it.
class MarkerGlow final : public Component, public ITriggerHandler {
public:
    void OnTriggerEnter2D(Collider2D&) override { Set(true); }
    void OnTriggerExit2D(Collider2D&) override { Set(false); }

private:
    void Set(bool on) {
        // A node without a mesh still gets the change of scale.
        if (auto* mesh = GetNode().GetComponent<MeshRenderer>()) {
            mesh->color = on ? Rgb(90, 220, 110) : Rgb(235, 235, 240);
        }
        // The scale is absolute, not multiplied onto the current one, so repeated enters cannot
        // make the marker grow past 1.35.
        GetNode().SetLocalScale(glm::vec3(on ? 1.35f : 1.0f));
    }
};

// Drags its node with the pointer and puts it back where it started when dropped elsewhere.
class DemoDraggable final : public Component,
                            public IBeginDragHandler,
                            public IDragHandler,
                            public IEndDragHandler {
public:
    // Where a missed drop returns to, in the parent's space. It is read once in Awake, so the node
    // has to be in place before this component is added, as Ui() sees to for the dog.
    glm::vec3 home{0.0f};
    void Awake() override { home = GetNode().LocalPosition(); }
    void OnBeginDrag(PointerEventData&) override {
        if (auto* img = GetNode().GetComponent<Image>()) {
            img->raycastTarget = false;  // let the drop reach what lies below
        }
        DoScale(GetNode(), 1.2f, 0.15f);
    }
    void OnDrag(PointerEventData& e) override {
        // Moves by the pointer's step instead of jumping to the pointer, so the node keeps the
        // offset at which it was grabbed.
        GetNode().Translate(glm::vec3(e.delta, 0.0f), true);
    }
    void OnEndDrag(PointerEventData&) override {
        if (auto* img = GetNode().GetComponent<Image>()) {
            // Undoes the change made in OnBeginDrag; without it the pointer could not pick the
            // image up a second time.
            img->raycastTarget = true;
        }
        DoScale(GetNode(), 1.0f, 0.15f);
        // The drop target has set the flag by now if it took the node; otherwise the node flies
        // home, overshooting a little with OutBack.
        if (!dropped) {
            DoLocalMove(GetNode(), home, 0.3f).SetEase(Ease::OutBack);
        }
        // Cleared for the next drag: a node taken out of the target and released elsewhere then
        // goes back to home, not to the target.
        dropped = false;
    }
    // Set by DemoDropTarget::OnDrop and consumed by OnEndDrag of the same drag.
    bool dropped = false;
};

// Accepts nodes that carry a DemoDraggable and centres them on itself; a drop of anything else
// leaves both nodes alone.
class DemoDropTarget final : public Component, public IDropHandler {
public:
    // Optional and not owned; when null the drop works without a text change.
    Text* label = nullptr;
    void OnDrop(PointerEventData& e) override {
        if (!e.pointerDrag) {
            return;
        }
        if (auto* d = e.pointerDrag->GetComponent<DemoDraggable>()) {
            d->dropped = true;
            // Uses Position and not LocalPosition, so the dragged node need not share a parent
            // with the target.
            e.pointerDrag->SetPosition(GetNode().Position());
            if (label) {
                label->text = "Dropped!";
            }
            // Two yoyo loops are one swell and one return, 0.24 seconds in all, ending at the
            // starting scale.
            DoScale(GetNode(), 1.08f, 0.12f).SetLoops(2, LoopType::Yoyo);
        }
    }
};

void BuildBalloonScene(World& world) {
    Node& scene = world.CreateNode("BalloonScene");
    scene.AddComponent<RenderLayer>().layer = 1;

    Node& camNode = scene.CreateChild("Camera");
    camNode.SetLocalPosition(glm::vec3(0.0f, 0.0f, -1900.0f));
    Camera& cam = camNode.AddComponent<Camera>();
    // Has to equal the RenderLayer number on the scene root, or the camera would not show these
    // nodes.
    cam.layer = 1;
    cam.fieldOfView = 50.0f;

    // The island: a flat-shaded disc under the balloon.
    Node& island = scene.CreateChild("Island");
    island.SetLocalPosition(glm::vec3(0.0f, -760.0f, 150.0f));
    island.SetLocalEulerAngles(glm::vec3(18.0f, 0.0f, 0.0f));
    MeshRenderer& ground = island.AddComponent<MeshRenderer>();
    ground.shape = MeshShape::Cylinder;
    ground.radius = 420.0f;
    ground.length = 70.0f;
    ground.segments = 28;
    ground.color = Rgb(120, 200, 90);
    Node& box = island.CreateChild("Crate");
    // The height of 85 is half the disc's length (35) plus half the crate's side (50), so the
    // crate stands on the disc. As a child of the island it shares the 18 degree tilt.
    box.SetLocalPosition(glm::vec3(230.0f, 85.0f, -60.0f));
    box.SetLocalEulerAngles(glm::vec3(0.0f, 30.0f, 0.0f));
    MeshRenderer& crate = box.AddComponent<MeshRenderer>();
    crate.shape = MeshShape::Box;
    crate.size = glm::vec3(100.0f);
    crate.color = Rgb(214, 150, 80);

    // A laid balloon figure: a triangle of pieces, one of them doubled.
    const glm::vec2 pts[3] = {{-250.0f, -300.0f}, {250.0f, -300.0f}, {0.0f, 120.0f}};
    const Color colors[3] = {Rgb(255, 99, 132), Rgb(255, 182, 56), Rgb(80, 170, 255)};
    for (int i = 0; i < 3; ++i) {
        // The modulo closes the triangle: piece 2 runs from point 2 back to point 0.
        const glm::vec2 a = pts[i], b = pts[(i + 1) % 3];
        Node& piece = scene.CreateChild("Piece" + std::to_string(i));
        piece.SetLocalPosition(glm::vec3((a + b) * 0.5f, 0.0f));
        const glm::vec2 d = b - a;
        // The capsule lies along its own y axis, hence the 90 degrees taken off. Piece 0 has d =
        // (500, 0), an angle of 0, and so turns by -90 to lie flat.
        piece.SetLocalEulerAngles(
            glm::vec3(0.0f, 0.0f, glm::degrees(std::atan2(d.y, d.x)) - 90.0f));
        MeshRenderer& m = piece.AddComponent<MeshRenderer>();
        m.shape = MeshShape::Capsule;
        m.radius = 34.0f;
        // Kept 40 shorter than the side: piece 0 gets 460 for a side of 500.
        m.length = glm::length(d) - 40.0f;
        m.color = colors[i];
        m.strands = i == 2 ? 2 : 1;
    }
    for (int i = 0; i < 3; ++i) {
        Node& marker = scene.CreateChild("Marker" + std::to_string(i));
        // The camera looks from negative z, so -20 puts the markers in front of the pieces at 0
        // and of the free balloon at -10.
        marker.SetLocalPosition(glm::vec3(pts[i], -20.0f));
        MeshRenderer& m = marker.AddComponent<MeshRenderer>();
        m.shape = MeshShape::Sphere;
        m.radius = 30.0f;
        m.color = Rgb(235, 235, 240);
        // Same radius as the sphere, so the marker lights where the balloon visibly meets it.
        marker.AddComponent<CircleCollider2D>().radius = 30.0f;
        marker.AddComponent<MarkerGlow>();
    }

    // The free balloon turns about the top point and lights the markers it passes.
    Node& pivot = scene.CreateChild("Anchor");
    pivot.SetLocalPosition(glm::vec3(pts[2], -10.0f));
    Node& free = pivot.CreateChild("FreeBalloon");
    // Half of the collider's 500 height, which puts the upper end on the pivot and the lower end
    // 500 away. The two bottom markers are about 489 from the pivot, so the sweep reaches them,
    // while the marker at the pivot is touched throughout.
    free.SetLocalPosition(glm::vec3(0.0f, -250.0f, 0.0f));
    MeshRenderer& fm = free.AddComponent<MeshRenderer>();
    fm.shape = MeshShape::Capsule;
    fm.radius = 30.0f;
    fm.length = 440.0f;
    fm.color = Rgb(190, 110, 255);
    free.AddComponent<CapsuleCollider2D>().size = glm::vec2(60.0f, 500.0f);
    // FastBeyond360 makes it a whole turn; the shortest way to 360 degrees would be no turn at
    // all. Linear easing keeps the speed even where one loop meets the next.
    DoLocalRotate(pivot, glm::vec3(0.0f, 0.0f, 360.0f), 6.0f, RotateMode::FastBeyond360)
        .SetLoops(-1)
        .SetEase(Ease::Linear);

    // A billboard sprite that walks along the island.
    Node& walker = scene.CreateChild("Walker");
    walker.SetLocalPosition(glm::vec3(-40.0f, -650.0f, 40.0f));
    SpriteRenderer& sr = walker.AddComponent<SpriteRenderer>();
    sr.sprite = SpriteRef{kAnimals, "pig"};
    sr.size = glm::vec2(130.0f, 130.0f);
    Animator& anim = walker.AddComponent<Animator>();
    AnimationState walk;
    walk.name = "Walk";
    // The keys hop by 18 and rock between -6 and 6 degrees on the spot, with no sideways travel.
    // The first and last keys are equal, so a repeat shows no jump.
    walk.keys = {{0.0f, {0, 0, 0}, {0, 0, -6}, {1, 1, 1}},
                 {0.25f, {0, 18, 0}, {0, 0, 0}, {1, 1.05f, 1}},
                 {0.5f, {0, 0, 0}, {0, 0, 6}, {1, 1, 1}},
                 {0.75f, {0, 18, 0}, {0, 0, 0}, {1, 1.05f, 1}},
                 {1.0f, {0, 0, 0}, {0, 0, -6}, {1, 1, 1}}};
    anim.AddState(walk);
    // Must match the name of the state added above.
    anim.defaultState = "Walk";
}

void BuildUi(World& world) {
    Node& canvas = CreateCanvas(world, "DemoCanvas", 3);
    canvas.EnsureRect().sizeDelta = world.ScreenSize();

    // Top panel: nine-slice window with a ribbon title and texts.
    Node& panel = Ui(canvas, "Panel", {0.0f, 640.0f}, {960.0f, 520.0f});
    AddImage(panel, kCommon, "window_bg", ImageType::Sliced);
    Node& ribbon = Ui(panel, "Ribbon", {0.0f, 250.0f}, {700.0f, 130.0f});
    AddImage(ribbon, kCommon, "ribbon_title", ImageType::Sliced);
    Node& title = Ui(ribbon, "Title", {0.0f, 12.0f}, {640.0f, 100.0f});
    Text& tt = AddText(title, "Balloon Zoo", 64);
    tt.outline.enabled = true;
    tt.outline.color = Rgb(150, 40, 40);
    tt.outline.distance = glm::vec2(3.0f, 3.0f);

    Node& body = Ui(panel, "Body", {0.0f, 60.0f}, {820.0f, 200.0f});
    Text& bt = AddText(body,
                       "Sprites, nine-slice panels, texts with outline and shadow, tweens, "
                       "drag and drop, particles and a world camera.",
                       40, Rgb(92, 64, 51));
    bt.alignment = TextAlign::MiddleCenter;

    // Animals in a row, bobbing in a tween sequence.
    const char* animals[5] = {"chick", "cat", "panda", "lion", "unicorn"};
    for (int i = 0; i < 5; ++i) {
        // The five slots run from -320 to 320 in steps of 160, centred on the panel. The animal's
        // name serves as both node name and sprite name.
        Node& a = Ui(panel, animals[i], {-320.0f + 160.0f * i, -130.0f}, {140.0f, 140.0f});
        AddImage(a, kAnimals, animals[i]).preserveAspect = true;
        Sequence seq = NewSequence(a);
        // This wait belongs to the sequence, so it comes back in every loop: the chick's cycle
        // takes 1.6 seconds and the unicorn's 2.2, and the row drifts out of step.
        seq.AppendInterval(0.15f * static_cast<float>(i));
        seq.Append(DoLocalMoveY(a, -100.0f, 0.35f).SetEase(Ease::OutQuad));
        // Join runs alongside the tween appended just before it, so each scale has to follow its
        // own move.
        seq.Join(DoScale(a, 1.15f, 0.35f));
        seq.Append(DoLocalMoveY(a, -130.0f, 0.35f).SetEase(Ease::InQuad));
        seq.Join(DoScale(a, 1.0f, 0.35f));
        seq.AppendInterval(0.9f);
        seq.SetLoops(-1);
    }

    // Progress: a sliced bar filling up and a radial timer.
    Node& barBg = Ui(canvas, "BarBg", {-90.0f, 280.0f}, {700.0f, 56.0f});
    AddImage(barBg, kCommon, "progress_bg", ImageType::Sliced);
    Node& bar = Ui(barBg, "Fill", {0.0f, 0.0f}, {684.0f, 42.0f});
    Image& fill = AddImage(bar, kCommon, "progress_fill_green", ImageType::Filled);
    fill.fillMethod = FillMethod::Horizontal;
    // The tween starts from this value, so the bar swings between 0.7 and 1 and never empties.
    fill.fillAmount = 0.7f;
    DoFillAmount(fill, 1.0f, 2.5f).SetLoops(-1, LoopType::Yoyo);
    Node& barLabel = Ui(barBg, "Label", {0.0f, 0.0f}, {300.0f, 56.0f});
    Text& bl = AddText(barLabel, "Level 7", 34);
    bl.shadow.enabled = true;
    bl.shadow.color = Color{0, 0, 0, 0.45f};
    bl.shadow.distance = glm::vec2(2.0f, -3.0f);

    Node& timer = Ui(canvas, "Timer", {380.0f, 280.0f}, {110.0f, 110.0f});
    Image& ring = AddImage(timer, kCommon, "btn_round_yellow", ImageType::Filled);
    ring.fillMethod = FillMethod::Radial360;
    ring.fillAmount = 0.75f;
    DoFillAmount(ring, 0.1f, 3.0f).SetLoops(-1, LoopType::Yoyo);
    Node& timerIcon = Ui(timer, "Icon", {0.0f, 0.0f}, {70.0f, 70.0f});
    AddImage(timerIcon, kCommon, "icon_star").preserveAspect = true;

    // Drag and drop: drag the dog onto the pit.
    Node& pit = Ui(canvas, "Pit", {300.0f, -560.0f}, {220.0f, 220.0f});
    AddImage(pit, "MenuViewAtlas", "grid_grey", ImageType::Sliced);
    Node& pitLabel = Ui(pit, "Label", {0.0f, 145.0f}, {300.0f, 60.0f});
    Text& pl = AddText(pitLabel, "Drop here", 36, Rgb(60, 60, 90));
    pit.AddComponent<DemoDropTarget>().label = &pl;
    Node& dog = Ui(canvas, "Dog", {-300.0f, -560.0f}, {190.0f, 190.0f});
    AddImage(dog, kAnimals, "dog").preserveAspect = true;
    dog.AddComponent<DemoDraggable>();
    Node& hint = Ui(canvas, "Hint", {-300.0f, -415.0f}, {360.0f, 60.0f});
    AddText(hint, "Drag me", 36, Rgb(60, 60, 90));

    // Coin burst, from the button and on a timer so that a screenshot catches it.
    Node& burstNode = Ui(canvas, "CoinBurst", {0.0f, -720.0f}, {10.0f, 10.0f});
    ParticleSystem& burst = burstNode.AddComponent<ParticleSystem>();
    burst.sprites = {SpriteRef{kCommon, "particle_coin"}, SpriteRef{kCommon, "particle_star"}};
    burst.bursts = {{0.0f, 36}};
    burst.duration = 0.1f;
    burst.startLifetime = glm::vec2(1.0f, 1.6f);
    burst.startSpeed = glm::vec2(700.0f, 1300.0f);
    burst.startSize = glm::vec2(50.0f, 80.0f);
    burst.angularVelocity = glm::vec2(-200.0f, 200.0f);
    // With speeds of 700 to 1300, a particle shot straight up climbs for about 0.54 to 1 second.
    // The shortest lifetime is 1 second, so the coins are seen to fall as well.
    burst.gravity = 1300.0f;
    burst.spreadDegrees = 70.0f;
    burst.alphaOverLife = glm::vec2(1.0f, 0.0f);
    burst.sizeOverLife = glm::vec2(1.0f, 0.6f);

    Node& sparkleNode = Ui(canvas, "Sparkles", {0.0f, 640.0f}, {10.0f, 10.0f});
    ParticleSystem& sparkles = sparkleNode.AddComponent<ParticleSystem>();
    sparkles.sprites = {SpriteRef{kCommon, "particle_sparkle"}};
    sparkles.looping = true;
    sparkles.playOnAwake = true;
    // With lifetimes of 0.8 to 1.4 seconds, about 13 sparkles are alive at a time.
    sparkles.rateOverTime = 12.0f;
    sparkles.shapeRadius = 460.0f;
    sparkles.startSpeed = glm::vec2(10.0f, 40.0f);
    sparkles.startSize = glm::vec2(24.0f, 48.0f);
    sparkles.startLifetime = glm::vec2(0.8f, 1.4f);
    sparkles.fadeInFraction = 0.3f;
    // The flags were set after the component was added, so the explicit start does not depend on
    // when Awake ran.
    sparkles.Play();

    // Sounds: a click and the coin rain on the main or a free auxiliary player.
    Node& sound = canvas.CreateChild("Sound");
    AudioSource& mainPlayer = sound.AddComponent<AudioSource>();
    AudioSource& aux1 = sound.AddComponent<AudioSource>();
    AudioSource& aux2 = sound.AddComponent<AudioSource>();
    // Music has its own player, left out of the PlayOnFreePlayer call below, so a sound effect
    // cannot take it over.
    AudioSource& music = sound.AddComponent<AudioSource>();
    music.clip = AudioClip{"Audio/Music/BGM_GAME", true};
    music.loop = true;
    music.volume = 0.5f;
    music.Play();

    Node& button = Ui(canvas, "BtnBurst", {0.0f, -800.0f}, {400.0f, 140.0f});
    AddImage(button, kCommon, "btn_green", ImageType::Sliced);
    Node& btnLabel = Ui(button, "Text", {0.0f, 6.0f}, {380.0f, 110.0f});
    Text& btl = AddText(btnLabel, "Burst!", 56);
    btl.outline.enabled = true;
    btl.outline.color = Rgb(30, 110, 40);
    btl.outline.distance = glm::vec2(2.0f, 2.0f);
    // Tested inside the lambda, which outlives this function: if the particle system is gone, the
    // sound still plays.
    Ref<ParticleSystem> burstRef(&burst);
    AudioSource* aux[2] = {&aux1, &aux2};
    // The array of pointers is copied into the lambda, as the local one ends with this function.
    // The players themselves belong to the canvas's Sound node, which must live as long as the
    // lambda can be called.
    auto play = [burstRef, &mainPlayer, aux]() {
        if (burstRef) {
            burstRef->Restart();
        }
        PlayOnFreePlayer(mainPlayer, aux, AudioClip{"Audio/Effects/COIN_RAIN"}, 1.0f);
    };
    Button& btn = button.AddComponent<Button>();
    btn.AddListener([play, &button]() {
        play();
        DoScale(button, 0.92f, 0.08f).SetLoops(2, LoopType::Yoyo);
    });
    // First burst after 0.25 seconds, then one every 3 seconds, tied to the burst node.
    world.GetScheduler().Repeat(burstNode, 0.25f, 3.0f, play);
}

}  // namespace

void BuildEngineDemo(World& world) {
    BuildBalloonScene(world);
    BuildUi(world);
}

}  // namespace bz
