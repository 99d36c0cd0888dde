// The "Network" and "Config" log channels of the server services: one information line each,
// coloured the way the game's log viewer expects. Never pass a secret.
#pragma once

#include <spdlog/spdlog.h>

#include <string_view>

namespace bz::netlog {

inline void Channel(std::string_view color, std::string_view channel, std::string_view text) {
    spdlog::info("<color=#{}>【{}】{}</color>", color, channel, text);
}
inline void Network(std::string_view text) {
    Channel("C71585", "Network", text);
}
inline void Config(std::string_view text) {
    Channel("2E8B57", "Config", text);
}

}  // namespace bz::netlog
