/*
 * Opens, closes and tracks windows by id, on a canvas picked by layer. A window is instantiated
 * once and kept in loadedWindows, while openedWindows and openOrder record that it is open; scene
 * objects have their own map and are shown by making the node active. The maps hold Ref handles,
 * so a node destroyed elsewhere is noticed by a validity test and its entry is dropped later. The
 * toast and the cloud transition are scene objects driven through these same calls, and LateUpdate
 * runs a fallback when no open window is left.
 */
#include "shell/windows/UIManager.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "persistence/state/CommonDataCollection.h"
#include "shell/widgets/CloudTransition.h"
#include "shell/windows/GuiWindow.h"
#include "shell/windows/ResourcePool.h"
#include "shell/sound/SoundManager.h"
#include "shell/widgets/Toast.h"
#include "shell/sound/Vibration.h"
#include "shell/windows/WindowID.h"

namespace bz {
namespace {

// Live node of a map entry, or null (and the entry is stale).
template <class Map>
Node* LiveNode(const Map& map, std::string_view id) {
    // The maps use std::less<>, so a string_view can be looked up without building a string.
    auto it = map.find(id);
    if (it == map.end()) {
        return nullptr;
    }
    return it->second.Valid() ? it->second.Get() : nullptr;
}

}  // namespace

Node* UIManager::Loaded(std::string_view windowId) const {
    return LiveNode(loadedWindows, windowId);
}

void UIManager::OpenWindow(std::string_view windowId, int layer) {
    // An owned copy serves as the map key and stays good through the handlers and hooks called
    // below, whatever the caller's view points at.
    const std::string id(windowId);
    onOpenWindowRequest.Emit(id, layer);
    // Looked up after the signal, so a handler that loads or destroys this window is taken into
    // account.
    Node* node = Loaded(id);
    if (!node) {
        // Forget an instance someone destroyed behind our back; it loads again.
        loadedWindows.erase(id);
        // Without this, an id whose node was destroyed while open would stand twice in openOrder
        // after reopening, and the contains test below would take the new node for an already open
        // window.
        std::erase(openOrder, id);
        openedWindows.erase(id);
        const Prefab* prefab = ResourcePool::Instance().GetWindowItem(id);
        if (!prefab) {
            return;
        }
        node = InstantiateByCanvas(*prefab, layer);
        if (!node) {
            return;
        }
        loadedWindows[id] = Ref<Node>(node);
        // Recorded only on a load: a window first opened on one layer and later requested on
        // another stays under its first canvas, and GetWindowLayer keeps reporting the first
        // layer.
        windowLayers[id] = layer;
        ApplyTopInset(*node, layer);
    }
    // Opening an open window emits the request signal again but does not repeat the hooks or
    // change its place in openOrder.
    if (openedWindows.contains(id)) {
        return;
    }
    GuiWindow* window = node->GetComponent<GuiWindow>();
    if (!window) {
        spdlog::error("Window {} has no window component on its root", id);
        window = &node->AddComponent<GuiWindow>();
    }
    // The transition hook may destroy the window, so the handle is tested again before the second
    // hook.
    Ref<GuiWindow> alive(window);
    // Recorded before the hooks run, so code called from them already sees this window as open.
    openedWindows[id] = Ref<Node>(node);
    openOrder.push_back(id);
    window->OnOpenTransition();
    if (alive.Valid()) {
        window->OnWindowOpen();
    }
}

// Runs the close hooks and forgets the window as open, but does not deactivate its node. Without
// forceClear the node stays loaded and the next OpenWindow reuses it. An id that is not open
// returns at once, even with forceClear.
void UIManager::CloseWindow(std::string_view windowId, bool forceClear) {
    auto it = openedWindows.find(windowId);
    if (it == openedWindows.end()) {
        return;
    }
    const std::string id(windowId);
    Node* node = it->second.Valid() ? it->second.Get() : nullptr;
    if (node) {
        if (GuiWindow* window = node->GetComponent<GuiWindow>()) {
            Ref<GuiWindow> alive(window);
            window->OnCloseTransition();
            if (alive.Valid()) {
                window->OnWindowClose();
            }
        }
    }
    // Erased by key, not through the iterator: the hooks above can open or close windows and so
    // may already have removed this entry. During the hooks the window still counts as open.
    openedWindows.erase(id);
    std::erase(openOrder, id);
    if (forceClear) {
        if (Node* loaded = Loaded(id)) {
            loaded->Destroy();
        }
        loadedWindows.erase(id);
    }
}

bool UIManager::IsWindowLoaded(std::string_view windowId) const {
    return Loaded(windowId) != nullptr;
}

bool UIManager::IsWindowOpened(std::string_view windowId) const {
    return LiveNode(openedWindows, windowId) != nullptr;
}

bool UIManager::IsOpenOnly(std::string_view windowId) const {
    if (!IsWindowOpened(windowId)) {
        return false;
    }
    // Entries whose node is gone do not count as open, so a stale one cannot make the answer
    // false.
    for (const auto& [id, node] : openedWindows) {
        if (id != windowId && node.Valid()) {
            return false;
        }
    }
    return true;
}

// Both tests are needed, because the layer record outlives the closing of the window.
bool UIManager::IsOpenAtLayer(std::string_view windowId, int layer) const {
    return IsWindowOpened(windowId) && GetWindowLayer(windowId) == layer;
}

Node* UIManager::GetOpenedWindow(std::string_view windowId) const {
    return LiveNode(openedWindows, windowId);
}

int UIManager::GetWindowLayer(std::string_view windowId) const {
    auto it = windowLayers.find(windowId);
    return it == windowLayers.end() ? 0 : it->second;
}

// Shows an already loaded object by activating it, ignoring layer, and loads it otherwise. No
// GuiWindow hooks run and openedWindows is untouched, so the object does not affect IsOpenOnly or
// the blank screen check.
Node* UIManager::OpenSceneObjectWindow(std::string_view windowId, int layer) {
    const std::string id(windowId);
    if (Node* node = LiveNode(sceneObjects, id)) {
        node->SetActive(true);
        return node;
    }
    sceneObjects.erase(id);
    // Removes the place left by a destroyed node, so the id appears once in sceneOrder and moves
    // to its end on reloading.
    std::erase(sceneOrder, id);
    const Prefab* prefab = ResourcePool::Instance().GetWindowItem(id);
    if (!prefab) {
        return nullptr;
    }
    Node* node = InstantiateByCanvas(*prefab, layer);
    if (!node) {
        return nullptr;
    }
    sceneObjects[id] = Ref<Node>(node);
    sceneOrder.push_back(id);
    windowLayers[id] = layer;
    node->SetActive(true);
    return node;
}

void UIManager::CloseSceneObjectWindow(std::string_view windowId, bool forceClear) {
    Node* node = LiveNode(sceneObjects, windowId);
    if (!node) {
        return;
    }
    // By default the object is only hidden and stays in the map, so opening it again needs no new
    // instance.
    node->SetActive(false);
    if (forceClear) {
        node->Destroy();
        sceneObjects.erase(std::string(windowId));
        std::erase(sceneOrder, std::string(windowId));
    }
}

Node* UIManager::GetSceneObject(std::string_view windowId) const {
    return LiveNode(sceneObjects, windowId);
}

void UIManager::SwitchBaseCamera(int layer) {
    // The layer is recorded even when it is neither of the two below; the cameras then stay as
    // they were.
    baseCamera = layer;
    auto enable = [](Camera* camera, bool on) {
        if (camera) {
            camera->SetEnabled(on);
        }
    };
    if (layer == UILayer::CAMERA_MOTION) {
        enable(_RootCamera, false);
        enable(_CameraMotionCamera, true);
    } else if (layer == UILayer::DEFAULT) {
        enable(_RootCamera, true);
        enable(_CameraMotionCamera, false);
    }
}

Camera* UIManager::GetCamera(int layer) const {
    switch (layer) {
        case UILayer::CAMERA_MOTION:
            return _CameraMotionCamera;
        case UILayer::OVERLAY:
            return _OverlayCamera;
        case UILayer::OVERLAY_UPPER:
            return _OverlayUpperCamera;
        case UILayer::UI_TOP:
            return _UITopCamera;
        // DEFAULT and layers not listed share the root camera, as GetCanvas does with the root
        // canvas.
        default:
            return _RootCamera;
    }
}

Canvas* UIManager::GetCanvas(int layer) const {
    switch (layer) {
        case UILayer::CAMERA_MOTION:
            return _CameraMotionCanvas;
        case UILayer::OVERLAY:
            return _OverlayCanvas;
        case UILayer::OVERLAY_UPPER:
            return _OverlayUpperCanvas;
        case UILayer::UI_TOP:
            return _UITopCanvas;
        default:
            return _RootCanvas;
    }
}

Node* UIManager::InstantiateByCanvas(const Prefab& prefab, int layer) {
    Canvas* canvas = GetCanvas(layer);
    // A null parent is not a failure: the template is still instantiated, outside the canvases.
    Node* parent = canvas ? &canvas->GetNode() : nullptr;
    if (!parent) {
        spdlog::error("UIManager: no canvas for layer {}; {} goes to the scene root", layer,
                      prefab.path);
    }
    InstantiateResult result =
        TemplateLoader::Instance().Instantiate(prefab.path, parent, GetWorld());
    if (!result) {
        spdlog::error("Prefab {} could not be instantiated: {}", prefab.path, result.error);
        return nullptr;
    }
    return result.node;
}

// Negative heights count as 0, and an unchanged height neither lays out again nor fires the
// signal.
void UIManager::SetTopInset(float pixels) {
    pixels = std::max(0.0f, pixels);
    if (pixels == topInset) {
        return;
    }
    topInset = pixels;
    // Closed but loaded windows are included, since reopening one does not apply the inset again.
    // Windows loaded later get it in OpenWindow.
    for (const auto& [id, ref] : loadedWindows) {
        if (Node* node = ref.Get(); node && !node->IsDestroying()) {
            ApplyTopInset(*node, GetWindowLayer(id));
        }
    }
    // Fired after the layout, so listeners find the roots already adjusted.
    onTopInsetChanged.Emit(topInset);
}

void UIManager::ApplyTopInset(Node& root, int layer) const {
    // Pop-ups above the screens are centred dialogs of their own size, clear of the strip.
    if (layer >= UILayer::OVERLAY_UPPER) {
        return;
    }
    const GuiWindow* window = root.GetComponent<GuiWindow>();
    const Node* parent = root.Parent();
    if (!window || window->CoversTopStrip() || !root.GetRect() || !parent || !parent->GetRect()) {
        return;
    }
    // Only roots that fill the screen: pop-ups of their own size keep it.
    const RectTransform& rect = *root.GetRect();
    // The top anchor is not compared with 1, because an earlier inset may have lowered it. With a
    // parent height of 1000, an inset of 100 gives 1 - 100 / 1000 = 0.9; that root must still
    // match here so that an inset of 0 can put it back to 1.
    const bool fullScreen = rect.anchorMin == glm::vec2(0.0f) && rect.anchorMax.x == 1.0f &&
                            rect.anchorMax.y > 0.5f && rect.sizeDelta == glm::vec2(0.0f);
    const float height = parent->RectSize().y;
    if (!fullScreen || height <= 0.0f) {
        return;
    }
    // The anchors, not the position: open and close transitions move the position.
    root.SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f - std::min(topInset, height * 0.5f) / height});
}

