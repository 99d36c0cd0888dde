// The upgrade screen: the six bonuses with their level, value now and next, sold for gems.
#pragma once

#include <optional>
#include <vector>

#include "rules/MessageBus.h"
#include "shell/windows/GuiWindow.h"
#include "shell/windows/ViewUtils.h"
#include "tables/LevelUpCSVAutoModel.h"

namespace bz {

class Button;
class Image;
class Node;
class Text;

class UpgradeItem final : public Component {
public:
    Image* _Sprite = nullptr;
    Text* _Lv = nullptr;
    Text* _Name = nullptr;
    Text* _PrevVal = nullptr;
    Text* _NxtVal = nullptr;
    Text* _GemsNum = nullptr;
    Node* _BtnGem = nullptr;
    Node* _BtnVideo = nullptr;
    // The row last given to UpdateItem, held by value so the item does not depend on the view's
    // vector. Empty until the first update, and a click on the gem button does nothing while it
    // is.
    std::optional<LevelUpCSVAutoModel> localModel;

    void UpdateItem(const LevelUpCSVAutoModel* row = nullptr);
    void OnBtnGemClick();

    void Start() override;
    void Load(TemplateReader& reader) override;
};

class UpgradeView final : public GuiWindow {
public:
    Node* _BtnClose = nullptr;
    Node* _Container = nullptr;
    // Rows stand one under the other, this far apart.
    float _Spacing = 186.0f;

    // May be called only after Awake has filled the binder. Entries can be null where the item
    // template was not found.
    const std::vector<UpgradeItem*>& Items() const { return itemListBinder->Views; }
    void Refresh();

    void Awake() override;
    void OnWindowOpen() override;
    void OnWindowClose() override;
    void OnDestroy() override;
    void Load(TemplateReader& reader) override;

private:
    // Held while the window is open; resetting it ends the calls to Refresh.
    BusSubscription buffSub;
    using Binder = ViewUtils::ItemListBinder<LevelUpCSVAutoModel, UpgradeItem*>;
    // Cleared and refilled from the table on each Refresh.
    std::vector<LevelUpCSVAutoModel> rows;
    std::optional<Binder> itemListBinder;
};

}  // namespace bz
