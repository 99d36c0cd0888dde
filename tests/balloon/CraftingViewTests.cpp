// The balloon window through the player's fingers.
#include <gtest/gtest.h>

#include "CraftingFixture.h"
#include "balloon/CraftingView.h"
#include "shell/UIManager.h"

namespace bz::test {
namespace {

class Crafting : public CraftingTest {};

TEST_F(Crafting, OpensFromTheBoardsBalloonButton) {
    StartInCrafting();
    EXPECT_FALSE(View().isLocked);
}

}  // namespace
}  // namespace bz::test
