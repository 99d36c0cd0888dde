/*
 * Runs the UI components: it loads their fields from templates, finds what lies under a screen
 * point and turns pointer events into button clicks and a pressed look. Enabled canvases list
 * themselves with the world, and raycasts walk down from each of them. Group values are found the
 * other way, walking up from a node to its canvas. Button uses both: the groups decide whether it
 * reacts, and a raycast each frame decides whether a held button looks pressed.
 */
#include "engine/Ui.h"

#include <algorithm>

#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/World.h"

namespace bz {

// --- Canvas ------------------------------------------------------------------------------

void Canvas::Awake() {
    Node& node = GetNode();
    // Only a root canvas without a rect is sized to the screen; a nested one, or one with its own
    // rect, keeps its layout. The node sits at the rect's middle, so a 1000 by 2000 screen puts it
    // at (500, 1000).
    if (!node.Parent() && !node.HasRect()) {
        const glm::vec2 screen = GetWorld().ScreenSize();
        RectTransform rect;
        rect.sizeDelta = screen;
        node.SetRect(rect);
        node.SetLocalPosition(glm::vec3(screen * 0.5f, 0.0f));
    }
}

void Canvas::OnEnable() {
    GetWorld().canvases_.push_back(this);
}

void Canvas::OnDisable() {
    std::erase(GetWorld().canvases_, this);
}

void Canvas::Load(TemplateReader& reader) {
    reader.Read("sortingOrder", sortingOrder);
    // A second key for the same field, read last, so it wins when a template has both.
    reader.Read("layer", sortingOrder);
}

// --- CanvasGroup -------------------------------------------------------------------------

void CanvasGroup::Load(TemplateReader& reader) {
    reader.Read("alpha", alpha);
    reader.Read("interactable", interactable);
    reader.Read("blocksRaycasts", blocksRaycasts);
    reader.Read("ignoreParentGroups", ignoreParentGroups);
}

namespace {

// Visits the enabled groups from the node upwards until f returns false, a group ignores its
// parents, or a canvas has been passed. The canvas check comes after the node's own groups, so a
// group on the canvas node still counts.
template <class F>
void ForEachGroup(const Node& node, F&& f) {
    for (const Node* n = &node; n; n = n->Parent()) {
        for (const auto& c : n->Components()) {
            auto* g = dynamic_cast<const CanvasGroup*>(c.get());
            if (g && g->Enabled() && !g->IsDestroying()) {
                // f runs first, so a group that ignores its parents still applies itself.
                if (!f(*g) || g->ignoreParentGroups) {
                    return;
                }
            }
        }
        if (n->GetComponent<Canvas>()) {
            return;
        }
    }
}

}  // namespace

float GroupAlpha(const Node& node) {
    float alpha = 1.0f;
    ForEachGroup(node, [&alpha](const CanvasGroup& g) {
        // Two nested groups at 0.5 give 0.25.
        alpha *= g.alpha;
        return true;
    });
    return alpha;
}

bool GroupInteractable(const Node& node) {
    bool result = true;
    ForEachGroup(node, [&result](const CanvasGroup& g) {
        result = g.interactable;
        // Returning the switch itself stops the walk at the first group that is off, which makes
        // the result an AND of the groups visited.
        return result;
    });
    return result;
}

bool GroupBlocksRaycasts(const Node& node) {
    bool result = true;
    ForEachGroup(node, [&result](const CanvasGroup& g) {
        result = g.blocksRaycasts;
        return result;
    });
    return result;
}

// --- SpriteRef, Graphic, Image, Text -----------------------------------------------------

SpriteRef SpriteRef::Parse(std::string_view text) {
    SpriteRef ref;
    // Splits at the last colon, so "a:b:c" gives atlas "a:b" and name "c". Text without a colon is
    // a bare name with an empty atlas.
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        ref.name = std::string(text);
    } else {
        ref.atlas = std::string(text.substr(0, colon));
        ref.name = std::string(text.substr(colon + 1));
    }
    return ref;
}

