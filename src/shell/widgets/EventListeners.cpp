/*
 * Passes each pointer event on to a std::function that other code has set on the component. A slot
 * may stay empty: every handler tests its own first, since calling an empty std::function throws
 * std::bad_function_call.
 */
#include "shell/widgets/EventListeners.h"

namespace bz {

void UGUIClickEventListener::OnPointerClick(PointerEventData& event) {
    if (event.button != PointerButton::Primary || !onClick) {
        return;
    }
    onClick();
}

void UGUIDragEventListener::OnBeginDrag(PointerEventData& event) {
    if (onBeginDrag) {
        onBeginDrag(event);
    }
}

void UGUIDragEventListener::OnDrag(PointerEventData& event) {
    if (onDrag) {
        onDrag(event);
    }
}

void UGUIDragEventListener::OnEndDrag(PointerEventData& event) {
    if (onEndDrag) {
        onEndDrag(event);
    }
}

void UGUIDropEventListener::OnDrop(PointerEventData& event) {
    if (Action) {
        Action(event);
    }
}

}  // namespace bz
