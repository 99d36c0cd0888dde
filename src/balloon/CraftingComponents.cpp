/*
 * Registers the view and progress classes under the names given here, after the balloon model's
 * own components, then hands the tutorial its named places in the balloon window.
 */
#include "balloon/CraftingComponents.h"

#include "balloon/BalloonMarkers.h"
#include "balloon/CraftingFailedView.h"
#include "balloon/CraftingGuide.h"
#include "balloon/CraftingProgress.h"
#include "balloon/CraftingView.h"
#include "engine/Template.h"

namespace bz {

void RegisterCraftingComponents() {
    RegisterBalloonComponents();
    RegisterComponent<CraftingView>("CraftingView");
    RegisterComponent<CraftingFailedView>("CraftingFailedView");
    RegisterComponent<CraftingProgress>("CraftingProgress");
    RegisterCraftingGuideTargets();
}

}  // namespace bz
