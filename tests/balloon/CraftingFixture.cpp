#include "CraftingFixture.h"

#include <fmt/format.h>

#include <fstream>

#include "balloon/BGroup.h"
#include "balloon/BalloonTemplate.h"
#include "balloon/CraftingComponents.h"
#include "balloon/CraftingView.h"
#include "engine/Assets.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/MediaComponents.h"
#include "persistence/CommonDataCollection.h"
#include "islands/IslandComponents.h"
#include "screens/ScreenComponents.h"
#include "shell/UIManager.h"

namespace bz::test {
namespace fs = std::filesystem;

void CraftingTest::SetUp() {
    ScreensTest::SetUp();
    assetsRoot = dir / "assets";
    shippedRoot = UseLinkedAssets(assetsRoot);
}

void CraftingTest::RegisterComponents() {
    ScreensTest::RegisterComponents();
    RegisterRenderComponents();
    RegisterIslandComponents();
    RegisterCraftingComponents();
}

void CraftingTest::PreparePlayer() {
    ScreensTest::PreparePlayer();
    CommonDataCollection::SetGameUnlockLv(unlockLv);
    CommonDataCollection::SetGameLv(gameLv);
}

void CraftingTest::WriteLevelText(int n, const std::string& text) {
    const fs::path file = assetsRoot / "Json" / fmt::format("level_{}.json", n);
    fs::remove(file);
    std::ofstream(file) << text;
}

void CraftingTest::WriteLevel(int n, const BalloonGroupData& level) {
    WriteLevelText(n, ToJsonText(level));
}

BalloonGroupData CraftingTest::MakeLevel(const std::vector<glm::vec2>& points,
                                         const std::vector<int32_t>& solution, float radius) {
    // The body unit of lengths comes from the piece template itself.
    float unit = 1.0f;
    {
        World world;
        InstantiateResult made =
            TemplateLoader::Instance().Instantiate(BalloonTemplate::TemplatePath, nullptr, world);
        if (made && made.node->GetComponent<BalloonTemplate>()) {
            unit = made.node->GetComponent<BalloonTemplate>()->UnitSize.y;
        }
    }
    BalloonGroupData level;
    level.Id = 0;
    level.Solution = solution;
    level.Radius = radius;
    for (size_t i = 0; i < points.size(); ++i) {
        SnappingPoint p;
        p.Id = static_cast<int32_t>(i);
        p.Position = glm::vec3(points[i], 0.0f);
        p.Neighbours = GetNeighbours(solution, p.Id);
        level.PointList.push_back(p);
    }
    level.Length = 0.0f;
    for (size_t i = 1; i < solution.size(); ++i) {
        const glm::vec2 a = points[static_cast<size_t>(solution[i - 1])];
        const glm::vec2 b = points[static_cast<size_t>(solution[i])];
        BalloonSegment s;
        s.Length = glm::distance(a, b) / unit;
        s.Radius = radius;
        s.Position = glm::vec3(0.5f * (a + b), 0.0f);
        level.SegmentList.push_back(s);
        level.Length += s.Length;
    }
    return level;
}

void CraftingTest::StartInCrafting() {
    Start();
    // The window's own events from here on.
    analytics.events.clear();
    analytics.progressions.clear();
    Run("press MergeView/_CraftingBtn");
    Wait(3.0f);
    ASSERT_TRUE(UIManager::Instance().IsWindowOpened("CraftingView")) << Run("windows");
}

void CraftingTest::StartNewPlayer() {
    Launch();
    Wait(2.5f);
    ASSERT_TRUE(UIManager::Instance().IsWindowOpened("CraftingView")) << Run("windows");
}

CraftingView& CraftingTest::View() {
    CraftingView* view = UIManager::Instance().GetOpenedWindowComponent<CraftingView>("CraftingView");
    if (!view) {
        Node* node = GetWorld().FindDeep("CraftingView");
        view = node ? node->GetComponent<CraftingView>() : nullptr;
    }
    EXPECT_NE(view, nullptr);
    return *view;
}

namespace {
glm::vec2 ToDriver(World& world, glm::vec3 p) {
    const Camera* camera = UIManager::Instance().GetCamera(1);
    return TopLeftFromScreen(WorldToScreen(camera, p), world.ScreenSize());
}
}  // namespace

glm::vec2 CraftingTest::PointOnScreen(int32_t point) {
    return ToDriver(GetWorld(),
                    View().groupData.PointList.at(static_cast<size_t>(point)).Position);
}

glm::vec2 CraftingTest::AnchorOnScreen() {
    return ToDriver(GetWorld(), View()._ActiveGroup->AnchorPos());
}

void CraftingTest::SnapTo(int32_t point) {
    const glm::vec2 a = AnchorOnScreen();
    const glm::vec2 b = PointOnScreen(point);
    // Start a little way out from the anchor, already pointing at the target.
    const glm::vec2 from = a + (b - a) * 0.25f;
    Run(fmt::format("drag {} {} {} {} 0.3", from.x, from.y, b.x, b.y));
    Wait(0.1f);
}

void CraftingTest::Walk(const std::vector<int32_t>& path) {
    for (int32_t p : path) {
        SnapTo(p);
    }
}

void CraftingTest::WaitForPass() {
    // Stars (0.5 + 0.5 + 0.5 + 1 + 3 x 0.5 + 1 s), then the clouds.
    Wait(5.5f);
    Wait(3.0f);
}

}  // namespace bz::test
