/*
 * Closes the map window from its close button; Load must have filled the button field before Awake
 * binds it.
 */
#include "islands/MapView.h"

#include "engine/Template.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz {

void MapView::BindEvents() {
    // Keeps a repeated Awake from binding the click twice.
    if (bound) {
        return;
    }
    bound = true;
    UIManager::Instance().BindBtnEvent(_BtnClose, [this] { OnCloseBtnClick(); });
}

void MapView::OnCloseBtnClick() {
    UIManager::Instance().CloseWindow(WindowID::MapView);
}

void MapView::Load(TemplateReader& reader) {
    reader.Bind("_BtnClose", _BtnClose);
    reader.Bind("_Container", _Container);
}

}  // namespace bz