void Graphic::Load(TemplateReader& reader) {
    reader.Read("color", color);
    reader.Read("raycastTarget", raycastTarget);
    // Read after color, so a separate alpha replaces the one inside the colour.
    if (reader.Has("alpha")) {
        reader.Read("alpha", color.a);
    }
}

void Image::Load(TemplateReader& reader) {
    Graphic::Load(reader);
    reader.Read("sprite", sprite);
    // The names stand in the order of the enum's values; keep the two lists in step.
    reader.ReadEnum("imageType", type, {"Simple", "Sliced", "Tiled", "Filled"});
    reader.ReadEnum("fillMethod", fillMethod,
                    {"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"});
    reader.Read("fillOrigin", fillOrigin);
    reader.Read("fillAmount", fillAmount);
    fillAmount = std::clamp(fillAmount, 0.0f, 1.0f);
    reader.Read("fillClockwise", fillClockwise);
    reader.Read("preserveAspect", preserveAspect);
}

namespace {
void ReadEffect(TemplateReader& reader, std::string_view key, TextEffect& effect) {
    const nlohmann::json* raw = reader.Raw(key);
    if (!raw) {
        return;
    }
    // Naming the effect in a template turns it on; an "enabled" inside it, read after this, can
    // still turn it off.
    effect.enabled = true;
    TemplateReader inner(*raw, reader.GetNode(), reader.TemplateRoot(), reader.Errors());
    inner.Read("enabled", effect.enabled);
    inner.Read("color", effect.color);
    inner.Read("distance", effect.distance);
}
}  // namespace

void Text::Load(TemplateReader& reader) {
    // The constructor turned raycastTarget off, so a text takes hits only if the template or code
    // turns it on.
    Graphic::Load(reader);
    reader.Read("text", text);
    reader.Read("font", font);
    reader.Read("fontSize", fontSize);
    reader.ReadEnum("fontStyle", fontStyle, {"Normal", "Bold", "Italic", "BoldItalic"});
    reader.ReadEnum("alignment", alignment,
                    {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                     "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"});
    reader.Read("wrap", wrap);
    reader.Read("bestFit", bestFit);
    reader.Read("minSize", minSize);
    reader.Read("lineSpacing", lineSpacing);
    reader.Read("richText", richText);
    ReadEffect(reader, "outline", outline);
    ReadEffect(reader, "shadow", shadow);
}

// --- Button and listeners ----------------------------------------------------------------

int InvokeMethodCalls(const std::vector<MethodCall>& calls) {
    int ran = 0;
    // Walks a copy, since a called method may change the button's own list.
    const auto copy = calls;
    for (const auto& call : copy) {
        // Calls without a node are passed over, and only messages that report success are counted.
        if (call.node && call.node->SendMessage(call.method)) {
            ++ran;
        }
    }
    return ran;
}

int Button::AddListener(std::function<void()> listener) {
    listeners_.emplace_back(nextId_, std::move(listener));
    // Ids only go up, so the id of a removed listener cannot hit one added later.
    return nextId_++;
}

