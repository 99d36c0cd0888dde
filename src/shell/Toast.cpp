/*
 * Shows queued messages one at a time. LateUpdate takes the next one when the strip is free, the
 * fade-in sequence ends by starting the fade-out, and the end of that frees the strip again.
 */
#include "shell/Toast.h"

#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/Ui.h"
#include "engine/World.h"

namespace bz {

CanvasGroup& Toast::Group() {
    return GetNode().GetOrAddComponent<CanvasGroup>();
}

void Toast::Awake() {
    // The strip never takes touches away from the screen below it.
    Group().blocksRaycasts = false;
    // A message already playing keeps its alpha.
    if (!isPlaying) {
        Group().alpha = 0.0f;
    }
}

void Toast::ShowToast(const std::string& content) {
    msgPipeline.Add(content);
}

void Toast::LateUpdate() {
    if (msgPipeline.Empty() || isPlaying) {
        return;
    }
    showing = msgPipeline.Dequeue();
    if (_Content) {
        _Content->SetText(showing);
    }
    PlayInAnim();
}

void Toast::PlayInAnim() {
    isPlaying = true;
    CanvasGroup& group = Group();
    group.alpha = 0.0f;
    // Two tweens must not drive the same alpha.
    running.Kill();
    running = NewSequence(GetNode())
                  .Append(DoFade(group, 1.0f, FadeSeconds))
                  .AppendInterval(HoldSeconds)
                  .AppendCallback([this] { PlayOutAnim(); });
}

void Toast::PlayOutAnim() {
    running = DoFade(Group(), 0.0f, FadeSeconds).OnComplete([this] {
        // Reached 0.5 + 2 + 0.5 = 3 seconds after the start; until then LateUpdate leaves the
        // queue alone.
        isPlaying = false;
        if (msgPipeline.Empty() && onClear) {
            onClear();
        }
    });
}

void Toast::Load(TemplateReader& reader) {
    reader.Bind("_Content", _Content);
}

}  // namespace bz
