#pragma once

#include "ScreensFixture.h"
#include "balloon/CraftingComponents.h"
#include "engine/render/MediaComponents.h"
#include "islands/IslandComponents.h"
#include "quiz/QuizView.h"

namespace bz::test {

// The screens fixture with every window of the game, as the game registers them.
class WholeGameTest : public ScreensTest {
protected:
    void RegisterComponents() override {
        ScreensTest::RegisterComponents();
        RegisterRenderComponents();
        RegisterIslandComponents();
        RegisterQuizComponents();
        RegisterCraftingComponents();
    }
};

}  // namespace bz::test