void Button::RemoveListener(int id) {
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void Button::RemoveAllListeners() {
    // The calls bound in the template, onClickCalls, stay.
    listeners_.clear();
}

bool Button::IsInteractable() const {
    return interactable && IsActiveAndEnabled() && GroupInteractable(GetNode());
}

void Button::Click() {
    const auto copy = listeners_;  // listeners may rebind the button
    // A listener may destroy the button, so this is checked before each further listener and
    // before the template calls. A listener removed during the click still runs this time, as the
    // copy holds it.
    Ref<Button> self(this);
    for (const auto& [id, listener] : copy) {
        if (!self.Valid()) {
            return;
        }
        if (listener) {
            listener();
        }
    }
    if (self.Valid()) {
        InvokeMethodCalls(onClickCalls);
    }
}

void Button::OnPointerClick(PointerEventData& event) {
    if (event.button == PointerButton::Primary && IsInteractable()) {
        Click();
    }
}

void Button::OnPointerDown(PointerEventData& event) {
    // While one finger holds the button, a second one cannot take over the press.
    if (event.button != PointerButton::Primary || holdPointer_ >= 0 || !IsInteractable()) {
        return;
    }
    holdPointer_ = event.pointerId;
    ShowPressed(true);
}

void Button::OnPointerUp(PointerEventData& event) {
    // Lifting another finger leaves the press alone. The click itself arrives separately, through
    // OnPointerClick.
    if (event.pointerId == holdPointer_) {
        EndPress();
    }
}

void Button::Update() {
    if (holdPointer_ < 0) {
        return;
    }
    // The input has no enter or exit events: follow the held finger here, so the look goes
    // when it slides off and comes back when it returns, as long as it still holds this button.
    const PointerEventData* pointer = GetWorld().GetInput().Pointer(holdPointer_);
    // Here the hold ends for good, so sliding back does not restore the look; a finger that has
    // merely slid off keeps its hold and only loses the look below.
    if (!pointer || pointer->pointerPress != &GetNode() || !IsInteractable()) {
        EndPress();
        return;
    }
    // Only the topmost hit counts, so something that opens over the button also takes the look
    // away.
    const RaycastHit hit = RaycastUi(GetWorld(), pointer->position);
    ShowPressed(hit.node && hit.node->IsChildOf(GetNode()));
}

void Button::OnDisable() {
    // Puts sprite and scale back, or the button would still look pressed when enabled again.
    EndPress();
}

void Button::EndPress() {
    holdPointer_ = -1;
    ShowPressed(false);
}

void Button::ShowPressed(bool pressed) {
    // Update calls this every frame of a hold. Without this check the pressed look would be saved
    // as the original, and a scale of 0.9 would shrink to 0.81 on the second frame.
    if (pressed == looksPressed_) {
        return;
    }
    looksPressed_ = pressed;
    Node& node = GetNode();
    if (pressed) {
        Image* image = pressedSprite.Empty() ? nullptr : node.GetComponent<Image>();
        if (image) {
            pressedImage_ = image;
            savedSprite_ = image->sprite;
            // Kept as its own copy because pressedSprite may be changed during the press, and the
            // release must compare with what was really put on.
            appliedSprite_ = pressedSprite;
            image->sprite = pressedSprite;
            spriteSwapped_ = true;
        }
        if (pressedScale != 1.0f) {
            savedScale_ = node.LocalScale();
            appliedScale_ = savedScale_ * pressedScale;
            node.SetLocalScale(appliedScale_);
            scaleApplied_ = true;
        }
        return;
    }
    // Put back only what is still ours: a sprite or scale set meanwhile by game code or a
    // tween wins.
    if (spriteSwapped_) {
        Image* image = pressedImage_.Get();
        // The image may have gone since the press, which leaves nothing to restore.
        if (image && image->sprite == appliedSprite_) {
            image->sprite = savedSprite_;
        }
        pressedImage_.Reset();
        spriteSwapped_ = false;
    }
    if (scaleApplied_) {
        // An exact comparison: any other scale written during the press, however close, is kept.
        if (node.LocalScale() == appliedScale_) {
            node.SetLocalScale(savedScale_);
        }
        scaleApplied_ = false;
    }
}

void Button::Load(TemplateReader& reader) {
    reader.Read("interactable", interactable);
    reader.Read("onClick", onClickCalls);
    reader.Read("pressedSprite", pressedSprite);
    // Read into a local first, so a value out of range is reported and the old scale stays.
    float scale = pressedScale;
    reader.Read("pressedScale", scale);
    if (scale > 0.0f && scale <= 4.0f) {
        pressedScale = scale;
    } else {
        reader.Error("Button.pressedScale must be above 0 and at most 4");
    }
}

void ClickListener::OnPointerClick(PointerEventData& event) {
    if (onClick) {
        // Called through a copy, as the handler may replace or clear itself while it runs. The
        // drag and drop handlers below do the same.
        auto f = onClick;
        f(event);
    }
}
void DragListener::OnBeginDrag(PointerEventData& event) {
    if (onBeginDrag) {
        auto f = onBeginDrag;
        f(event);
    }
}
void DragListener::OnDrag(PointerEventData& event) {
    if (onDrag) {
        auto f = onDrag;
        f(event);
    }
}
void DragListener::OnEndDrag(PointerEventData& event) {
    if (onEndDrag) {
        auto f = onEndDrag;
        f(event);
    }
}
void DropListener::OnDrop(PointerEventData& event) {
    if (onDrop) {
        auto f = onDrop;
        f(event);
    }
}

// --- raycast -----------------------------------------------------------------------------

namespace {

// Adds hits in drawing order, parent before children and earlier siblings before later ones, so
// the topmost comes last.
void CollectHits(Node& node, Canvas& canvas, glm::vec2 point, bool isCanvasRoot,
                 std::vector<RaycastHit>& hits) {
    if (!node.ActiveInHierarchy() || node.IsDestroying()) {
        return;
    }
    bool masked = false;
    for (const auto& c : node.Components()) {
        Component* comp = c.get();
        // Disabled components have no say: a disabled mask does not clip, and the nodes of a
        // disabled nested canvas are cast with the outer one.
        if (!comp->Enabled() || comp->IsDestroying()) {
            continue;
        }
        if (!isCanvasRoot && dynamic_cast<Canvas*>(comp)) {
            return;  // a nested canvas is cast on its own
        }
        if (auto* g = dynamic_cast<CanvasGroup*>(comp); g && !g->blocksRaycasts) {
            return;
        }
        if (dynamic_cast<RectMask*>(comp)) {
            masked = true;
        }
    }
    const bool inside = node.HasRect() && node.RectContainsWorldPoint(point);
    // Only a mask cuts off its subtree. Without one, children that reach outside their parent's
    // rect can still be hit. A masked node with no rect is never inside, so nothing below it is
    // hit.
    if (masked && !inside) {
        return;
    }
    if (inside) {
        for (const auto& c : node.Components()) {
            auto* g = dynamic_cast<Graphic*>(c.get());
            if (g && g->raycastTarget && g->Enabled() && !g->IsDestroying()) {
                hits.push_back(RaycastHit{&node, g, &canvas});
                // One hit per node, from its first graphic that takes hits.
                break;
            }
        }
    }
    for (size_t i = 0; i < node.ChildCount(); ++i) {
        CollectHits(*node.Child(i), canvas, point, false, hits);
    }
}

}  // namespace

std::vector<RaycastHit> RaycastUiAll(World& world, glm::vec2 screenPoint) {
    std::vector<RaycastHit> all;
    const auto canvases = world.Canvases();  // copy: hooks never run here, but be safe
    // Canvases are taken from the back of the list, so the last one gives the first hits.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Canvas* canvas = *it;
        if (!canvas->IsActiveAndEnabled()) {
            continue;
        }
        std::vector<RaycastHit> hits;
        CollectHits(canvas->GetNode(), *canvas, screenPoint, true, hits);
        // Turned round to put the topmost first: panel, button, label becomes label, button,
        // panel.
        all.insert(all.end(), hits.rbegin(), hits.rend());
    }
    return all;
}

RaycastHit RaycastUi(World& world, glm::vec2 screenPoint) {
    auto hits = RaycastUiAll(world, screenPoint);
    // With no hit the result has a null node and tests as false.
    return hits.empty() ? RaycastHit{} : hits.front();
}

Node& CreateCanvas(World& world, std::string name, int sortingOrder) {
    Node& node = world.CreateNode(std::move(name));
    // No rect is set here; Canvas::Awake gives one to a canvas node that has neither parent nor
    // rect.
    node.AddComponent<Canvas>().sortingOrder = sortingOrder;
    return node;
}

}  // namespace bz
