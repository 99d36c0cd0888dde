#include "GuideFixture.h"

#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "engine/render/MediaComponents.h"
#include "islands/IslandComponents.h"
#include "numbers/TimeUtils.h"
#include "persistence/CollectionCatalog.h"
#include "persistence/CommonDataCollection.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "rules/CurrencyDataManager.h"
#include "rules/MessageBus.h"
#include "rules/PlayerDataManager.h"
#include "screens/ScreenComponents.h"
#include "shell/UIManager.h"
#include "shell/WindowID.h"

namespace bz::test {

void ProgressionAnalytics::ProgressionEvent(ProgressionStatus status, std::string_view p1,
                                            std::string_view p2) {
    const char* name = status == ProgressionStatus::Start      ? "Start"
                       : status == ProgressionStatus::Complete ? "Complete"
                                                               : "Fail";
    progression.push_back(std::string(name) + ":" + std::string(p1) + ":" + std::string(p2));
}

void GuideTest::SetUp() {
    ScreensTest::SetUp();
    RegisterRenderComponents();
    RegisterScreenComponents();
    RegisterIslandComponents();
}

void GuideTest::TearDown() {
    ScreensTest::TearDown();
}

void GuideTest::PrepareAfterFirstAnimal(int step) {
    CommonDataCollection::SetIsNewUser(false);
    CommonDataCollection::SetInstallVersion(CommonDataCollection::AppVersion());
    CommonDataCollection::SetGuideStep(step);
    CommonDataCollection::SetGameLv(1);
    CommonDataCollection::SetGameUnlockLv(1);
    CommonDataCollection::SetGridsCount(6);
    CommonDataCollection::SetPlayerLv(1);
    CommonDataCollection::SetCoins(BigNumber("780"));
    CommonDataCollection::SetOfflineTimestamp(TimeUtils::GetCurrentUTCSeconds());
}

void GuideTest::Boot() {
    PreparePlayer();
    app = std::make_unique<GameApp>();
    clock.SetWorld(&app->GetWorld());
    SetAnalyticsService(&progression);
    app->Build();
    backend = std::make_unique<HeadlessBackend>(app->GetWorld());
    loop = std::make_unique<Loop>(app->GetWorld(), &clock);
    driver = std::make_unique<Driver>(app->GetWorld(), *backend, *loop, &clock);
    app->RegisterDriverCommands(*driver);
    Wait(2.0f);
}

void GuideTest::Restart() {
    app->GetWorld().NotifyQuit();
    Run("state");  // writes every collection to the store
    driver.reset();
    loop.reset();
    backend.reset();
    app.reset();
    // The store stays; every collection and manager reads it again.
    ResetCollectionInstances();
    AnimalDataManager::DestroyInstance();
    PlayerDataManager::DestroyInstance();
    BuildingDataManager::DestroyInstance();
    CurrencyDataManager::DestroyInstance();
    MessageBus::DestroyInstance();
    app = std::make_unique<GameApp>();
    clock.SetWorld(&app->GetWorld());
    app->Build();
    backend = std::make_unique<HeadlessBackend>(app->GetWorld());
    loop = std::make_unique<Loop>(app->GetWorld(), &clock);
    driver = std::make_unique<Driver>(app->GetWorld(), *backend, *loop, &clock);
    app->RegisterDriverCommands(*driver);
    Wait(2.0f);
}

GuideView* GuideTest::Guide() const {
    return UIManager::Instance().GetOpenedWindowComponent<GuideView>(WindowID::GuideView);
}

bool GuideTest::IsOpen(const std::string& id) const {
    return UIManager::Instance().IsWindowOpened(id);
}

int GuideTest::StoredStep() const {
    return CommonDataCollection::GuideStep();
}

Rect GuideTest::RectOf(const std::string& path) {
    Node* node = Resolve(path);
    EXPECT_TRUE(node && node->HasRect()) << path;
    return node && node->HasRect() ? node->WorldRect() : Rect{};
}

void GuideTest::TapNode(const std::string& path) {
    Run("tap-node " + path);
}

void GuideTest::TapAt(glm::vec2 uiPoint) {
    const glm::vec2 p = TopLeftFromScreen(uiPoint, GetWorld().ScreenSize());
    Run("tap " + std::to_string(p.x) + " " + std::to_string(p.y));
}

std::vector<std::string> GuideTest::TakeGuideEvents() {
    std::vector<std::string> out;
    for (const std::string& e : progression.progression) {
        if (e.find(":Guide:") != std::string::npos) {
            out.push_back(e);
        }
    }
    progression.progression.clear();
    return out;
}

}  // namespace bz::test
