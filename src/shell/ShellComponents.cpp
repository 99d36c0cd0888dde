/*
 * Registers the shell's windows, widgets and managers as component types, so that templates can be
 * written with them. GameApp::Build calls it before it creates a node.
 */
#include "shell/ShellComponents.h"

#include "engine/Template.h"
#include "engine/UiAnimation.h"
#include "engine/fx/Animator.h"
#include "shell/CloudTransition.h"
#include "shell/CollectingEffect.h"
#include "shell/EventListeners.h"
#include "shell/FloatingText.h"
#include "shell/GameManager.h"
#include "shell/GuiWindow.h"
#include "shell/GuideView.h"
#include "shell/LoadingViews.h"
#include "engine/NodeClone.h"
#include "shell/ProgressBar.h"
#include "shell/SmallWidgets.h"
#include "shell/SoundManager.h"
#include "shell/SpinnerBtn.h"
#include "shell/Toast.h"
#include "shell/TouchTrace.h"
#include "shell/UIManager.h"

namespace bz {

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
    // Being registered is not enough to be copied: CopyNode leaves out components without a
    // copier, so a copied collectable would come out without its animation.
    RegisterCopyable<CollectingAnimation>();
    // Window templates animate with it; the drawing target may register it first.
    if (!ComponentRegistry::Instance().Has("Animator")) {
        RegisterComponent<Animator>();
    }
}

}  // namespace bz
