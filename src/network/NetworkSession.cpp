/*
 * Routes the shell's login, activity and user id slots to the server classes while a
 * NetworkSession exists. The constructor finds or adds the LoginComponent, stores it in one
 * Services object and installs that object in all three slots. Later calls through a slot end in
 * that component, Client or ServerDataManager.
 */
#include "network/NetworkSession.h"

#include <spdlog/spdlog.h>

#include "engine/Node.h"
#include "network/Client.h"
#include "network/LoginComponent.h"
#include "network/NetworkManager.h"
#include "network/ServerDataManager.h"
#include "platform/PlatformServices.h"
#include "rules/GameServices.h"

namespace bz {

struct NetworkSession::Services final : ILoginService, IActivityReport, ISessionService {
    Ref<LoginComponent> login;

    void LoginRetryAction() override {
        if (login) {
            login->LoginRetryAction();
        } else {
            spdlog::error("NetworkSession: the login component is gone; no login");
        }
    }
    void ReportUserActiveEvent() override { Client::ReportUserActiveEvent(); }
    std::string UserId() const override { return ServerDataManager::Instance().UserId; }
};

NetworkSession::NetworkSession(Node& gameManagerNode) : services_(std::make_unique<Services>()) {
    LoginComponent* login = gameManagerNode.GetComponent<LoginComponent>();
    if (!login) {
        login = &gameManagerNode.AddComponent<LoginComponent>();
    }
    services_->login = login;
    SetLoginService(services_.get());
    SetActivityReport(services_.get());
    SetSessionService(services_.get());
}

// The slots hold raw pointers to services_, which is destroyed after this body, so they must be
// cleared here first.
NetworkSession::~NetworkSession() {
    SetLoginService(nullptr);
    SetActivityReport(nullptr);
    SetSessionService(nullptr);
    NetworkManager::Instance().Shutdown();
}

}  // namespace bz
