/*
 * Keeps the named target providers in one map shared by the whole program, and fills a hint
 * panel's settings from its template. Find calls the provider anew each time, so a moving place is
 * followed.
 */
#include "shell/tutorial/GuideHint.h"

#include <map>

#include "engine/Template.h"

namespace bz {
namespace {

// Built on first use, so registration does not depend on the order of static initialisation. The
// transparent comparison lets Find search by string_view without making a string.
std::map<std::string, GuideTargets::Provider, std::less<>>& Providers() {
    static std::map<std::string, GuideTargets::Provider, std::less<>> providers;
    return providers;
}

}  // namespace

// --- GuideTargets --------------------------------------------------------------------------

void GuideTargets::Set(std::string name, Provider provider) {
    Providers()[std::move(name)] = std::move(provider);
}

std::optional<Rect> GuideTargets::Find(std::string_view name) {
    auto it = Providers().find(name);
    // An empty function is treated like an unknown name, since calling it would throw.
    return it != Providers().end() && it->second ? it->second() : std::nullopt;
}

// --- GuideHint -----------------------------------------------------------------------------

void GuideHint::Load(TemplateReader& reader) {
    reader.Read("_Target", _Target);
    reader.Read("_DragFrom", _DragFrom);
    reader.Read("_BlockOutside", _BlockOutside);
    reader.Read("_HolePadding", _HolePadding);
    reader.Read("_DimAlpha", _DimAlpha);
    reader.Read("_HideWithoutTarget", _HideWithoutTarget);
    reader.ReadEnum("_BubbleDock", _BubbleDock, {"Auto", "Away"});
    reader.Read("_BubbleLowY", _BubbleLowY);
    reader.Read("_BubbleHighY", _BubbleHighY);
    reader.Read("_BubbleGap", _BubbleGap);
    reader.Bind("_Hand", _Hand);
    reader.Bind("_Bubble", _Bubble);
    reader.Bind("_Caption", _Caption);
}

}  // namespace bz
