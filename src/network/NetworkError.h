// The one failure report of every server call: how it ended, the HTTP status, a message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bz {

enum class ErrorState : int {
    Unknown = 0,
    Error = 1,
    Aborted = 2,
    ConnectionTimedOut = 3,
    TimedOut = 4
};

std::string_view ErrorStateName(ErrorState state);

struct NetworkError final {
    ErrorState state = ErrorState::Unknown;
    int32_t code = 0;  // HTTP status, 0 without a response
    std::optional<std::string> message;

    // "Request state :{0}\n Return code:{1}\n message:{2}"
    std::string ToString() const;
};

// The JSON body a server sends with an error status.
struct ErrorMessageEntity final {
    std::optional<std::string> code;
    std::optional<std::string> message;
};

}  // namespace bz
