/*
 * Hooks a private sink into spdlog's default logger for the object's lifetime and keeps the text
 * of warnings and worse. The constructor adds the sink, the destructor removes that same one, and
 * Problems and Count work on copies of its lines.
 */
#include "LogCapture.h"

#include <algorithm>

namespace bz::test {

class LogCapture::Sink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<std::string> Lines() {
        // base_sink holds this mutex around sink_it_, so a read never meets a half-finished append
        // from another thread.
        std::lock_guard<std::mutex> guard(mutex_);
        return lines;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (msg.level >= spdlog::level::warn) {
            lines.emplace_back(msg.payload.data(), msg.payload.size());
        }
    }
    void flush_() override {}

private:
    std::vector<std::string> lines;
};

LogCapture::LogCapture() : sink(std::make_shared<Sink>()) {
    spdlog::default_logger()->sinks().push_back(sink);
}

LogCapture::~LogCapture() {
    auto& sinks = spdlog::default_logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

std::vector<std::string> LogCapture::Problems() const {
    return sink->Lines();
}

int LogCapture::Count(const std::string& text) const {
    const auto lines = Problems();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(text) != std::string::npos;
    }));
}

}  // namespace bz::test
