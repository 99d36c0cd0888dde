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
#include "shell/NodeCopy.h"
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
    RegisterComponent<LoadingView>("LoadingView");
    RegisterComponent<CommonLoadingView>("CommonLoadingView");
    RegisterComponent<GuiWindow>("GuiWindow");
    RegisterComponent<GuideView>("GuideView");
    RegisterComponent<GuideHint>("GuideHint");
    // Scene objects and widgets.
    RegisterComponent<Toast>("Toast");
    RegisterComponent<CloudTransition>("CloudTransition");
    RegisterComponent<TouchTrace>("TouchTrace");
    RegisterComponent<FloatingText>("FloatingText");
    RegisterComponent<ProgressBar>("ProgressBar");
    RegisterComponent<SpinnerBtn>("SpinnerBtn");
    RegisterComponent<CollectingEffectController>("CollectingEffectController");
    RegisterComponent<CollectingAnimation>("CollectingAnimation");
    RegisterComponent<UGUIClickEventListener>("UGUIClickEventListener");
    RegisterComponent<UGUIDragEventListener>("UGUIDragEventListener");
    RegisterComponent<UGUIDropEventListener>("UGUIDropEventListener");
    RegisterComponent<AnimatorExt>("AnimatorExt");
    RegisterComponent<HintDot>("HintDot");
    // Managers, for scenes written as templates.
    RegisterComponent<UIManager>("UIManager");
    RegisterComponent<SoundManager>("SoundManager");
    RegisterComponent<GameManager>("GameManager");
    RegisterCopyable<CollectingAnimation>();
    // Window templates animate with it; the drawing target may register it first.
    if (!ComponentRegistry::Instance().Has("Animator")) {
        RegisterComponent<Animator>("Animator");
    }
}

}  // namespace bz
