// Records the lines the default logger writes while it lives (the lines still go out too).
#pragma once

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace bz::test {

class LogCapture final {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Lines at warning level or above, without time stamps.
    std::vector<std::string> Problems() const;
    // How many of those contain `text`.
    int Count(const std::string& text) const;

private:
    class Sink;
    std::shared_ptr<Sink> sink;
};

}  // namespace bz::test
