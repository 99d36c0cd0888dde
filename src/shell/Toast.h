// The toast strip: short messages, newest first, each faded in, held and faded out.
#pragma once

#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/Tween.h"
#include "numbers/UniqueQueue.h"

namespace bz {

class CanvasGroup;
class Text;

class Toast final : public Component {
public:
    static constexpr float FadeSeconds = 0.5f;
    static constexpr float HoldSeconds = 2.0f;

    Text* _Content = nullptr;

    // Queues the text; a text already waiting is not queued twice.
    void ShowToast(const std::string& content);
    void SetOnClear(std::function<void()> f) { onClear = std::move(f); }
    void PlayInAnim();
    void PlayOutAnim();

    bool IsPlaying() const { return isPlaying; }
    size_t Waiting() const { return msgPipeline.Count(); }
    // The text on the strip now (empty before the first one).
    const std::string& Showing() const { return showing; }

    void Awake() override;
    void LateUpdate() override;
    void Load(TemplateReader& reader) override;

private:
    CanvasGroup& Group();

    UniqueQueue<std::string> msgPipeline{false};
    std::function<void()> onClear;
    std::string showing;
    Tween running;
    bool isPlaying = false;
};

}  // namespace bz