// Feedback comes before the action, and an empty onClick still gives feedback.
void UIManager::BindBtnEvent(Button* button, std::function<void()> onClick) {
    if (!button) {
        return;
    }
    button->AddListener([onClick = std::move(onClick)] {
        UIManager::Instance().OnGlobalBtnClick();
        if (onClick) {
            onClick();
        }
    });
}

// Assigns the callback, so a second call on the same node replaces the first; BindBtnEvent adds a
// listener instead.
void UIManager::BindClickEvent(Node* target, ClickDelegate clickCall) {
    if (!target || !clickCall) {
        return;
    }
    target->GetOrAddComponent<UGUIClickEventListener>().onClick = std::move(clickCall);
}

void UIManager::UnbindClickEvent(Node* target) {
    if (!target) {
        return;
    }
    if (auto* listener = target->GetComponent<UGUIClickEventListener>()) {
        // Clear the callback too: the component only goes at the end of the frame.
        listener->onClick = nullptr;
        listener->Destroy();
    }
}

void UIManager::AddDragEvent(Node* target, DragEvent onBeginDrag, DragEvent onDrag,
                             DragEvent onEndDrag) {
    // All three callbacks are required; if one is empty, the node is left unchanged.
    if (!target || !onBeginDrag || !onDrag || !onEndDrag) {
        return;
    }
    auto& listener = target->GetOrAddComponent<UGUIDragEventListener>();
    listener.onBeginDrag = std::move(onBeginDrag);
    listener.onDrag = std::move(onDrag);
    listener.onEndDrag = std::move(onEndDrag);
}

