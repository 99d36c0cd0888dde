// The map screen: a picture of the islands and a close button.
#pragma once

#include "shell/windows/GuiWindow.h"

namespace bz {

class Button;
class Node;

class MapView final : public GuiWindow {
public:
    Button* _BtnClose = nullptr;
    Node* _Container = nullptr;

    void BindEvents();
    void OnCloseBtnClick();

    void Awake() override { BindEvents(); }
    void Load(TemplateReader& reader) override;

private:
    bool bound = false;
};

}  // namespace bz
