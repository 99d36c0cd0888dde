// Pointer listeners the window manager attaches to UI objects: click, drag and drop.
#pragma once

#include <functional>

#include "engine/Component.h"
#include "engine/Input.h"
#include "engine/Ui.h"

namespace bz {

using ClickDelegate = std::function<void()>;
using DragEvent = std::function<void(PointerEventData&)>;
using DropEvent = std::function<void(PointerEventData&)>;

// Calls onClick on a click made with the primary button; other buttons are ignored.
class UGUIClickEventListener final : public Component, public IPointerClickHandler {
public:
    ClickDelegate onClick;

    void OnPointerClick(PointerEventData& event) override;
};

// Forwards begin-drag, drag and end-drag; drops on it are not its business.
class UGUIDragEventListener final : public Component,
                                    public IBeginDragHandler,
                                    public IDragHandler,
                                    public IEndDragHandler {
public:
    DragEvent onBeginDrag;
    DragEvent onDrag;
    DragEvent onEndDrag;

    void OnBeginDrag(PointerEventData& event) override;
    void OnDrag(PointerEventData& event) override;
    void OnEndDrag(PointerEventData& event) override;
};

class UGUIDropEventListener final : public Component, public IDropHandler {
public:
    DropEvent Action;

    void OnDrop(PointerEventData& event) override;
};

}  // namespace bz
