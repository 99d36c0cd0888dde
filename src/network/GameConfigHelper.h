// Opens the login answer and spreads it over the user session, the remote configuration and
// the stored server time.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "numbers/Singleton.h"

namespace bz {

// Member names of the login document.
struct GameConfigConst final {
    static constexpr const char* USER = "user";
    static constexpr const char* USER_DATA = "user_data";
    static constexpr const char* CONFIG = "config";
    static constexpr const char* BANNER_CONFIG = "banner_config";
    static constexpr const char* SWITCH_CONFIG = "switch_config";
    static constexpr const char* VIDEO_CONFIG = "video_config";
    static constexpr const char* INTERSTITAL_CONFIG = "interstitial_config";
    static constexpr const char* CUSTOM_CONFIG = "custom_config";
    static constexpr const char* Num_Of_Day = "num_of_day";
    static constexpr const char* Interstitial_Switch = "interstitial_switch";
    static constexpr const char* TIMESTAMP_MILLI = "timestamp_milli";
};

// A login answer the game cannot use: not an envelope, not decryptable, not JSON, or a user
// record without a user id. The login treats it as a failed attempt.
class LoginAnswerError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class GameConfigHelper final : public Singleton<GameConfigHelper> {
public:
    // Server answers larger than this are refused before parsing.
    static constexpr size_t kMaxAnswerBytes = 1024 * 1024;
    static constexpr int kMaxAnswerDepth = 64;

    bool isLogin = false;
    bool IsLogin() const { return isLogin; }

    // Applies a login answer (the raw envelope). Throws LoginAnswerError when the envelope or
    // the document cannot be read; a section of the wrong shape keeps its default with a
    // warning and the rest is applied.
    void ParseJson(std::string_view jsonStr);
    // Stores the session token of the envelope's meta and returns the plaintext of its data.
    std::string DecodeResponse(std::string_view outputStr);

    // Runs right after a switch_config section was applied (the offer wall and device check
    // start there).
    std::function<void()> onSwitchConfig;

private:
    friend class Singleton<GameConfigHelper>;
    GameConfigHelper() = default;
};

}  // namespace bz
