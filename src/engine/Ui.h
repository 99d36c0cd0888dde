// UI data components: canvases (display layers), canvas groups, images, texts, buttons.
// Drawing lives in the render back end; these hold what it draws and what hit tests read.
#pragma once

#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "numbers/Color.h"
#include "engine/ScreenSize.h"

namespace bz {

class Node;
class World;
struct PointerEventData;

// Logical screen of the portrait layout.
inline constexpr glm::vec2 kReferenceResolution = kLogicalScreenSizeF;

// Root of a display layer. A higher sortingOrder draws above a lower one; within a canvas,
// hierarchy order (later siblings on top). The canvas node's rect covers the screen.
class Canvas final : public Component {
public:
    int sortingOrder = 0;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Load(TemplateReader& reader) override;
};

// Alpha and touch switches for a subtree; nested groups multiply alpha and AND the switches
// unless ignoreParentGroups is set.
class CanvasGroup final : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    void Load(TemplateReader& reader) override;
};

// Effective values of the canvas groups from a node up to its canvas.
float GroupAlpha(const Node& node);
bool GroupInteractable(const Node& node);
bool GroupBlocksRaycasts(const Node& node);

// A sprite named inside an atlas: "Atlas/Common" + "btn_green". Text form "Atlas/Common:btn_green".
struct SpriteRef final {
    std::string atlas;
    std::string name;

    bool Empty() const { return name.empty(); }
    std::string ToString() const { return atlas.empty() ? name : atlas + ":" + name; }
    static SpriteRef Parse(std::string_view text);
    bool operator==(const SpriteRef&) const = default;
};

// Anything drawn on a canvas that may take pointer hits.
class Graphic : public Component {
public:
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    bool raycastTarget = true;

    void Load(TemplateReader& reader) override;
};

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class Image final : public Graphic {
public:
    SpriteRef sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;  // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; radial: 0..3
    float fillAmount = 1.0f;
    bool fillClockwise = true;
    bool preserveAspect = false;

    void Load(TemplateReader& reader) override;
};

enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class FontStyle { Normal, Bold, Italic, BoldItalic };

struct TextEffect final {
    bool enabled = false;
    Color color{0.0f, 0.0f, 0.0f, 0.5f};
    glm::vec2 distance{1.0f, -1.0f};  // shadow offset, or outline thickness in x and y
};

class Text final : public Graphic {
public:
    std::string text;
    std::string font;  // asset path without extension, e.g. "Fonts/DejaVuSans"; empty: default
    int fontSize = 40;
    FontStyle fontStyle = FontStyle::Normal;
    TextAlign alignment = TextAlign::MiddleCenter;
    bool wrap = true;      // wrap at the rect width; false: overflow sideways
    bool bestFit = false;  // shrink to fit the rect, down to minSize
    int minSize = 10;
    float lineSpacing = 1.0f;
    bool richText = false;
    TextEffect outline;
    TextEffect shadow;

    Text() { raycastTarget = false; }
    void SetText(std::string value) { text = std::move(value); }
    void Load(TemplateReader& reader) override;
};

// Clips hits (and drawing) of its subtree to its rect.
class RectMask final : public Component {
public:
};

// Pointer-event listener interfaces; components implement the ones they need.
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& event) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& event) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& event) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& event) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& event) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& event) = 0;
};
class IDropHandler {
public:
    virtual ~IDropHandler() = default;
    virtual void OnDrop(PointerEventData& event) = 0;
};

// A named method on a node, as bound in a template: {"target": "Path", "method": "Name"}.
struct MethodCall final {
    std::string target;  // path relative to the template root, resolved at load
    Node* node = nullptr;
    std::string method;
};
// Calls each listener still alive; returns how many ran.
int InvokeMethodCalls(const std::vector<MethodCall>& calls);

// Clickable control. Clicks reach the listeners only while the button and its canvas groups are
// interactable. While a finger holds it down (and stays over it) an interactable button may show
// a pressed look: pressedSprite on the node's Image, pressedScale times the node's local scale.
class Button final : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler {
public:
    bool interactable = true;
    std::vector<MethodCall> onClickCalls;  // from the template
    SpriteRef pressedSprite;               // empty: the sprite stays
    float pressedScale = 1.0f;             // 1: the scale stays

    int AddListener(std::function<void()> listener);
    void RemoveListener(int id);
    void RemoveAllListeners();
    size_t ListenerCount() const { return listeners_.size() + onClickCalls.size(); }
    bool IsInteractable() const;
    // Runs the listeners as a click would (ignores interactable; the driver's press uses it).
    void Click();

    // True while the pressed look is on.
    bool ShowsPressed() const { return looksPressed_; }

    void OnPointerDown(PointerEventData& event) override;
    void OnPointerUp(PointerEventData& event) override;
    void OnPointerClick(PointerEventData& event) override;
    void Update() override;
    void OnDisable() override;
    void Load(TemplateReader& reader) override;

private:
    void ShowPressed(bool pressed);
    void EndPress();

    std::vector<std::pair<int, std::function<void()>>> listeners_;
    int nextId_ = 1;
    // The finger holding the button down, or -1.
    int holdPointer_ = -1;
    bool looksPressed_ = false;
    // What the pressed look replaced, and what it put there (so a change made meanwhile by
    // someone else is kept on release).
    Ref<Image> pressedImage_;
    SpriteRef savedSprite_;
    SpriteRef appliedSprite_;
    glm::vec3 savedScale_{1.0f};
    glm::vec3 appliedScale_{1.0f};
    bool spriteSwapped_ = false;
    bool scaleApplied_ = false;
};

// Listener components with plain callbacks, for code that binds handlers at run time.
class ClickListener final : public Component, public IPointerClickHandler {
public:
    std::function<void(PointerEventData&)> onClick;
    void OnPointerClick(PointerEventData& event) override;
};
class DragListener final : public Component,
                           public IBeginDragHandler,
                           public IDragHandler,
                           public IEndDragHandler {
public:
    std::function<void(PointerEventData&)> onBeginDrag;
    std::function<void(PointerEventData&)> onDrag;
    std::function<void(PointerEventData&)> onEndDrag;
    void OnBeginDrag(PointerEventData& event) override;
    void OnDrag(PointerEventData& event) override;
    void OnEndDrag(PointerEventData& event) override;
};
class DropListener final : public Component, public IDropHandler {
public:
    std::function<void(PointerEventData&)> onDrop;
    void OnDrop(PointerEventData& event) override;
};

// Result of a UI raycast: the topmost graphic that takes hits at a screen point.
struct RaycastHit final {
    Node* node = nullptr;
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;
    explicit operator bool() const { return node != nullptr; }
};

// Screen point in UI space (logical pixels, origin bottom left, y up).
RaycastHit RaycastUi(World& world, glm::vec2 screenPoint);
// All hits, topmost first.
std::vector<RaycastHit> RaycastUiAll(World& world, glm::vec2 screenPoint);

// Helper for code-built UI: a canvas node for a display layer with a full-screen rect.
Node& CreateCanvas(World& world, std::string name, int sortingOrder);

}  // namespace bz
