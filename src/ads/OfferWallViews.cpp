/*
 * Two windows stand around the offer wall: one explains a refused device check and can start
 * another, the other lists the local wall's offers and sends taps to be credited. For the list,
 * control runs from the presenter, which opens the window, to Present, which builds the rows, then
 * from a tap through the wall and back to OnCredited on the main thread. The wall pointer marks an
 * active visit: Present sets it, closing clears it, and taps, refreshes and credits do nothing
 * without it. Whether an offer is done or pending is asked of the wall at each refresh, not stored
 * here.
 */
#include "ads/OfferWallViews.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "ads/MainThreadDispatcher.h"
#include "ads/OfferWallManager.h"
#include "engine/Layout.h"
#include "engine/Node.h"
#include "engine/Object.h"
#include "engine/Template.h"
#include "engine/Ui.h"
#include "network/DetectionConst.h"
#include "engine/NodeClone.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz {
namespace {

// A null node or one without a Button is accepted: nothing is bound and the handler is dropped.
void Bind(Node* node, std::function<void()> onClick) {
    if (Button* button = node ? node->GetComponent<Button>() : nullptr) {
        UIManager::Instance().BindBtnEvent(button, std::move(onClick));
    }
}

void SetText(Text* text, const std::string& value) {
    if (text) {
        text->text = value;
    }
}

// A missing row, child or Text component gives null, which SetText accepts, so a template without
// one of the labels still fills the others.
Text* TextAt(Node* row, std::string_view path) {
    Node* node = row ? row->Find(path) : nullptr;
    return node ? node->GetComponent<Text>() : nullptr;
}

void SetSprite(Node* node, const std::string& sprite) {
    if (Image* image = node ? node->GetComponent<Image>() : nullptr) {
        image->sprite = SpriteRef::Parse(sprite);
    }
}

UIManager* WindowManager() {
    return UIManager::HasInstance() ? &UIManager::Instance() : nullptr;
}

}  // namespace

// --- detection window ------------------------------------------------------------------------

void DetectionView::Load(TemplateReader& reader) {
    reader.Bind("_Header", _Header);
    reader.Bind("_Desc", _Desc);
    reader.Bind("_Acclaimation", _Acclaimation);
    reader.Bind("_Sprite", _Sprite);
    reader.Bind("_BtnConfirm", _BtnConfirm);
    reader.Bind("_BtnClose", _BtnClose);
}

void DetectionView::Awake() {
    Bind(_BtnConfirm, [this] { OnBtnConfirmClick(); });
    Bind(_BtnClose, [this] { OnBtnCloseClick(); });
}

// The texts are chosen anew at each opening, because ErrorType may have changed since the last
// one. A state without a text set leaves the labels and picture as they are.
void DetectionView::OnWindowOpen() {
    const DetectionTexts* set = DetectionTextsFor(OfferWallManager::ErrorType);
    if (!set) {
        return;
    }
    SetText(_Header, set->title);
    SetText(_Desc, set->content);
    SetText(_Acclaimation, set->confirm);
    if (_Sprite) {
        _Sprite->sprite = SpriteRef{std::string("Atlas/") + DetectionConst::Atlas, set->sprite};
    }
}

// The check answers later, so the window closes without waiting and does not show the new result.
void DetectionView::OnBtnConfirmClick() {
    OfferWallManager::CheckUserStateUnBlocked();
    UIManager::Instance().CloseWindow(WindowID::DetectionView);
}

void DetectionView::OnBtnCloseClick() {
    UIManager::Instance().CloseWindow(WindowID::DetectionView);
}

// --- the local offer wall --------------------------------------------------------------------

void OfferWallView::Load(TemplateReader& reader) {
    reader.Bind("_BtnClose", _BtnClose);
    reader.Bind("_List", _List);
    reader.Bind("_Content", _Content);
    reader.Bind("_RowTemplate", _RowTemplate);
    reader.Bind("_Status", _Status);
    reader.Bind("_Earned", _Earned);
}

void OfferWallView::Awake() {
    Bind(_BtnClose, [this] { OnBtnCloseClick(); });
    if (_RowTemplate) {
        // The template itself stays hidden; only its clones, switched on in Present, are seen.
        _RowTemplate->SetActive(false);
    }
}

// The wall is kept as a plain pointer and must outlive the visit. It has to be set before the rows
// are built, since RefreshRow returns early without it.
void OfferWallView::Present(LocalOfferWall& shownWall, const std::string& shownPlacement) {
    wall = &shownWall;
    placement = shownPlacement;
    earned = 0;
    ShowStatus("");
    SetText(_Earned, "");
    // Rows of an earlier visit are destroyed and then forgotten, so RowOf cannot hand out a node
    // that is gone.
    for (auto& [id, row] : rows) {
        row->Destroy();
    }
    rows.clear();
    if (!_Content || !_RowTemplate) {
        spdlog::error("offer wall: the window has no list to fill");
        return;
    }
    for (const OfferWallOffer& offer : wall->Offers()) {
        Node& row = CloneNode(*_RowTemplate, *_Content);
        row.SetActive(true);
        row.SetName("Offer_" + offer.id);
        // Entered before RefreshRow is called below, because that method finds the row through
        // this map.
        rows[offer.id] = &row;
        SetText(TextAt(&row, "Title"), offer.title);
        SetText(TextAt(&row, "Detail"), offer.detail);
        SetSprite(row.Find("Icon"), offer.icon);
        // The click handler outlives this loop, so it carries its own copy of the id instead of
        // the loop's reference.
        const std::string id = offer.id;
        Bind(row.Find("BtnDo"), [this, id] { OnOfferClick(id); });
        RefreshRow(offer);
    }
    // The layout is rebuilt once, after the last row is in, and only then is the scroll position
    // put back to zero.
    if (auto* layout = _Content->GetComponent<VerticalLayoutGroup>()) {
        layout->Rebuild();
    }
    if (auto* scroll = _List ? _List->GetComponent<ScrollRect>() : nullptr) {
        scroll->SetScrollOffset(0.0f);
    }
    GetNode().SetAsLastSibling();
}

