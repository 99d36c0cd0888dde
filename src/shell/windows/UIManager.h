// The window manager: windows loaded once from templates and opened and closed by name on five
// display layers, scene objects, cameras, button feedback, input listeners, toasts, the cloud
// transition and vibration.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/MonoSingleton.h"
#include "engine/Object.h"
#include "engine/Signal.h"
#include "rules/GameServices.h"
#include "shell/widgets/EventListeners.h"

namespace bz {

class Button;
class Camera;
class Canvas;
class GuiWindow;
class Node;
struct Prefab;

class UIManager final : public MonoSingleton<UIManager>,
                        public IWindowService,
                        public IToastService {
public:
    // Scene settings: the canvas and camera of each layer.
    Canvas* _RootCanvas = nullptr;
    Canvas* _CameraMotionCanvas = nullptr;
    Canvas* _OverlayCanvas = nullptr;
    Canvas* _OverlayUpperCanvas = nullptr;
    Canvas* _UITopCanvas = nullptr;
    Camera* _RootCamera = nullptr;
    Camera* _CameraMotionCamera = nullptr;
    Camera* _OverlayCamera = nullptr;
    Camera* _OverlayUpperCamera = nullptr;
    Camera* _UITopCamera = nullptr;

    // --- windows --------------------------------------------------------------------------
    // The layer counts only at the first load; a missing template is logged and records nothing.
    void OpenWindow(std::string_view windowId, int layer) override;
    void CloseWindow(std::string_view windowId, bool forceClear);
    void CloseWindow(std::string_view windowId) override { CloseWindow(windowId, false); }
    bool IsWindowLoaded(std::string_view windowId) const;
    bool IsWindowOpened(std::string_view windowId) const;
    bool IsOpen(std::string_view windowId) const { return IsWindowOpened(windowId); }
    bool IsWindowOpen(std::string_view windowId) const override { return IsWindowOpened(windowId); }
    // Open and the only open window; scene objects do not count.
    bool IsOpenOnly(std::string_view windowId) const;
    bool IsOpenAtLayer(std::string_view windowId, int layer) const;
    // Only for an open window (callers test IsWindowOpened first); null otherwise.
    Node* GetOpenedWindow(std::string_view windowId) const;
    template <class T>
    T* GetOpenedWindowComponent(std::string_view windowId) const {
        Node* node = GetOpenedWindow(windowId);
        return node ? node->GetComponent<T>() : nullptr;
    }
    // The recorded layer of a window or scene object; 0 if it was never loaded.
    int GetWindowLayer(std::string_view windowId) const;

    // --- scene objects --------------------------------------------------------------------
    Node* OpenSceneObjectWindow(std::string_view windowId, int layer);
    void CloseSceneObjectWindow(std::string_view windowId, bool forceClear = false);
    Node* GetSceneObject(std::string_view windowId) const;

    // --- canvases and cameras -------------------------------------------------------------
    void SwitchBaseCamera(int layer);
    int BaseCamera() const { return baseCamera; }
    Camera* GetCamera(int layer) const;
    Canvas* GetCanvas(int layer) const;
    // Under the layer's canvas as its last child, keeping the template's local layout.
    Node* InstantiateByCanvas(const Prefab& prefab, int layer);

    // --- input ----------------------------------------------------------------------------
    // Adds a listener that gives the global click feedback, then calls onClick.
    void BindBtnEvent(Button* button, std::function<void()> onClick);
    void BindClickEvent(Node* target, ClickDelegate clickCall);
    void UnbindClickEvent(Node* target);
    void AddDragEvent(Node* target, DragEvent onBeginDrag, DragEvent onDrag, DragEvent onEndDrag);
    void AddDropEvent(Node* target, DropEvent onDrop);
    void OnGlobalBtnClick();
    void Vibrate(int64_t milliseconds);

    // --- the banner's strip ----------------------------------------------------------------
    // While an advert banner shows, the strip of this height at the top of the screen is its
    // own: the screens on the layers below the pop-ups are laid out below it (a full-screen
    // root ends where the strip begins, so top bars move down and bottom bars stay), except
    // windows that take the strip on purpose (GuiWindow::CoversTopStrip). 0 without a banner.
    void SetTopInset(float pixels);
    float TopInset() const { return topInset; }
    // Fired when the strip's height changes, with the new height.
    Signal<float> onTopInsetChanged;

    // --- widgets --------------------------------------------------------------------------
    void DisplayTransition(std::function<void()> onComplete,
                           std::function<void()> onInterval) override;
    void ShowToast(std::string_view content) override;

    // --- for the driver and tests ---------------------------------------------------------
    struct Entry {
        std::string id;
        int layer = 0;
    };
    // Open windows in the order they were opened.
    std::vector<Entry> OpenedWindows() const;
    // Scene objects shown now, in the order they were loaded.
    std::vector<Entry> ShownSceneObjects() const;
    // Fired on every OpenWindow call (id, layer), before anything is loaded.
    Signal<const std::string&, int> onOpenWindowRequest;

    // --- the last resort against an empty sky --------------------------------------------
    // Once set, a frame that ends with no window open shows a toast and runs the fallback (the
    // game opens its main screens). Tried once until some window opens again.
    void SetBlankScreenFallback(std::function<void()> fallback);
    void LateUpdate() override;

    void OnDestroy() override;

private:
    Node* Loaded(std::string_view windowId) const;
    void ApplyTopInset(Node& root, int layer) const;

    std::map<std::string, Ref<Node>, std::less<>> loadedWindows;
    std::map<std::string, Ref<Node>, std::less<>> openedWindows;
    std::map<std::string, Ref<Node>, std::less<>> sceneObjects;
    std::map<std::string, int, std::less<>> windowLayers;
    std::vector<std::string> openOrder;
    std::vector<std::string> sceneOrder;
    int baseCamera = 1;
    std::function<void()> blankScreenFallback;
    bool fallbackTried = false;
    float topInset = 0.0f;
};

}  // namespace bz
