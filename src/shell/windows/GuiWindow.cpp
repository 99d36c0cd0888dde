/*
 * Switches a window between usable and closed. Both transitions set the touch flags first, then
 * let the toggle animate or, without one, set the node's active state directly, and play the same
 * sound. The CanvasGroup and the toggle are each optional.
 */
#include "shell/windows/GuiWindow.h"

#include "engine/Node.h"
#include "engine/Ui.h"
#include "engine/UiAnimation.h"
#include "shell/sound/SoundManager.h"

namespace bz {

CanvasGroup* GuiWindow::GetCanvasGroup() const {
    return GetNode().GetComponent<CanvasGroup>();
}

WindowToggle* GuiWindow::GetToggle() const {
    return GetNode().GetComponent<WindowToggle>();
}

void GuiWindow::OnOpenTransition() {
    if (CanvasGroup* group = GetCanvasGroup()) {
        // Undoes what OnCloseTransition set; a window opened again would otherwise ignore touches.
        group->interactable = true;
        group->blocksRaycasts = true;
    }
    if (WindowToggle* toggle = GetToggle()) {
        toggle->SwitchOn();
    } else {
        GetNode().SetActive(true);
    }
    SoundManager::Instance().PlayEffect(Effects::WINDOW_TOGGLE);
}

void GuiWindow::OnCloseTransition() {
    if (CanvasGroup* group = GetCanvasGroup()) {
        // Cut before the off transition begins, so a window on its way out can't be pressed.
        group->interactable = false;
        group->blocksRaycasts = false;
    }
    if (WindowToggle* toggle = GetToggle()) {
        toggle->SwitchOff();
    } else {
        // Without a toggle nothing would hide it.
        GetNode().SetActive(false);
    }
    SoundManager::Instance().PlayEffect(Effects::WINDOW_TOGGLE);
}

}  // namespace bz
