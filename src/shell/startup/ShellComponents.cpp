/*
 * Registers the window, widget and manager types of the shell with the component registry, so that
 * templates can name them. Each type is registered by one call; Animator alone is first looked up,
 * since other code may have registered it already.
 */
#include "shell/startup/ShellComponents.h"

#include "engine/Template.h"
#include "engine/UiAnimation.h"
#include "engine/fx/Animator.h"
#include "shell/widgets/CloudTransition.h"
#include "shell/widgets/CollectingEffect.h"
#include "shell/widgets/EventListeners.h"
#include "shell/widgets/FloatingText.h"
#include "shell/startup/GameManager.h"
#include "shell/windows/GuiWindow.h"
#include "shell/tutorial/GuideView.h"
#include "shell/startup/LoadingViews.h"
#include "engine/NodeClone.h"
#include "shell/widgets/ProgressBar.h"
#include "shell/widgets/SmallWidgets.h"
#include "shell/sound/SoundManager.h"
#include "shell/widgets/SpinnerBtn.h"
#include "shell/widgets/Toast.h"
#include "shell/widgets/TouchTrace.h"
#include "shell/windows/UIManager.h"

namespace bz {

// Has to run before a template that uses one of these types is loaded.
void RegisterShellComponents() {
    // Windows by their window names.
    RegisterComponent<LoadingView>();
    RegisterComponent<CommonLoadingView>();
    RegisterComponent<GuiWindow>();
    RegisterComponent<GuideView>();
    RegisterComponent<GuideHint>();
    // Scene objects and widgets.
    RegisterComponent<Toast>();
    RegisterComponent<CloudTransition>();
    RegisterComponent<TouchTrace>();
    RegisterComponent<FloatingText>();
    RegisterComponent<ProgressBar>();
    RegisterComponent<SpinnerBtn>();
    RegisterComponent<CollectingEffectController>();
    RegisterComponent<CollectingAnimation>();
    RegisterComponent<UGUIClickEventListener>();
    RegisterComponent<UGUIDragEventListener>();
    RegisterComponent<UGUIDropEventListener>();
    RegisterComponent<AnimatorExt>();
    RegisterComponent<HintDot>();
    // Managers, for scenes written as templates.
    RegisterComponent<UIManager>();
    RegisterComponent<SoundManager>();
    RegisterComponent<GameManager>();
    // A second registration for the same type, beside the one above: this one marks it as
    // copyable, which the other types in this function are not.
    RegisterCopyable<CollectingAnimation>();
    // Window templates animate with it; the drawing target may register it first.
    if (!ComponentRegistry::Instance().Has("Animator")) {
        // Reached only when the name is still free, so an Animator registered earlier keeps its
        // entry.
        RegisterComponent<Animator>();
    }
}

}  // namespace bz
