// The login with retries, on the game manager's object: 2, 4, 8 … seconds between attempts,
// at most 120, and no more than 20 attempts in one run.
#pragma once

#include <cstdint>

#include "engine/Component.h"

namespace bz {

class LoginComponent final : public Component {
public:
    static constexpr int32_t LOGIN_RETRY_MAX_COUNT = 20;
    static constexpr float LOGIN_RETRY_MAX_INT = 120.0f;

    int32_t currentFailureCount = 0;

    // Seconds before the attempt that follows the n-th consecutive failure.
    static float RetryDelay(int32_t failures);

    // One attempt; later ones are scheduled by name ("LoginRetryAction").
    void LoginRetryAction();
    void Login() { LoginRetryAction(); }

    void Awake() override;

private:
    void OnSuccess();
    void OnFailure();
};

}  // namespace bz
