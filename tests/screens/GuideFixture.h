// The whole game headless from its first frame, for the tutorial: a player prepared by the test,
// analytics that keep progression events, and helpers that act as a finger would.
#pragma once

#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "engine/RectTransform.h"
#include "shell/GuideView.h"

namespace bz::test {

// Design events as "A:B", progression events as "Start:Guide:3".
class ProgressionAnalytics final : public IAnalyticsService {
public:
    std::vector<std::string> design;
    std::vector<std::string> progression;
    void DesignEvent(std::string_view a, std::string_view b) override {
        design.push_back(std::string(a) + ":" + std::string(b));
    }
    void ProgressionEvent(ProgressionStatus status, std::string_view p1,
                          std::string_view p2) override;
};

class GuideTest : public ScreensTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The player a test starts from; the default is a fresh install.
    void PreparePlayer() override {}
    // A player who has the first animal and stands at tutorial step `step` on the board.
    static void PrepareAfterFirstAnimal(int step);
    // Builds the game and runs the loading window to the first screens.
    void Boot();
    // Ends the run as quitting does and builds the game again on the same store.
    void Restart();

    GuideView* Guide() const;
    bool IsOpen(const std::string& id) const;
    int StoredStep() const;
    // The screen rect (UI space) of a window path; fails the test when it is not on screen.
    Rect RectOf(const std::string& path);
    // A finger tap at a node, or at a screen point in UI space (origin bottom left).
    void TapNode(const std::string& path);
    void TapAt(glm::vec2 uiPoint);
    // The tutorial's progression events since the last call.
    std::vector<std::string> TakeGuideEvents();

    ProgressionAnalytics progression;
};

}  // namespace bz::test
