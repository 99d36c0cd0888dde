// Small helpers the screens share: number texts, sprite lookup by table names, design events.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Ui.h"

namespace bz {

class Node;

namespace ScreenUtils {

// "1,234,567": whole number with thousands groups.
std::string FormatN0(int64_t value);
// One decimal, with the device's decimal separator: "12.5".
std::string FormatF1(double value);
// The sprite a table row names (ResourcePool::TableSprite).
SpriteRef TableSprite(const std::vector<std::string>& atlasAndSprite);
SpriteRef AtlasSprite(std::string_view atlas, std::string_view sprite);
void SetSprite(Image* image, const SpriteRef& sprite);
void SetText(Text* text, std::string value);
void SetActive(Node* node, bool active);
void SetActive(Component* component, bool active);
bool IsActive(const Component* component);
// Sends the design event "Game_Action:{a}:{b}".
void DesignEvent(std::string_view a, std::string_view b);

}  // namespace ScreenUtils
}  // namespace bz
