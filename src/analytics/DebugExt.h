// The game's coloured debug log channels: one information line each, in the rich-text form
// "<color=#{0}>【{1}】{2}</color>" that the engine's console shows in colour.
#pragma once

#include <string>
#include <string_view>

namespace bz {

class DebugExt final {
public:
    DebugExt() = delete;

    static void Network(std::string_view logStr);
    static void Config(std::string_view logStr);
    static void Ads(std::string_view logStr);
    // Scratch lines while working on something: never written.
    static void Temp(std::string_view logStr);

    static std::string Format(std::string_view color, std::string_view channel,
                              std::string_view text);
};

}  // namespace bz
