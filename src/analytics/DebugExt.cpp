/*
 * Wraps text in a channel tag with a fixed colour for each channel and logs it at information
 * level; Temp discards its text.
 */
#include "analytics/DebugExt.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace bz {

// Braces inside the text are kept, since only the pattern is parsed.
std::string DebugExt::Format(std::string_view color, std::string_view channel,
                             std::string_view text) {
    return fmt::format("<color=#{0}>【{1}】{2}</color>", color, channel, text);
}

void DebugExt::Network(std::string_view logStr) {
    spdlog::info(Format("C71585", "Network", logStr));
}

void DebugExt::Config(std::string_view logStr) {
    spdlog::info(Format("2E8B57", "Config", logStr));
}

void DebugExt::Ads(std::string_view logStr) {
    spdlog::info(Format("FF4500", "Ads", logStr));
}

void DebugExt::Temp(std::string_view) {}

}  // namespace bz
