/*
 * Works out where the tutorial should point while a balloon is being folded. The two targets are
 * registered once as callbacks and look up the open CraftingView each time they run, so they hold
 * no pointer to a window that may have closed. A point's world position is turned into a square on
 * the screen around it.
 */
#include "balloon/CraftingGuide.h"

#include <algorithm>
#include <map>
#include <string>

#include "balloon/BGroup.h"
#include "balloon/BalloonGroupData.h"
#include "balloon/CraftingView.h"
#include "engine/Node.h"
#include "engine/render/Camera.h"
#include "shell/tutorial/GuideHint.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz {
namespace {

// About the size a marker shows at on the first levels.
constexpr float kMarkerBox = 150.0f;

const CraftingView* OpenView() {
    if (!UIManager::HasInstance()) {
        return nullptr;
    }
    return UIManager::Instance().GetOpenedWindowComponent<CraftingView>(WindowID::CraftingView);
}

std::optional<Rect> OnScreen(glm::vec3 world) {
    const Camera* camera = UIManager::Instance().GetCamera(UILayer::DEFAULT);
    const glm::vec2 p = WorldToScreen(camera, world);
    return Rect{p - glm::vec2(kMarkerBox * 0.5f), glm::vec2(kMarkerBox)};
}

}  // namespace

// Finds the next point from the path alone. With solution 0, 1, 2, 0 and path 0, 1 the path is a
// prefix, so the answer is solution[2], which is 2. With path 0, 2 it is not: edge 2-0 is used up,
// so from point 2 the unwalked edge to 1 wins.
std::optional<int32_t> GuideNextPoint(const CraftingView& view) {
    const auto& solution = view.groupData.Solution;
    const auto& walked = view.solutionList;
    const auto& points = view.groupData.PointList;
    if (view.isLocked || walked.empty() || walked.size() >= solution.size() ||
        view.lastSnappedIdx < 0 || view.lastSnappedIdx >= static_cast<int32_t>(points.size())) {
        return std::nullopt;
    }
    if (std::equal(walked.begin(), walked.end(), solution.begin())) {
        return solution[walked.size()];
    }
    std::map<std::string, int32_t> counts;
    for (size_t i = 1; i < walked.size(); ++i) {
        if (auto key = FindEdgeKey(view.solutionDict, walked[i - 1], walked[i])) {
            ++counts[*key];
        }
    }
    const auto& neighbours = points[static_cast<size_t>(view.lastSnappedIdx)].Neighbours;
    for (int32_t n : neighbours) {
        if (auto key = FindEdgeKey(view.solutionDict, view.lastSnappedIdx, n)) {
            // An edge not walked yet gets a zero entry here, so it counts as open as long as the
            // solution needs it.
            if (counts[*key] < view.solutionDict.at(*key)) {
                return n;
            }
        }
    }
    if (neighbours.empty()) {
        return std::nullopt;
    }
    // With no open edge left here, the first neighbour still gives the guide a place to show.
    return neighbours.front();
}

void RegisterCraftingGuideTargets() {
    GuideTargets::Set("BalloonNext", []() -> std::optional<Rect> {
        const CraftingView* view = OpenView();
        if (!view) {
            return std::nullopt;
        }
        const std::optional<int32_t> next = GuideNextPoint(*view);
        if (!next) {
            return std::nullopt;
        }
        return OnScreen(view->groupData.PointList[static_cast<size_t>(*next)].Position);
    });
    GuideTargets::Set("BalloonAnchor", []() -> std::optional<Rect> {
        const CraftingView* view = OpenView();
        if (!view || view->isLocked || !view->_ActiveGroup) {
            return std::nullopt;
        }
        return OnScreen(view->_ActiveGroup->AnchorPos());
    });
}

}  // namespace bz
