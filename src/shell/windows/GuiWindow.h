// Base of every window: the open and close hooks and the transitions the window manager runs.
#pragma once

#include "engine/Component.h"

namespace bz {

class CanvasGroup;
class WindowToggle;

// A window's template carries on its root a CanvasGroup and a WindowToggle beside the
// window's own component (derived from this).
class GuiWindow : public Component {
public:
    // After the window was opened (its on transition has started).
    virtual void OnWindowOpen() {}
    // After the close transition has started, before the manager counts it closed.
    virtual void OnWindowClose() {}

    // The root takes touches again, the toggle plays its on transition, WINDOW_TOGGLE sounds.
    void OnOpenTransition();
    // The root stops taking touches, the toggle plays its off transition, WINDOW_TOGGLE sounds.
    void OnCloseTransition();

    // Full-screen windows that take the advert banner's strip too say so: a full-screen
    // advert, the guide's dim, and windows whose own layout already leaves the strip free.
    // Every other window is laid out below the strip while a banner shows.
    virtual bool CoversTopStrip() const { return false; }

    CanvasGroup* GetCanvasGroup() const;
    WindowToggle* GetToggle() const;

};

}  // namespace bz
