/*
 * Gives failures a readable form: ErrorStateName() maps the state to fixed text, and ToString()
 * joins it with the code and the message, an absent message printing as empty.
 */
#include "network/NetworkError.h"

#include <fmt/format.h>

namespace bz {

std::string_view ErrorStateName(ErrorState state) {
    switch (state) {
        case ErrorState::Unknown:
            return "Unknown";
        case ErrorState::Error:
            return "Error";
        case ErrorState::Aborted:
            return "Aborted";
        case ErrorState::ConnectionTimedOut:
            return "ConnectionTimedOut";
        case ErrorState::TimedOut:
            return "TimedOut";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "Unknown";
}

std::string NetworkError::ToString() const {
    return fmt::format("Request state :{}\n Return code:{}\n message:{}", ErrorStateName(state),
                       code, message.value_or(""));
}

}  // namespace bz
