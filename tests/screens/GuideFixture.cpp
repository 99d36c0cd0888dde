#include "GuideFixture.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "balloon/BGroup.h"
#include "balloon/BalloonGroupData.h"
#include "balloon/BalloonTemplate.h"
#include "balloon/CraftingComponents.h"
#include "balloon/CraftingView.h"
#include "engine/Assets.h"
#include "engine/Template.h"
#include "engine/backend/headless/HeadlessRenderer.h"
#include "engine/render/Camera.h"

#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "engine/render/MediaComponents.h"
#include "islands/IslandComponents.h"
#include "numbers/TimeUtils.h"
#include "persistence/state/CollectionCatalog.h"
#include "persistence/state/CommonDataCollection.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "rules/CurrencyDataManager.h"
#include "rules/MessageBus.h"
#include "rules/PlayerDataManager.h"
#include "screens/ScreenComponents.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz::test {

namespace fs = std::filesystem;

void GuideTest::SetUp() {
    ScreensTest::SetUp();
    // Tests write level files under this root, while shippedRoot is kept to tell which levels
    // already exist.
    assetsRoot = dir / "assets";
    shippedRoot = UseLinkedAssets(assetsRoot);
}

void GuideTest::TearDown() {
    // The fresh process puts the assets root back and removes the scratch folder.
    ScreensTest::TearDown();
}

void GuideTest::RegisterComponents() {
    ScreensTest::RegisterComponents();
    RegisterRenderComponents();
    RegisterIslandComponents();
    RegisterCraftingComponents();
}

// Builds a level from corner points and a walk over their indices. Each pair of neighbours in the
// walk becomes one segment, so a solution of 7 entries gives 6 segments, and every index must be
// valid in `points`.
void GuideTest::WriteLevel(int n, const std::vector<glm::vec2>& points,
                           const std::vector<int32_t>& solution) {
    // Lengths count in the piece template's body unit.
    float unit = 1.0f;
    {
        // This world lives only for the measurement. If the template cannot be made or lacks the
        // component, the unit stays 1 and lengths equal plain distances.
        World world;
        InstantiateResult made =
            TemplateLoader::Instance().Instantiate(BalloonTemplate::TemplatePath, nullptr, world);
        if (made && made.node->GetComponent<BalloonTemplate>()) {
            unit = made.node->GetComponent<BalloonTemplate>()->UnitSize.y;
        }
    }
    BalloonGroupData level;
    level.Solution = solution;
    level.Radius = 1.0f;
    for (size_t i = 0; i < points.size(); ++i) {
        SnappingPoint p;
        p.Id = static_cast<int32_t>(i);
        p.Position = glm::vec3(points[i], 0.0f);
        p.Neighbours = GetNeighbours(solution, p.Id);
        level.PointList.push_back(p);
    }
    for (size_t i = 1; i < solution.size(); ++i) {
        const glm::vec2 a = points[static_cast<size_t>(solution[i - 1])];
        const glm::vec2 b = points[static_cast<size_t>(solution[i])];
        BalloonSegment seg;
        // From (-300, -250) to (300, -250) the distance is 600, so a unit of 100 would give length
        // 6; the segment's middle is (0, -250). Positions are not divided by the unit.
        seg.Length = glm::distance(a, b) / unit;
        seg.Radius = 1.0f;
        seg.Position = glm::vec3(0.5f * (a + b), 0.0f);
        level.SegmentList.push_back(seg);
        level.Length += seg.Length;
    }
    const fs::path file = assetsRoot / "Json" / fmt::format("level_{}.json", n);
    // If the entry is a link, opening it for writing would change the file it points to. Removing
    // it first makes the write create a separate file; a missing entry is no error.
    fs::remove(file);
    std::ofstream(file) << ToJsonText(level);
}

