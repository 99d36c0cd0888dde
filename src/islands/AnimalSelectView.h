// The resident screen: every animal that may live in the current building, with its income,
// and the button that assigns it or sends it away.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/Object.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "shell/windows/GuiWindow.h"
#include "shell/windows/ViewUtils.h"
#include "tables/AnimalCSVAutoModel.h"

namespace bz {

class Animator;
class Button;
class Image;
class Node;
class ScrollRect;
class Text;

class AnimalSelectItem final : public Component {
public:
    Text* _Name = nullptr;
    Text* _TapRevenue = nullptr;
    Text* _IdleRevenue = nullptr;
    Text* _ActionState = nullptr;
    Image* _Sprite = nullptr;
    Button* _BtnAction = nullptr;

    AnimalCSVAutoModel config;
    bool isUnlocked = false;
    bool isInUse = false;

    void UpdateItem(int32_t animalId, bool inUse);
    void OnActionBtnClick();

    void Awake() override;
    void Load(TemplateReader& reader) override;

private:
    void SetAttention(bool playing);
    bool bound = false;
};

class AnimalSelectView final : public GuiWindow {
public:
    using Entry = std::pair<int32_t, bool>;  // animal id, lives in the building now
    using Binder = ViewUtils::ItemListBinder<Entry, Ref<AnimalSelectItem>>;

    Text* _Name = nullptr;
    Text* _Capacity = nullptr;
    Button* _BtnClose = nullptr;
    Node* _Container = nullptr;
    // The masked area the rows scroll in (its ScrollRect moves _Container, whose vertical
    // layout group stacks the rows).
    Node* _Viewport = nullptr;

    static constexpr const char* ITEM_TEMPLATE = "AnimalSelectItem";

    void OnWindowOpen() override;
    void OnWindowClose() override;
    void UpdateView();
    void OnCloseBtnClick();
    void OnResidentChanged(const Messages::PlanetResidentChange& msg);

    const std::vector<Ref<AnimalSelectItem>>& Items() const;

    void Awake() override;
    void OnDestroy() override;
    void Load(TemplateReader& reader) override;

    // Moves the rows by dy pixels (positive: up), kept within the list.
    void Scroll(float dy);
    float ScrollOffset() const;

private:
    BusSubscription residentSub;
    void LayoutRows();
    ScrollRect* List() const;

    std::vector<Entry> entries;
    std::unique_ptr<Binder> itemListBinder;
};

}  // namespace bz
