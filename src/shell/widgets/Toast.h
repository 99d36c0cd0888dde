// The toast strip: short messages, newest first, each faded in, held and faded out.
#pragma once

#include <functional>
#include <glm/vec2.hpp>
#include <string>
#include <string_view>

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
    // Where the strip's centre sits, above the screen's centre: over the island, or, while a
    // pop-up is open, low under the pop-up's panel so it covers none of its content.
    static constexpr float IslandY = 380.0f;
    static constexpr float UnderPopUpY = -830.0f;

    // The strip's size for a text: as wide as the text needs (a short word gets a short strip),
    // up to the widest strip, then a second line.
    static glm::vec2 SizeFor(std::string_view text, int fontSize);

    Text* _Content = nullptr;

    // Queues the text; a text already waiting is not queued twice.
    void ShowToast(const std::string& content);
    void SetOnClear(std::function<void()> f) { onClear = std::move(f); }
    // Asked as each message starts: is a pop-up open now?
    void SetPopUpOpen(std::function<bool()> f) { popUpOpen = std::move(f); }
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
    std::function<bool()> popUpOpen;
    std::string showing;
    Tween running;
    bool isPlaying = false;
};

}  // namespace bz