void UIManager::AddDropEvent(Node* target, DropEvent onDrop) {
    if (!target || !onDrop) {
        return;
    }
    target->GetOrAddComponent<UGUIDropEventListener>().Action = std::move(onDrop);
}

void UIManager::OnGlobalBtnClick() {
    // The click sound rides on the vibration switch, as the settings have always worked.
    if (!CommonDataCollection::VibrationOn()) {
        return;
    }
    Vibrate(Vibration::WEAK);
    SoundManager::Instance().PlayEffect(Effects::BTN_CLICK);
}

void UIManager::Vibrate(int64_t milliseconds) {
    if (CommonDataCollection::VibrationOn()) {
        Vibration::Vibrate(milliseconds);
    }
}

void UIManager::DisplayTransition(std::function<void()> onComplete,
                                  std::function<void()> onInterval) {
    Node* node = OpenSceneObjectWindow(WindowID::CloudTransition, UILayer::OVERLAY_UPPER);
    CloudTransition* clouds = node ? node->GetComponent<CloudTransition>() : nullptr;
    if (!clouds) {
        // No curtain to show: still swap the screens, or the game would wait for ever.
        spdlog::error("UIManager: no cloud transition; screens change without it");
        if (onInterval) {
            onInterval();
        }
        if (onComplete) {
            onComplete();
        }
        return;
    }
    // On completion the clouds are hidden before onComplete runs, so the callback finds them
    // inactive. They stay loaded for the next transition.
    clouds->Display(
        [onComplete = std::move(onComplete)] {
            UIManager::Instance().CloseSceneObjectWindow(WindowID::CloudTransition, false);
            if (onComplete) {
                onComplete();
            }
        },
        std::move(onInterval));
}

