/*
 * Registers, one type at a time, the components that the screens' templates may use: whole windows
 * as well as the items and buttons placed inside them.
 */
#include "screens/ScreenComponents.h"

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
    // Nothing is discovered automatically: a new screen or item type needs its own line here and
    // its header included above.
    RegisterComponent<MenuView>();
    RegisterComponent<MergeView>();
    RegisterComponent<NewAnimalView>();
    RegisterComponent<PlayerLvUpView>();
    RegisterComponent<OfflineView>();
    RegisterComponent<UpgradeView>();
    RegisterComponent<StarExchangeView>();
    RegisterComponent<PitItem>();
    RegisterComponent<PetItem>();
    RegisterComponent<BoxItem>();
    RegisterComponent<MergeAnimalBtn>();
    RegisterComponent<UpgradeItem>();
    RegisterComponent<SettingView>();
    RegisterComponent<RateUsView>();
    RegisterComponent<ConfirmView>();
    RegisterComponent<ReviewDialogView>();
}

}  // namespace bz
