/*
 * Passes a login on to Client::LoginServer and tracks it in two flags: isLogining marks an attempt
 * in flight, and isLoginSuccess records that one has worked.
 */
#include "network/LoginHelper.h"

#include "network/Client.h"
#include "network/NetLog.h"

namespace bz {

void LoginHelper::LoginRetryAction(LoginSuccessCallback success, LoginFailureCallback failure) {
    if (isLogining && failure) {
        failure();
        return;
    }
    // Set before the call, so that it cannot overwrite what a callback run inside LoginServer has
    // cleared.
    isLogining = true;
    Client::LoginServer(
        [this, success](RequestOutput) {
            isLoginSuccess = true;
            if (success) {
                isLogining = false;
                success();
            }
        },
        [this, failure](NetworkError error) {
            // Cleared before failure(), so that a retry started from the callback gets past the
            // guard.
            isLogining = false;
            netlog::Network("登陆失败：" + std::string(ErrorStateName(error.state)) +
                            ", Return code: " + std::to_string(error.code) +
                            " , message:" + error.message.value_or(""));
            if (failure) {
                failure();
            }
        });
}

}  // namespace bz