Node* OfferWallView::RowOf(const std::string& offerId) const {
    auto it = rows.find(offerId);
    return it == rows.end() ? nullptr : it->second;
}

// Done is tested before pending, and only an offer that is neither has a live button. A 50-token
// offer reads "50 tokens" at first, "..." while its credit is pending and "DONE" once completed.
void OfferWallView::RefreshRow(const OfferWallOffer& offer) {
    Node* row = RowOf(offer.id);
    if (!row || !wall) {
        return;
    }
    const bool done = wall->IsCompleted(offer.id);
    const bool pending = wall->IsPending(offer.id);
    Node* button = row->Find("BtnDo");
    if (Button* b = button ? button->GetComponent<Button>() : nullptr) {
        b->interactable = !done && !pending;
    }
    SetSprite(button, done ? "Atlas/CommonAtlas:btn_grey" : "Atlas/CommonAtlas:btn_green");
    Text* label = TextAt(row, "BtnDo/Label");
    SetText(label, done ? "DONE" : pending ? "..." : fmt::format("{0} tokens", offer.tokens));
    if (label) {
        // The outline follows the button: grey when done, green to do.
        label->outline.color =
            done ? Color{0.35f, 0.39f, 0.47f, 1.0f} : Color{0.18f, 0.42f, 0.12f, 1.0f};
    }
    if (Node* tick = row->Find("Done")) {
        tick->SetActive(done);
    }
}

void OfferWallView::OnOfferClick(const std::string& offerId) {
    if (!wall) {
        return;
    }
    // The window may be gone by the time the answer arrives, so the queued step tests this
    // reference before using it.
    Ref<OfferWallView> self(this);
    wall->CompleteOffer(offerId, [self, offerId](OfferCredit result, int32_t) {
        // The provider answers on its own thread; the window lives on the main one.
        MainThreadDispatcher::Enqueue([self, offerId, result] {
            if (self) {
                self->OnCredited(offerId, result);
            }
        });
    });
    // Redrawn at once rather than on the answer, so that an offer now pending shows "..." and
    // refuses a second tap.
    for (const OfferWallOffer& offer : wall->Offers()) {
        if (offer.id == offerId) {
            RefreshRow(offer);
        }
    }
}

// An answer that comes after the window was closed finds no wall and is dropped here.
void OfferWallView::OnCredited(const std::string& offerId, OfferCredit result) {
    if (!wall) {
        return;
    }
    for (const OfferWallOffer& offer : wall->Offers()) {
        if (offer.id != offerId) {
            continue;
        }
        // The row is redrawn whatever the result, so after a failure the button is live again if
        // the wall no longer holds the offer as pending.
        RefreshRow(offer);
        switch (result) {
            case OfferCredit::Credited:
                // Only a fresh credit adds to the visit's sum: offers of 50 and 30 tokens bring it
                // to 80, while an offer that was already credited leaves it alone.
                earned += offer.tokens;
                // fmt::runtime turns off the compile-time check of the format string. One argument
                // is passed, so {0} is the only placeholder the text may use.
                ShowStatus(fmt::format(fmt::runtime(CreditedText), offer.tokens));
                SetText(_Earned, fmt::format("Earned now: {0} tokens", earned));
                break;
            case OfferCredit::AlreadyCredited:
                ShowStatus(AlreadyText);
                break;
            case OfferCredit::NoUser:
                ShowStatus(NoUserText);
                break;
            case OfferCredit::Refused:
            case OfferCredit::NetworkError:
                ShowStatus(FailedText);
                break;
        }
    }
}

void OfferWallView::ShowStatus(const std::string& message) {
    SetText(_Status, message);
    // The strip under the list shows only while it has something to say.
    if (Node* strip = _Status ? _Status->GetNode().Parent() : nullptr) {
        strip->SetActive(!message.empty());
    }
}

// The wall is told before the pointer is dropped. A second call finds no wall, so the placement is
// not dismissed twice.
void OfferWallView::OnBtnCloseClick() {
    if (wall) {
        wall->Dismiss(placement);
    }
    wall = nullptr;
    UIManager::Instance().CloseWindow(WindowID::OfferWallView);
}

// Both paths on which no list appears end in Dismiss, so the wall gets the same call as when the
// player closes the window.
void OfferWallPresenter::PresentOfferWall(LocalOfferWall& wall, const std::string& placement) {
    UIManager* ui = WindowManager();
    if (!ui) {
        spdlog::error("offer wall: no window manager to show placement {}", placement);
        wall.Dismiss(placement);
        return;
    }
    ui->OpenWindow(WindowID::OfferWallView, UILayer::UI_TOP);
    if (auto* view = ui->GetOpenedWindowComponent<OfferWallView>(WindowID::OfferWallView)) {
        view->Present(wall, placement);
    } else {
        wall.Dismiss(placement);
    }
}

OfferWallPresenter& OfferWallPresenter::Instance() {
    static OfferWallPresenter presenter;
    return presenter;
}

void RegisterOfferWallComponents() {
    RegisterComponent<DetectionView>();
    RegisterComponent<OfferWallView>();
}

}  // namespace bz
