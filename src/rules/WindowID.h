// Names of every window and scene object (a name is also its template under
// Prefabs/Windows/), the display layers and the toast texts: said once, for rules and screens.
#pragma once

namespace bz {

// Holds compile-time names only. A misspelled constant fails to compile, where a misspelled string
// literal would go unnoticed until run time. Since the value doubles as the template's name,
// changing one means renaming its template as well; renaming just the constant has no such effect.
class WindowID final {
public:
    // Deleted so that no object can be created; the members are static and are reached through the
    // class name.
    WindowID() = delete;

    // These are pointers to text, so == against another char pointer compares addresses, not
    // letters; compare through std::string or std::string_view. As static constexpr members they
    // are implicitly inline since C++17, so many source files can include the header without a
    // separate definition.
    static constexpr const char* LoadingView = "LoadingView";
    static constexpr const char* GameView = "GameView";
    static constexpr const char* SettingView = "SettingView";
    static constexpr const char* GuideView = "GuideView";
    static constexpr const char* CommonLoadingView = "CommonLoadingView";
    static constexpr const char* MenuView = "MenuView";
    static constexpr const char* MergeView = "MergeView";
    static constexpr const char* CraftingView = "CraftingView";
    static constexpr const char* CraftingFailedView = "CraftingFailedView";
    static constexpr const char* PlanetView = "PlanetView";
    static constexpr const char* PlanetUIView = "PlanetUIView";
    static constexpr const char* NewAnimalView = "NewAnimalView";
    static constexpr const char* PlayerLvUpView = "PlayerLvUpView";
    static constexpr const char* UpgradeView = "UpgradeView";
    static constexpr const char* QuizView = "QuizView";
    static constexpr const char* RateUsView = "RateUsView";
    static constexpr const char* ConfirmView = "ConfirmView";
    static constexpr const char* ReviewDialogView = "ReviewDialogView";
    static constexpr const char* DetectionView = "DetectionView";
    static constexpr const char* StarExchangeView = "StarExchangeView";
    // The desktop's local offer wall.
    static constexpr const char* OfferWallView = "OfferWallView";
    static constexpr const char* OfflineView = "OfflineView";
    static constexpr const char* SceneryView = "SceneryView";
    static constexpr const char* BuildingView = "BuildingView";
    static constexpr const char* AnimalSelectView = "AnimalSelectView";
    static constexpr const char* MapView = "MapView";
    static constexpr const char* CloudTransition = "CloudTransition";
    static constexpr const char* Toast = "Toast";
    // The house advert that stands in for an ad network's full-screen advert, and its banner.
    static constexpr const char* AdvertView = "AdvertView";
    static constexpr const char* BannerAdView = "BannerAdView";
};

// Display layers: each names one canvas and one camera; a higher layer draws on top.
class UILayer final {
public:
    UILayer() = delete;

    // Plain int constants, not an enum: a layer fits any int parameter, but the compiler will not
    // reject a number that names no layer. Values 5 to 9 are free between OVERLAY_UPPER and
    // UI_TOP, so a layer could go there without renumbering, given its own canvas and camera.
    static constexpr int DEFAULT = 1;
    static constexpr int CAMERA_MOTION = 2;
    static constexpr int OVERLAY = 3;
    static constexpr int OVERLAY_UPPER = 4;
    static constexpr int UI_TOP = 10;
};

// Short messages shown on the toast strip.
class ToastID final {
public:
    ToastID() = delete;

    // The texts from here down to BOARD_FULL contain no placeholders and need no arguments.
    static constexpr const char* NO_COINS = "You don't have enough coins!";
    static constexpr const char* NO_GEMS = "You don't have enough gems!";
    static constexpr const char* NO_ADS = "No ads available now!";
    static constexpr const char* INVALID_OPERATION = "Invalid operation.";
    static constexpr const char* CONTENT_COPIED = "Contents has been successfully copied!";
    static constexpr const char* NETWORK_ERROR =
        "A network error occurred, please retry a moment later!";
    static constexpr const char* BACK_TO_MAIN_SCREENS =
        "That screen could not open. Back to your island!";
    static constexpr const char* NO_INCOME_FOR_FREE_COINS =
        "Free coins pay your income per second: assign a resident first!";
    static constexpr const char* BOARD_FULL = "The board is full! Merge or recycle first.";
    // Format strings: {0}, {1} are filled in where the toast is shown.
    static constexpr const char* GEMS_CLAIMED = "You have claimed {0} gems";
    static constexpr const char* COINS_CLAIMED = "You have claimed {0} coins";
    static constexpr const char* RESIDENT_REVOKED = "{0} has been revoked from the island.";
    // Takes two arguments in a fixed order, per tap and then per second; swapped ones would still
    // format without complaint. The arrows are not ASCII, so the text must be handled as UTF-8.
    static constexpr const char* RESIDENT_INCOME = "Coins Per Tap ↑: {0}  Coins Per Sec ↑: {1}";
    static constexpr const char* EXCHANGE_MINIMUM = "You need a minimum of {0} gems to exchange!";
    static constexpr const char* EXCHANGE_CLAIMED = "You have claimed {0} gems!";
    // This text promises both copies, the next one only the clipboard; choose by whether the file
    // was written, or the player will look for a backup that is not there.
    static constexpr const char* SAVE_COPIED = "Save copied to the clipboard and to the backup file.";
    static constexpr const char* SAVE_COPIED_NO_FILE =
        "Save copied to the clipboard (the backup file could not be written).";
    // The argument follows a colon, so it should read as a short reason; BACKUP_REFUSED works the
    // same way.
    static constexpr const char* SAVE_NOT_BACKED_UP = "Could not back up the save: {0}";
    static constexpr const char* NO_BACKUP = "No backup found on the clipboard or in the backup file.";
    static constexpr const char* BACKUP_REFUSED = "This backup can't be restored: {0}";
    static constexpr const char* SAVE_RESTORED = "Your save has been restored!";
};

}  // namespace bz
