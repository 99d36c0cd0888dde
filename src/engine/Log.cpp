/*
 * Builds a logger over a stderr sink and, given a data folder, a rotating file sink, then makes it
 * spdlog's default so later spdlog calls go through it.
 */
#include "engine/Log.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <vector>

namespace bz {

void InitLog(const std::filesystem::path& dataDir, const std::string& level) {
    std::vector<spdlog::sink_ptr> sinks;
    sinks.push_back(std::make_shared<spdlog::sinks::stderr_color_sink_mt>());
    if (!dataDir.empty()) {
        std::error_code ec;
        const auto dir = dataDir / "logs";
        // The error_code form does not throw, so trouble with the folder shows up when the file
        // sink opens.
        std::filesystem::create_directories(dir, ec);
        try {
            sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
                (dir / "balloonzoo.log").string(), 5 * 1024 * 1024, 3));
        } catch (const spdlog::spdlog_ex& e) {
            // No log file is no reason to stop the game; say so on stderr.
            sinks.front()->log(spdlog::details::log_msg("log", spdlog::level::warn,
                                                        std::string("no log file: ") + e.what()));
        }
    }
    auto logger = std::make_shared<spdlog::logger>("balloonzoo", sinks.begin(), sinks.end());
    // from_str maps an unknown name to off, so such a level logs nothing.
    logger->set_level(spdlog::level::from_str(level));
    logger->flush_on(spdlog::level::warn);
    spdlog::set_default_logger(logger);
}

}  // namespace bz