void GuideTest::EnsureFirstLevels() {
    if (!fs::exists(shippedRoot / "Json" / "level_1.json")) {
        WriteLevel(1, {{-300, -250}, {300, -250}, {300, 150}, {0, 420}, {-300, 150}},
                   {0, 1, 2, 3, 4, 0, 2});
    }
    if (!fs::exists(shippedRoot / "Json" / "level_2.json")) {
        WriteLevel(2, {{-260, -220}, {260, -220}, {0, 260}}, {0, 1, 2, 0});
    }
}

void GuideTest::Shot(const std::string& name) {
    const char* shots = std::getenv("BZ_GUIDE_SHOTS");
    if (shots == nullptr || *shots == '\0') {
        // Without a folder the screenshot is still taken and checked, only not written under a
        // name.
        EXPECT_TRUE(Screenshot()) << name;
        return;
    }
    fs::create_directories(shots);
    EXPECT_TRUE(Screenshot((fs::path(shots) / (name + ".png")).string())) << name;
}

CraftingView* GuideTest::Crafting() const {
    return UIManager::Instance().GetOpenedWindowComponent<CraftingView>(WindowID::CraftingView);
}

// Needs the crafting window open, since the view is used without a null check; an index outside
// the point list throws.
glm::vec2 GuideTest::PointOnScreen(int32_t point) const {
    const Camera* camera = UIManager::Instance().GetCamera(UILayer::DEFAULT);
    return WorldToScreen(camera,
                         Crafting()->groupData.PointList.at(static_cast<size_t>(point)).Position);
}

glm::vec2 GuideTest::AnchorOnScreen() const {
    const Camera* camera = UIManager::Instance().GetCamera(UILayer::DEFAULT);
    return WorldToScreen(camera, Crafting()->_ActiveGroup->AnchorPos());
}

void GuideTest::SnapTo(int32_t point) {
    ASSERT_NE(Crafting(), nullptr) << Run("windows");
    const glm::vec2 a = AnchorOnScreen();
    const glm::vec2 b = PointOnScreen(point);
    // The drag starts a quarter of the way to the marker: with the anchor at x 100 and the marker
    // at x 500, it runs from 200 to 500. Both ends are converted because the drag command counts
    // from the top left.
    const glm::vec2 from = TopLeftFromScreen(a + (b - a) * 0.25f, GetWorld().ScreenSize());
    const glm::vec2 to = TopLeftFromScreen(b, GetWorld().ScreenSize());
    Run(fmt::format("drag {} {} {} {} 0.3", from.x, from.y, to.x, to.y));
    Wait(0.1f);
}

void GuideTest::WaitForPass() {
    // Waits a fixed 8.5 seconds in all and checks nothing, so the caller must assert what opened.
    Wait(5.5f);
    Wait(3.0f);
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
    // Stamped with the present time, so the save does not look like one left alone for long.
    CommonDataCollection::SetOfflineTimestamp(TimeUtils::GetCurrentUTCSeconds());
}

void GuideTest::Boot() {
    // Has to come before the launch, so that the game starts from the prepared state. Restart
    // skips this step and goes on with what is stored.
    PreparePlayer();
    Launch();
    Wait(2.0f);
}

void GuideTest::Restart() {
    Relaunch();
    Wait(2.0f);
}

GuideView* GuideTest::Guide() const {
    return UIManager::Instance().GetOpenedWindowComponent<GuideView>(WindowID::GuideView);
}

int GuideTest::StoredStep() const {
    return CommonDataCollection::GuideStep();
}

Rect GuideTest::RectOf(const std::string& path) {
    Node* node = Resolve(path);
    // A missing node or one without a rect fails the test but does not stop it; the caller then
    // gets an empty Rect.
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
    for (const std::string& e : analytics.progressions) {
        if (e.find(":Guide:") != std::string::npos) {
            out.push_back(e);
        }
    }
    // Clears all recorded progressions, not just the guide's, so a second call returns only what
    // came after the first.
    analytics.progressions.clear();
    return out;
}

}  // namespace bz::test
