/*
 * Shows queued messages one at a time. ShowToast only queues; LateUpdate takes the next text when
 * nothing is playing, sizes and places the strip, and starts PlayInAnim, whose sequence ends by
 * calling PlayOutAnim. isPlaying stays true through both fades and the hold, 0.5 + 2 + 0.5 = 3
 * seconds, and clearing it lets a later LateUpdate start the next text.
 */
#include "shell/widgets/Toast.h"

#include <algorithm>

#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/Ui.h"
#include "engine/World.h"

namespace bz {

glm::vec2 Toast::SizeFor(std::string_view text, int fontSize) {
    // Rounded letters of the UI font average a little over half their size in width.
    constexpr float kAdvance = 0.56f;
    constexpr float kPadding = 110.0f;  // the text's inset plus the strip's rounded ends
    constexpr float kMinWidth = 360.0f;
    constexpr float kMaxWidth = 960.0f;
    size_t glyphs = 0;
    for (unsigned char c : text) {
        glyphs += (c & 0xC0) != 0x80 ? 1 : 0;  // count UTF-8 lead bytes only
    }
    // At font size 40, 20 glyphs need 448 + 110 = 558; 38 glyphs need 851.2 + 110 = 961.2, over
    // the limit, so they get the taller strip.
    const float width = static_cast<float>(glyphs) * static_cast<float>(fontSize) * kAdvance;
    if (width + kPadding <= kMaxWidth) {
        return {std::max(kMinWidth, width + kPadding), 130.0f};
    }
    return {kMaxWidth, 190.0f};
}

CanvasGroup& Toast::Group() {
    return GetNode().GetOrAddComponent<CanvasGroup>();
}

void Toast::Awake() {
    // The strip never takes touches away from the screen below it.
    Group().blocksRaycasts = false;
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
        GetNode().SetSizeDelta(SizeFor(showing, _Content->fontSize));
    }
    // Asked once per message, so a pop-up that opens midway doesn't move the strip.
    const bool overPopUp = popUpOpen && popUpOpen();
    const glm::vec3 at = GetNode().LocalPosition();
    GetNode().SetLocalPosition({at.x, overPopUp ? UnderPopUpY : IslandY, at.z});
    PlayInAnim();
}

void Toast::PlayInAnim() {
    isPlaying = true;
    CanvasGroup& group = Group();
    group.alpha = 0.0f;
    // Stops an earlier tween from driving the same alpha or calling PlayOutAnim late.
    running.Kill();
    running = NewSequence(GetNode())
                  .Append(DoFade(group, 1.0f, FadeSeconds))
                  .AppendInterval(HoldSeconds)
                  .AppendCallback([this] { PlayOutAnim(); });
}

void Toast::PlayOutAnim() {
    running = DoFade(Group(), 0.0f, FadeSeconds).OnComplete([this] {
        isPlaying = false;
        // Runs once the queue has drained, not after each message.
        if (msgPipeline.Empty() && onClear) {
            onClear();
        }
    });
}

void Toast::Load(TemplateReader& reader) {
    reader.Bind("_Content", _Content);
}

}  // namespace bz
