// One guarded login attempt: at most one login request of the retry path in flight.
#pragma once

#include <functional>

#include "numbers/Singleton.h"

namespace bz {

using LoginSuccessCallback = std::function<void()>;
using LoginFailureCallback = std::function<void()>;

class LoginHelper final : public Singleton<LoginHelper> {
public:
    bool isLoginSuccess = false;
    bool isLogining = false;
    bool IsLoginSuccess() const { return isLoginSuccess; }

    // While an attempt is in flight a new one fails at once (when it has a failure callback).
    void LoginRetryAction(LoginSuccessCallback success, LoginFailureCallback failure);

private:
    friend class Singleton<LoginHelper>;
    LoginHelper() = default;
};

}  // namespace bz