void UIManager::ShowToast(std::string_view content) {
    Node* node = OpenSceneObjectWindow(WindowID::Toast, UILayer::UI_TOP);
    Toast* toast = node ? node->GetComponent<Toast>() : nullptr;
    if (!toast) {
        spdlog::error("UIManager: no toast to show \"{}\"", content);
        return;
    }
    toast->SetOnClear([] { UIManager::Instance().CloseSceneObjectWindow(WindowID::Toast, false); });
    // Reports a pop-up when an open window lies from OVERLAY_UPPER up to but not including UI_TOP.
    // Scene objects are not in OpenedWindows, so the clouds on OVERLAY_UPPER do not count.
    toast->SetPopUpOpen([] {
        const UIManager& ui = UIManager::Instance();
        for (const Entry& entry : ui.OpenedWindows()) {
            if (entry.layer >= UILayer::OVERLAY_UPPER && entry.layer < UILayer::UI_TOP) {
                return true;
            }
        }
        return false;
    });
    toast->ShowToast(std::string(content));
}

std::vector<UIManager::Entry> UIManager::OpenedWindows() const {
    std::vector<Entry> out;
    for (const std::string& id : openOrder) {
        if (IsWindowOpened(id)) {
            out.push_back({id, GetWindowLayer(id)});
        }
    }
    return out;
}

std::vector<UIManager::Entry> UIManager::ShownSceneObjects() const {
    std::vector<Entry> out;
    for (const std::string& id : sceneOrder) {
        Node* node = GetSceneObject(id);
        if (node && node->ActiveSelf()) {
            out.push_back({id, GetWindowLayer(id)});
        }
    }
    return out;
}

void UIManager::SetBlankScreenFallback(std::function<void()> fallback) {
    blankScreenFallback = std::move(fallback);
    // Lets a newly set fallback run even if the previous one was already used up.
    fallbackTried = false;
}

void UIManager::LateUpdate() {
    if (!blankScreenFallback) {
        return;
    }
    // Entries of destroyed nodes must go first, or they would keep the map from being empty and
    // hide a blank screen.
    std::erase_if(openedWindows, [this](const auto& entry) {
        if (entry.second.Valid()) {
            return false;
        }
        std::erase(openOrder, entry.first);
        return true;
    });
    if (!openedWindows.empty()) {
        fallbackTried = false;
        return;
    }
    if (fallbackTried) {
        return;
    }
    // A window that failed to open (missing template, broken level) closed what was before it.
    fallbackTried = true;
    spdlog::error("UIManager: no window is open; back to the main screens");
    ShowToast(ToastID::BACK_TO_MAIN_SCREENS);
    // A copy is called because the fallback may itself call SetBlankScreenFallback, which would
    // replace the function while it runs.
    std::function<void()> fallback = blankScreenFallback;
    fallback();
}

void UIManager::OnDestroy() {
    // Unregisters only if this object is the current service, so another one registered since
    // stays in place. The cast is needed because each interface base can have its own address
    // inside the object.
    if (&WindowService() == static_cast<IWindowService*>(this)) {
        SetWindowService(nullptr);
    }
    if (&ToastService() == static_cast<IToastService*>(this)) {
        SetToastService(nullptr);
    }
}

}  // namespace bz
