// The editor's panel driven headless: clicks on its buttons and typing into its path input
// reach the editor as an author's would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "EditorPanel.h"
#include "EditorScene.h"
#include "SceneEditor.h"
#include "engine/Input.h"
#include "engine/World.h"
#include "engine/ScreenSize.h"
#include "engine/backend/headless/HeadlessRenderer.h"
#include "support/TestSupport.h"

namespace bz {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(EditorPanel, ButtonsAndPathInputDriveTheEditor) {
    const test::TempDir scratch("panel");
    const std::filesystem::path dir = scratch.path() / "levels";
    World world;
    HeadlessRenderer renderer(kLogicalScreenSize);
    SceneEditor& editor = BuildEditorScene(world, dir, &renderer.GetRenderer());
    HeadlessPanel panel(world, editor, renderer);

    ASSERT_TRUE(panel.Click("EditNode"));
    EXPECT_EQ(editor.EditState(), SceneEditState::EditNode);
    // Taps on the board below the panel place points.
    auto tap = [&](glm::vec2 topLeft) {
        const glm::vec2 p = ScreenFromTopLeft(topLeft, world.ScreenSize());
        world.GetInput().Queue({RawPointerEvent::Kind::Down, 0, p});
        panel.Frame();
        world.GetInput().Queue({RawPointerEvent::Kind::Up, 0, p});
        panel.Frame();
    };
    tap({340, 1000});
    tap({740, 1000});
    tap({540, 700});
    EXPECT_EQ(editor.PointCount(), 3u);
    EXPECT_EQ(editor.PointPosition(2), glm::vec3(0, 260, 0));
    ASSERT_TRUE(panel.Click("Step back"));
    EXPECT_EQ(editor.PointCount(), 2u);
    tap({540, 700});
    ASSERT_TRUE(panel.Click("EditNode"));
    EXPECT_EQ(editor.EditState(), SceneEditState::Idle);

    ASSERT_TRUE(panel.TypePath("0,1,2,0"));
    EXPECT_THAT(editor.LineOrder(), ElementsAre(0, 1, 2, 0));
    ASSERT_TRUE(panel.Click("Preview"));
    EXPECT_EQ(editor.EditState(), SceneEditState::Preview);
    EXPECT_EQ(editor.PreviewPieceCount(), 3u);
    ASSERT_TRUE(panel.Click("Save"));
    EXPECT_FALSE(std::filesystem::exists(dir / "Json/level_1.json"));  // refused in preview
    ASSERT_TRUE(panel.Click("Preview"));
    ASSERT_TRUE(panel.Click("Save"));
    EXPECT_TRUE(std::filesystem::exists(dir / "Json/level_1.json"));
    EXPECT_TRUE(std::filesystem::exists(dir / "Snapshot/level_1.png"));

    ASSERT_TRUE(panel.Click("Clear"));
    panel.Frame();
    EXPECT_EQ(editor.PointCount(), 0u);
    ASSERT_TRUE(panel.Click("Load"));
    EXPECT_EQ(editor.PointCount(), 3u);
    EXPECT_EQ(panel.Panel().pathText, "0,1,2,0");
    EXPECT_TRUE(panel.Screenshot((dir / "panel.png").string()));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace bz
