#include "screens/ScreenComponents.h"

#include "ads/AdsServices.h"
#include "engine/Template.h"
#include "screens/MenuView.h"
#include "screens/MergeItems.h"
#include "screens/MergeView.h"
#include "screens/RewardViews.h"
#include "screens/StarExchangeView.h"
#include "screens/SettingView.h"
#include "screens/UpgradeView.h"

namespace bz {

void RegisterScreenComponents() {
    RegisterComponent<MenuView>("MenuView");
    RegisterComponent<MergeView>("MergeView");
    RegisterComponent<NewAnimalView>("NewAnimalView");
    RegisterComponent<PlayerLvUpView>("PlayerLvUpView");
    RegisterComponent<OfflineView>("OfflineView");
    RegisterComponent<UpgradeView>("UpgradeView");
    RegisterComponent<StarExchangeView>("StarExchangeView");
    RegisterComponent<PitItem>("PitItem");
    RegisterComponent<PetItem>("PetItem");
    RegisterComponent<BoxItem>("BoxItem");
    RegisterComponent<MergeAnimalBtn>("MergeAnimalBtn");
    RegisterComponent<UpgradeItem>("UpgradeItem");
    RegisterComponent<SettingView>("SettingView");
    RegisterComponent<RateUsView>("RateUsView");
    RegisterComponent<ConfirmView>("ConfirmView");
    RegisterComponent<ReviewDialogView>("ReviewDialogView");
    InstallDesktopReview();
    InstallAdsServices();
}

}  // namespace bz
