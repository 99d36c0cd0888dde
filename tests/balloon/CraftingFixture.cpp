/*
 * Plays the crafting window as a finger would, on levels the tests write themselves. MakeLevel
 * works out a level from points and a path, and WriteLevel puts it under the test's own asset
 * root, which has to happen before the game reads that level. Once a start method has the window
 * open, SnapTo asks PlanFold for a direction that lands on the wanted marker alone or last, then
 * turns it into a drag or a slow sweep. The window's live group and last snapped point are read
 * anew for each fold, so folds depend on those made before.
 */
#include "CraftingFixture.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <glm/trigonometric.hpp>
#include <set>

#include "balloon/BGroup.h"
#include "balloon/BalloonTemplate.h"
#include "balloon/CraftingComponents.h"
#include "balloon/CraftingView.h"
#include "engine/Assets.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/render/MediaComponents.h"
#include "islands/IslandComponents.h"
#include "persistence/state/CommonDataCollection.h"
#include "screens/ScreenComponents.h"
#include "shell/windows/UIManager.h"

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

// The two level numbers are read from the fixture here, so a test has to set them before this
// runs.
void CraftingTest::PreparePlayer() {
    ScreensTest::PreparePlayer();
    CommonDataCollection::SetGameUnlockLv(unlockLv);
    CommonDataCollection::SetGameLv(gameLv);
}

void CraftingTest::WriteLevelText(int n, const std::string& text) {
    const fs::path file = assetsRoot / "Json" / fmt::format("level_{}.json", n);
    // If the entry is a link, opening it for writing would change the file it points to. Removing
    // it first gives the new text a file of its own, and removing a file that is not there does no
    // harm.
    fs::remove(file);
    std::ofstream(file) << text;
}

void CraftingTest::WriteLevel(int n, const BalloonGroupData& level) {
    WriteLevelText(n, ToJsonText(level));
}

