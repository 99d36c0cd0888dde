/*
 * Turns queued raw pointer events into UI hooks and finger signals, once per Process call. Each
 * event raycasts the UI, updates that pointer's finger and event data, and runs hooks on the
 * nearest node that handles them. Hooks may destroy nodes, so press and drag targets are held as
 * Ref values and Refresh copies them into the event data again after hooks run. Finger signals
 * follow once the frame's events are handled, and the gesture helpers compare the fingers' current
 * and last positions.
 */
#include "engine/Input.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/Node.h"
#include "engine/Ui.h"
#include "engine/World.h"

namespace bz {

// Moves the origin between the top and bottom left corner. On a screen 720 high, y = 100 becomes
// 620. The flip is its own inverse, so both functions use the same formula.
glm::vec2 ScreenFromTopLeft(glm::vec2 topLeft, glm::vec2 screenSize) {
    return {topLeft.x, screenSize.y - topLeft.y};
}

glm::vec2 TopLeftFromScreen(glm::vec2 screen, glm::vec2 screenSize) {
    return {screen.x, screenSize.y - screen.y};
}

namespace {

// The nearest node from `from` up whose components handle interface I.
template <class I>
Node* HandlerNode(Node* from) {
    // A hit on a label inside a button finds the button this way. Inactive or disabled handlers
    // are passed over and the search goes on to the parent.
    for (Node* n = from; n; n = n->Parent()) {
        for (const auto& c : n->Components()) {
            if (c->IsActiveAndEnabled() && dynamic_cast<I*>(c.get())) {
                return n;
            }
        }
    }
    return nullptr;
}

// Runs f on every component of the node that handles I (hooks may change the list).
template <class I, class F>
void Execute(Node* node, const char* hook, F&& f) {
    if (!node) {
        return;
    }
    // Validity is checked again before each call, so a component destroyed by an earlier hook is
    // skipped. Whether it is active is tested only while collecting.
    Ref<Node> alive(node);
    std::vector<Ref<Component>> targets;
    for (const auto& c : node->Components()) {
        if (c->IsActiveAndEnabled() && dynamic_cast<I*>(c.get())) {
            targets.emplace_back(c.get());
        }
    }
    for (auto& t : targets) {
        if (t.Valid() && alive.Valid()) {
            Component* c = t.Get();
            // CallHook catches exceptions, so one failing handler does not keep the others from
            // running.
            c->CallHook(hook, [&] { f(*dynamic_cast<I*>(c)); });
        }
    }
}

}  // namespace

Input::Input(World& world) : world_(world) {}

Input::PointerState* Input::Find(int id) {
    for (auto& p : pointers_) {
        if (p->id == id) {
            return p.get();
        }
    }
    return nullptr;
}

Finger* Input::FindFinger(int index) {
    PointerState* p = Find(index);
    return p ? &p->finger : nullptr;
}

const PointerEventData* Input::Pointer(int id) const {
    for (auto& p : pointers_) {
        if (p->id == id) {
            return &p->data;
        }
    }
    return nullptr;
}

bool Input::IsOverGui(glm::vec2 screenPoint) const {
    return static_cast<bool>(RaycastUi(world_, screenPoint));
}

// Copies the press and drag targets into the raw pointers that handlers read. It has to follow
// each change of a target and each hook after which those pointers are used again.
void Input::Refresh(PointerState& p) {
    p.data.pointerPress = p.press.Get();
    p.data.pointerDrag = p.drag.Get();
    p.data.rawPointerPress = p.rawPress.Get();
}

void Input::Process(float unscaledDt) {
    // Fingers released last frame have had their Up events.
    std::erase_if(pointers_, [](const auto& p) { return !p->finger.set; });
    // The last values are saved before any event is applied, so several moves in one frame add up
    // to one difference between last and current.
    for (auto& p : pointers_) {
        Finger& f = p->finger;
        f.lastSet = f.set;
        f.lastScreenPosition = f.screenPosition;
        f.tap = false;
        f.age += unscaledDt;
    }

    // One down or up per pointer per frame, so every transition is seen; the rest waits.
    std::unordered_set<int> changed;
    std::vector<RawPointerEvent> later;
    // The queue is emptied before any hook runs, so events added meanwhile do not disturb this
    // loop and wait for the next frame.
    auto events = std::move(queue_);
    queue_.clear();
    for (size_t i = 0; i < events.size(); ++i) {
        const RawPointerEvent& e = events[i];
        const bool transition = e.kind != RawPointerEvent::Kind::Move;
        // Once one event waits, all later ones wait as well, whatever their pointer, which keeps
        // the order. Down, up, down for one pointer takes three frames, one event in each.
        if (!later.empty() || (transition && changed.count(e.id))) {
            later.push_back(e);
            continue;
        }
        PointerState* p = Find(e.id);
        switch (e.kind) {
            case RawPointerEvent::Kind::Down:
                if (p) {
                    continue;  // already down
                }
                // Each state is allocated separately, so its address and the Finger pointers in
                // active_ hold when the vector grows.
                pointers_.push_back(std::make_unique<PointerState>());
                p = pointers_.back().get();
                p->id = e.id;
                changed.insert(e.id);
                HandleDown(*p, e);
                break;
            case RawPointerEvent::Kind::Move:
                // A pointer that is not down has no state, so its moves are dropped and plain
                // hovering reaches no handler.
                if (p && p->finger.set) {
                    HandleMove(*p, e.position);
                }
                break;
            case RawPointerEvent::Kind::Up:
            case RawPointerEvent::Kind::Cancel:
                if (p && p->finger.set) {
                    changed.insert(e.id);
                    HandleUp(*p, e.position, e.kind == RawPointerEvent::Kind::Cancel);
                }
                break;
        }
    }
    // Held-back events go ahead of those queued during the hooks, since they arrived first.
    queue_.insert(queue_.begin(), later.begin(), later.end());
    // Wheel movement collected since the last frame counts for this frame only.
    frameWheel_ = wheel_;
    wheel_ = 0.0f;

    // Built after the events, so fingers released in this frame are still included; they are
    // removed at the start of the next one.
    active_.clear();
    for (auto& p : pointers_) {
        active_.push_back(&p->finger);
    }
    // Touch-library events. Copies: handlers may queue input, never change these fingers.
    for (Finger* f : std::vector<Finger*>(active_)) {
        if (f->Down()) {
            onFingerDown.Emit(*f);
        }
    }
    for (Finger* f : std::vector<Finger*>(active_)) {
        if (f->set) {
            onFingerUpdate.Emit(*f);
        }
    }
    for (Finger* f : std::vector<Finger*>(active_)) {
        if (f->Up()) {
            onFingerUp.Emit(*f);
            if (f->tap) {
                onFingerTap.Emit(*f);
            }
        }
    }
    // A wheel turn raises the signal even without fingers, and PinchScale handles the empty list.
    if (!active_.empty() || frameWheel_ != 0.0f) {
        onGesture.Emit(active_);
    }
}

void Input::HandleDown(PointerState& p, const RawPointerEvent& e) {
    Finger& f = p.finger;
    f.index = e.id;
    f.set = true;
    f.lastSet = false;
    f.age = 0.0f;
    // All three positions start equal, so a new finger shows no movement.
    f.screenPosition = f.lastScreenPosition = f.startScreenPosition = e.position;
    const RaycastHit hit = RaycastUi(world_, e.position);
    f.startedOverGui = f.isOverGui = static_cast<bool>(hit);

    PointerEventData& d = p.data;
    d = PointerEventData{};
    d.pointerId = e.id;
    d.button = e.button;
    d.position = d.pressPosition = e.position;
    d.pointerEnter = hit.node;
    p.rawPress = hit.node;

    Node* downTarget = HandlerNode<IPointerDownHandler>(hit.node);
    // A control that handles only clicks still becomes the pressed node, which HandleUp needs for
    // its click test.
    p.press = downTarget ? downTarget : HandlerNode<IPointerClickHandler>(hit.node);
    p.drag = HandlerNode<IDragHandler>(hit.node);
    // The hook reads its targets from d, so they must be filled in first.
    Refresh(p);
    d.eligibleForClick = true;
    Execute<IPointerDownHandler>(downTarget, "OnPointerDown",
                                 [&d](IPointerDownHandler& h) { h.OnPointerDown(d); });
}

void Input::HandleMove(PointerState& p, glm::vec2 position) {
    Finger& f = p.finger;
    PointerEventData& d = p.data;
    // During a drag, an event without movement sends no OnDrag.
    if (position == f.screenPosition && d.dragging) {
        return;
    }
    f.screenPosition = position;
    const RaycastHit hit = RaycastUi(world_, position);
    f.isOverGui = static_cast<bool>(hit);
    // Must come before d.position is overwritten, as delta is measured from the previous event.
    d.delta = position - d.position;
    d.position = position;
    d.pointerEnter = hit.node;
    Refresh(p);

    // The distance is measured from the press point, so a slow drag made of tiny moves still
    // passes the threshold.
    if (d.pointerDrag && !d.dragging &&
        glm::length(position - d.pressPosition) >= settings.dragThreshold) {
        Execute<IBeginDragHandler>(d.pointerDrag, "OnBeginDrag",
                                   [&d](IBeginDragHandler& h) { h.OnBeginDrag(d); });
        // Set after OnBeginDrag, so that hook still sees false. The same event then goes on to
        // OnDrag below.
        d.dragging = true;
        Refresh(p);
        // For a button inside a scroll list, the list takes over: the button gets its OnPointerUp
        // now, and the cleared press keeps HandleUp from sending another. If both are the same
        // node, a click can still follow the drag.
        if (d.pointerPress != d.pointerDrag) {
            // Dragging something else than the pressed control cancels its click.
            Execute<IPointerUpHandler>(d.pointerPress, "OnPointerUp",
                                       [&d](IPointerUpHandler& h) { h.OnPointerUp(d); });
            d.eligibleForClick = false;
            p.press.Reset();
            Refresh(p);
        }
    }
    // Refresh has turned a drag target destroyed by the hooks above into null, which ends the drag
    // calls.
    if (d.dragging && d.pointerDrag) {
        Execute<IDragHandler>(d.pointerDrag, "OnDrag", [&d](IDragHandler& h) { h.OnDrag(d); });
    }
}

void Input::HandleUp(PointerState& p, glm::vec2 position, bool cancelled) {
    // A release at a new place is handled as a move first, so the last drag step, or a drag that
    // only starts now, is not lost.
    if (position != p.finger.screenPosition) {
        HandleMove(p, position);
    }
    Finger& f = p.finger;
    PointerEventData& d = p.data;
    f.set = false;
    // Only age and the straight distance from the start count, not the path between.
    f.tap = !cancelled && f.age <= settings.tapSeconds &&
            glm::length(f.screenPosition - f.startScreenPosition) <= settings.tapMovePixels;
    if (f.tap) {
        ++f.tapCount;
    }

    // The move and its hooks may have changed the UI, so the point is tested again.
    const RaycastHit hit = RaycastUi(world_, position);
    d.pointerEnter = hit.node;
    Refresh(p);
    Node* press = d.pointerPress;
    Execute<IPointerUpHandler>(press, "OnPointerUp",
                               [&d](IPointerUpHandler& h) { h.OnPointerUp(d); });
    Refresh(p);
    // A click needs a release over the pressed control: the nearest click handler under the
    // pointer must be the pressed node. A node destroyed in OnPointerUp is null by now and gets
    // none.
    if (!cancelled && d.eligibleForClick && d.pointerPress && d.button == PointerButton::Primary &&
        HandlerNode<IPointerClickHandler>(hit.node) == d.pointerPress) {
        Execute<IPointerClickHandler>(d.pointerPress, "OnPointerClick",
                                      [&d](IPointerClickHandler& h) { h.OnPointerClick(d); });
    }
    Refresh(p);
    // A cancel skips click and drop but still sends OnPointerUp and OnEndDrag, so handlers can
    // undo their pressed or dragged look.
    if (d.dragging) {
        if (!cancelled) {
            // Dropped on whatever is under the pointer now (after click, before end-drag).
            const RaycastHit dropHit = RaycastUi(world_, position);
            Execute<IDropHandler>(HandlerNode<IDropHandler>(dropHit.node), "OnDrop",
                                  [&d](IDropHandler& h) { h.OnDrop(d); });
            Refresh(p);
        }
        Execute<IEndDragHandler>(d.pointerDrag, "OnEndDrag",
                                 [&d](IEndDragHandler& h) { h.OnEndDrag(d); });
    }
    // The pointer stays listed until the next Process, so its targets are cleared here already.
    d.dragging = false;
    d.eligibleForClick = false;
    p.press.Reset();
    p.drag.Reset();
    p.rawPress.Reset();
    Refresh(p);
}

// --- gestures ----------------------------------------------------------------------------

glm::vec2 Input::ScreenCenter(const std::vector<Finger*>& fingers) {
    glm::vec2 sum(0.0f);
    for (const Finger* f : fingers) {
        sum += f->screenPosition;
    }
    // An empty list gives zero instead of a division by zero.
    return fingers.empty() ? sum : sum / static_cast<float>(fingers.size());
}

glm::vec2 Input::LastScreenCenter(const std::vector<Finger*>& fingers) {
    glm::vec2 sum(0.0f);
    for (const Finger* f : fingers) {
        sum += f->lastScreenPosition;
    }
    return fingers.empty() ? sum : sum / static_cast<float>(fingers.size());
}

float Input::ScreenDistance(const std::vector<Finger*>& fingers) {
    // Only the first two fingers count; with fewer the distance is 0.
    return fingers.size() < 2
               ? 0.0f
               : glm::length(fingers[0]->screenPosition - fingers[1]->screenPosition);
}

float Input::LastScreenDistance(const std::vector<Finger*>& fingers) {
    return fingers.size() < 2
               ? 0.0f
               : glm::length(fingers[0]->lastScreenPosition - fingers[1]->lastScreenPosition);
}

// Compares the fingers' summed distance from their centre now and in the last frame. Two fingers
// moving from 100 to 150 pixels apart give (75 + 75) / (50 + 50) = 1.5.
float Input::PinchScale(const std::vector<Finger*>& fingers) const {
    float scale = 1.0f;
    if (fingers.size() >= 2) {
        const glm::vec2 c = ScreenCenter(fingers);
        const glm::vec2 lc = LastScreenCenter(fingers);
        float now = 0.0f;
        float last = 0.0f;
        for (const Finger* f : fingers) {
            now += glm::length(f->screenPosition - c);
            last += glm::length(f->lastScreenPosition - lc);
        }
        // Fingers on one spot have no spread; the scale then stays 1 instead of becoming zero or
        // dividing by zero.
        if (last > 0.0f && now > 0.0f) {
            scale = now / last;
        }
    }
    if (frameWheel_ != 0.0f) {
        // As a power, opposite turns cancel out: with a step of 0.1, a wheel value of 2 gives 1.21
        // and -2 gives 1 / 1.21.
        scale *= std::pow(1.0f + settings.wheelPinchStep, frameWheel_);
    }
    return scale;
}

// Averages how far the fingers turned about their common centre since the last frame. With y
// pointing up, positive is counter-clockwise.
float Input::TwistDegrees(const std::vector<Finger*>& fingers) {
    if (fingers.size() < 2) {
        return 0.0f;
    }
    const glm::vec2 c = ScreenCenter(fingers);
    const glm::vec2 lc = LastScreenCenter(fingers);
    float total = 0.0f;
    for (const Finger* f : fingers) {
        const glm::vec2 a = f->lastScreenPosition - lc;
        const glm::vec2 b = f->screenPosition - c;
        // A finger almost on the centre has no usable direction, so it adds no angle, though it
        // still counts in the average.
        if (glm::length(a) < 1e-4f || glm::length(b) < 1e-4f) {
            continue;
        }
        float d = std::atan2(b.y, b.x) - std::atan2(a.y, a.x);
        // atan2 jumps at half a turn: going from 179 to -179 degrees reads as -358 and is brought
        // back to 2.
        while (d > 3.14159265f) {
            d -= 6.2831853f;
        }
        while (d < -3.14159265f) {
            d += 6.2831853f;
        }
        total += d;
    }
    // 57.29578 converts radians to degrees.
    return total / static_cast<float>(fingers.size()) * 57.29578f;
}

}  // namespace bz
