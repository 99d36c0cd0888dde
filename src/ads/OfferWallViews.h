// The windows in front of and on the offer wall: the detection window that tells the player why
// the device check refused, and the local offer wall's full-screen list of sample offers.
#pragma once

#include <map>
#include <string>

#include "platform/LocalOfferWall.h"
#include "shell/windows/GuiWindow.h"

namespace bz {

class Image;
class Node;
class Text;

class DetectionView final : public GuiWindow {
public:
    Text* _Header = nullptr;
    Text* _Desc = nullptr;
    Text* _Acclaimation = nullptr;
    Image* _Sprite = nullptr;
    Node* _BtnConfirm = nullptr;
    Node* _BtnClose = nullptr;

    void OnBtnConfirmClick();
    void OnBtnCloseClick();

    void Awake() override;
    void OnWindowOpen() override;
    void Load(TemplateReader& reader) override;
};

// The local wall on screen: one row per offer; a row's button does the offer, and the local
// provider asks the game server to credit its tokens.
class OfferWallView final : public GuiWindow {
public:
    static constexpr const char* CreditedText = "+{0} tokens! Exchange them for gems in Settings.";
    static constexpr const char* AlreadyText = "This offer was already credited.";
    static constexpr const char* FailedText = "The offer could not be credited, please retry.";
    static constexpr const char* NoUserText = "Log in first to earn tokens.";

    Node* _BtnClose = nullptr;
    Node* _List = nullptr;     // the scroll viewport
    Node* _Content = nullptr;  // rows go here
    Node* _RowTemplate = nullptr;
    Text* _Status = nullptr;
    Text* _Earned = nullptr;

    // Fills the list from the wall (main thread).
    void Present(LocalOfferWall& wall, const std::string& placement);
    void OnBtnCloseClick();
    // What a tap on the offer's button does.
    void OnOfferClick(const std::string& offerId);
    // The row of an offer, or null.
    Node* RowOf(const std::string& offerId) const;
    int32_t EarnedThisVisit() const { return earned; }

    void Awake() override;
    void Load(TemplateReader& reader) override;

private:
    void RefreshRow(const OfferWallOffer& offer);
    void ShowStatus(const std::string& message);
    void OnCredited(const std::string& offerId, OfferCredit result);

    LocalOfferWall* wall = nullptr;
    std::string placement;
    std::map<std::string, Node*> rows;
    int32_t earned = 0;
};

// Opens OfferWallView for the local wall.
class OfferWallPresenter final : public IOfferWallPresenter {
public:
    void PresentOfferWall(LocalOfferWall& wall, const std::string& placement) override;
    static OfferWallPresenter& Instance();
};

void RegisterOfferWallComponents();

}  // namespace bz