// Works out a whole level from flat points and a path whose entries must be indices into them.
// With a body unit of 2, points (0, 0) and (0, 200) and the path 0, 1 give one segment of length
// 100 centred on (0, 100).
BalloonGroupData CraftingTest::MakeLevel(const std::vector<glm::vec2>& points,
                                         const std::vector<int32_t>& solution, float radius) {
    // The body unit of lengths comes from the piece template itself.
    float unit = 1.0f;
    {
        // A throwaway world: only the number is kept, and the piece goes when the block ends. If
        // the template cannot be made, the unit stays 1.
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
        // Positions stay in world units, while lengths are counted in body units.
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
    // A failed ASSERT leaves only this function, so the calling test carries on. The list of
    // windows goes into the message to show what was open instead.
    ASSERT_TRUE(UIManager::Instance().IsWindowOpened("CraftingView")) << Run("windows");
}

void CraftingTest::StartNewPlayer() {
    // No button is pressed here: for this player the crafting window must open by itself.
    Launch();
    Wait(2.5f);
    ASSERT_TRUE(UIManager::Instance().IsWindowOpened("CraftingView")) << Run("windows");
}

CraftingView& CraftingTest::View() {
    CraftingView* view =
        UIManager::Instance().GetOpenedWindowComponent<CraftingView>("CraftingView");
    // A window not listed as open may still have its node in the world, so that is tried next.
    if (!view) {
        Node* node = GetWorld().FindDeep("CraftingView");
        view = node ? node->GetComponent<CraftingView>() : nullptr;
    }
    EXPECT_NE(view, nullptr);
    return *view;
}

namespace {
// Goes from world to screen and then to coordinates counted from the top left, which the drag and
// finger calls take.
glm::vec2 ToDriver(World& world, glm::vec3 p) {
    const Camera* camera = UIManager::Instance().GetCamera(1);
    return TopLeftFromScreen(WorldToScreen(camera, p), world.ScreenSize());
}
}  // namespace

glm::vec2 CraftingTest::PointOnScreen(int32_t point) {
    return ToDriver(GetWorld(), View().groupData.PointList.at(static_cast<size_t>(point)).Position);
}

glm::vec2 CraftingTest::AnchorOnScreen() {
    return ToDriver(GetWorld(), View()._ActiveGroup->AnchorPos());
}

// Finds how to reach a marker, in degrees away from the straight direction to it. The plan's to is
// where the finger lifts. A set from means the finger must first go down there and sweep across.
CraftingTest::FoldPlan CraftingTest::PlanFold(int32_t point) {
    CraftingView& view = View();
    const BalloonTemplate* free = view._ActiveGroup->FreePiece();
    const auto& points = view.groupData.PointList;
    FoldPlan plan;
    if (!free || !free->_Collider || view._PointGroup->ChildCount() == 0) {
        return plan;
    }
    // The free balloon's box along its direction, and the markers' circles, as the physics
    // sees them.
    const glm::vec2 anchor(view._ActiveGroup->AnchorPos());
    const Node& box = free->_Collider->GetNode();
    const glm::vec2 boxScale(box.LossyScale());
    const float halfWidth = 0.5f * free->_Collider->size.x * std::abs(boxScale.x);
    const float halfLength = 0.5f * free->_Collider->size.y * std::abs(boxScale.y);
    // Distance from the anchor to the middle of the box. The test below turns the box about the
    // anchor, so this stays the same in any direction.
    const float middle = glm::distance(glm::vec2(box.Position()), anchor);
    float markerRadius = 0.0f;
    for (const auto& child : view._PointGroup->Children()) {
        if (auto* circle = child->GetComponent<CircleCollider2D>()) {
            // The first marker with a circle speaks for the rest, which relies on their being the
            // same size.
            markerRadius = circle->radius * std::abs(child->LossyScale().x);
            break;
        }
    }
    // Only the neighbours of the point last snapped to are considered.
    const std::vector<int32_t>& markers =
        points.at(static_cast<size_t>(view.lastSnappedIdx)).Neighbours;
    const glm::vec2 d = glm::vec2(points.at(static_cast<size_t>(point)).Position) - anchor;
    // With x first, zero degrees is straight up and angles grow clockwise: a point to the right is
    // at 90.
    const float base = glm::degrees(std::atan2(d.x, d.y));
    auto touched = [&](float offset) {
        const float a = glm::radians(base + offset);
        const glm::vec2 dir(std::sin(a), std::cos(a));
        std::vector<int32_t> out;
        for (int32_t m : markers) {
            const glm::vec2 to = glm::vec2(points.at(static_cast<size_t>(m)).Position) - anchor;
            // The marker is placed in the balloon's own frame, along and across its direction. The
            // nearest point of the box is then found by clamping. With a half width of 10, a
            // marker 15 to the side and within the box's length is 5 away, so a radius of 8
            // touches.
            const float along = glm::dot(to, dir);
            const float across = std::abs(to.x * dir.y - to.y * dir.x);
            const glm::vec2 nearest(std::clamp(along, middle - halfLength, middle + halfLength),
                                    std::min(across, halfWidth));
            if (glm::distance(glm::vec2(along, across), nearest) < markerRadius) {
                out.push_back(m);
            }
        }
        return out;
    };
    // Straight in is enough where the balloon lies on this marker alone: the middle of the
    // widest such run of directions.
    const float step = 0.25f;
    float bestLength = 0.0f;
    std::optional<float> runStart;
    // One step past 90 is never alone, so a run still open at the edge gets closed. Quarter
    // degrees add up exactly in a float.
    for (float off = -90.0f; off <= 90.0f + step; off += step) {
        const bool alone = off <= 90.0f && touched(off) == std::vector<int32_t>{point};
        if (alone && !runStart) {
            runStart = off;
        } else if (!alone && runStart) {
            if (off - *runStart > bestLength) {
                bestLength = off - *runStart;
                // off is already outside the run, so the last good direction is one step back. A
                // run from -10 to 10 closes at 10.25 and gives 0.
                plan.to = *runStart + 0.5f * (off - step - *runStart);
            }
            runStart.reset();
        }
    }
    // A narrower run leaves too little room, so the sweep is tried. If that finds nothing either,
    // from stays empty and the narrow middle is still used.
    if (bestLength >= 3.0f) {
        return plan;
    }
    // Elsewhere sweep in from one side: the marker reached last is the one taken, so stop
    // inside this marker before the balloon reaches another.
    bestLength = 0.0f;
    for (float side : {1.0f, -1.0f}) {
        std::vector<int32_t> order;
        std::optional<float> entered;
        std::optional<float> bandStart;
        for (float k = 0.0f; k <= 180.0f; k += step) {
            const float off = side * (90.0f - k);
            const std::vector<int32_t> now = touched(off);
            // order holds the touched markers by time of arrival. One that is left drops out, and
            // goes to the back if it is reached again.
            std::erase_if(order, [&now](int32_t m) {
                return std::find(now.begin(), now.end(), m) == now.end();
            });
            for (int32_t m : now) {
                if (std::find(order.begin(), order.end(), m) == order.end()) {
                    order.push_back(m);
                    if (m == point) {
                        entered = off;
                    }
                }
            }
            const bool newest = !order.empty() && order.back() == point;
            if (newest && !bandStart) {
                bandStart = off;
            }
            // The band ends when another marker becomes the newest or the sweep runs out, so one
            // still open at the last step is not lost.
            if ((!newest || k + step > 180.0f) && bandStart) {
                const float length = std::abs(off - *bandStart);
                if (length > bestLength && entered) {
                    bestLength = length;
                    plan.to = 0.5f * (*bandStart + off);
                    // Starts three degrees before the marker is entered, on the side the sweep
                    // comes from: entering at 20 from the right starts at 23. The physics then
                    // sees the marker being reached.
                    plan.from = *entered + side * 3.0f;
                }
                bandStart.reset();
            }
        }
    }
    return plan;
}

void CraftingTest::SnapTo(int32_t point) {
    CraftingView& view = View();
    const glm::vec3 anchor = view._ActiveGroup->AnchorPos();
    const glm::vec3 target = view.groupData.PointList.at(static_cast<size_t>(point)).Position;
    const glm::vec2 d = glm::vec2(target - anchor);
    const float base = glm::degrees(std::atan2(d.x, d.y));
    const float reach = glm::length(d);
    // A screen point in the given direction, at a share of the distance from the anchor to the
    // target.
    auto at = [&](float offset, float share) {
        const float a = glm::radians(base + offset);
        return ToDriver(
            GetWorld(),
            anchor + glm::vec3(glm::vec2(std::sin(a), std::cos(a)) * reach * share, 0.0f));
    };
    const FoldPlan plan = PlanFold(point);
    if (!plan.from) {
        const glm::vec2 a = at(plan.to, 0.25f);
        const glm::vec2 b = at(plan.to, 1.0f);
        Run(fmt::format("drag {} {} {} {} 0.05", a.x, a.y, b.x, b.y));
        return;
    }
    // Half a degree a frame, so the physics sees every marker come and go in turn.
    backend->FingerDown(0, at(*plan.from, 1.0f));
    Run("wait 0.02");
    const float span = plan.to - *plan.from;
    // A span of -8 degrees takes 16 steps. At least one step keeps the division below from
    // dividing by zero.
    const int steps = std::max(1, static_cast<int>(std::abs(span) / 0.5f));
    for (int i = 1; i <= steps; ++i) {
        backend->FingerMove(0, at(*plan.from + span * static_cast<float>(i) / steps, 1.0f));
        // A frame has to pass after each move, or the physics would see only the end of the sweep
        // and not the order of arrival.
        Run("wait 0.02");
    }
    backend->FingerUp(0, at(plan.to, 1.0f));
    Run("wait 0.02");
}

// The path lists the points to fold to, without the one the balloon already stands on, since that
// has no direction to drag in.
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
