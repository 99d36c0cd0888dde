/*
 * Runs the login attempt by attempt until it succeeds or the failures reach the limit.
 * LoginRetryAction() hands two callbacks to LoginHelper; OnFailure() counts the failure and
 * schedules the same method by name, which closes the loop. Awake() has to run before the first
 * retry, since it registers that name.
 */
#include "network/LoginComponent.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/Object.h"
#include "engine/World.h"
#include "network/LoginHelper.h"
#include "network/NetLog.h"
#include "rules/PlayerDataManager.h"

namespace bz {

// Doubles from 2 seconds: 6 failures give 64, and 7 give 128, cut to 120. The inner limit keeps
// the exponent far below 128, where a float would become infinite.
float LoginComponent::RetryDelay(int32_t failures) {
    return std::min(std::ldexp(1.0f, std::min(failures, 30)), LOGIN_RETRY_MAX_INT);
}

void LoginComponent::Awake() {
    DefineMethod("LoginRetryAction", [this] { LoginRetryAction(); });
}

void LoginComponent::LoginRetryAction() {
    netlog::Network(fmt::format("开始登陆时间: {}|登陆失败次数: {}", GetWorld().GetTime().fixedTime,
                                currentFailureCount));
    LoginHelper& helper = LoginHelper::Instance();
    if (helper.isLoginSuccess) {
        return;
    }
    // The answer may come after this component is gone.
    Ref<LoginComponent> self(this);
    helper.LoginRetryAction(
        [self] {
            if (self) {
                self->OnSuccess();
            }
        },
        [self] {
            if (self) {
                self->OnFailure();
            }
        });
}

void LoginComponent::OnSuccess() {
    PlayerDataManager::Instance().AttemptOpenOfflineView();
    netlog::Network(fmt::format("登陆成功时间:{}", GetWorld().GetTime().fixedTime));
}

void LoginComponent::OnFailure() {
    currentFailureCount += 1;
    const int32_t n = currentFailureCount;
    // The 20th failure schedules nothing, so a run from zero has at most 19 waits: 126 seconds for
    // the first six and 13 times 120 after them.
    if (n >= LOGIN_RETRY_MAX_COUNT) {
        netlog::Network(fmt::format("连续失败{}次", LOGIN_RETRY_MAX_COUNT));
        return;
    }
    GetWorld().GetScheduler().Invoke(*this, "LoginRetryAction", RetryDelay(n));
}

}  // namespace bz
