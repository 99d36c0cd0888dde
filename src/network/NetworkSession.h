// Puts the server services behind the shell's service slots for one run: the login with
// retries on the game manager's object, the activity report and the session's user id.
#pragma once

#include <memory>

namespace bz {

class Node;

class NetworkSession final {
public:
    // Adds the LoginComponent to the game manager's node and installs the services.
    explicit NetworkSession(Node& gameManagerNode);
    // Puts the stand-ins back and ends every transfer (before the world goes).
    ~NetworkSession();
    NetworkSession(const NetworkSession&) = delete;
    NetworkSession& operator=(const NetworkSession&) = delete;

private:
    struct Services;
    std::unique_ptr<Services> services_;
};

}  // namespace bz
