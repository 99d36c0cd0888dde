// The balloon level editor headless: placing points, the path, preview, save, load, and the
// command-line mode, all through the same SceneEditor the panel drives.
#include <SDL.h>
#include <SDL_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "EditorCommands.h"
#include "EditorScene.h"
#include "SceneEditor.h"
#include "balloon/BalloonGroupData.h"
#include "balloon/BalloonTemplate.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/World.h"
#include "engine/ScreenSize.h"
#include "engine/backend/headless/HeadlessRenderer.h"
#include "support/TestSupport.h"

namespace bz {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class EditorTest : public test::ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        editor = &BuildEditorScene(world, dir, &renderer.GetRenderer());
    }

    void Step() { world.Step(1.0f / 60.0f); }
    // A finger tap at a screen point (bottom-left origin, y up), through the engine's input.
    void Tap(glm::vec2 screen) {
        world.GetInput().Queue({RawPointerEvent::Kind::Down, 0, screen});
        Step();
        world.GetInput().Queue({RawPointerEvent::Kind::Up, 0, screen});
        Step();
    }
    // Four markers: 0 left, 1 right, 2 top, 3 bottom (board positions).
    void FourPoints() {
        editor->EditNode();
        for (glm::vec2 p : {glm::vec2(-200, 0), glm::vec2(200, 0), glm::vec2(0, 300),
                            glm::vec2(0, -300)}) {
            Tap(p + glm::vec2(540, 960));
        }
        editor->EditNode();
    }

    World world;
    HeadlessRenderer renderer{kLogicalScreenSize};
    SceneEditor* editor = nullptr;
};

TEST_F(EditorTest, ModesSwitchTheirCaptions) {
    EXPECT_STREQ(editor->EditNodeCaption(), "编辑节点");
    editor->EditNode();
    EXPECT_EQ(editor->EditState(), SceneEditState::EditNode);
    EXPECT_STREQ(editor->EditNodeCaption(), "编辑节点中...");
    editor->EditNode();
    EXPECT_EQ(editor->EditState(), SceneEditState::Idle);
    EXPECT_STREQ(editor->PreviewCaption(), "预览");
    editor->Preview();
    EXPECT_STREQ(editor->PreviewCaption(), "预览中...");
    editor->Preview();
    EXPECT_EQ(editor->EditState(), SceneEditState::Idle);
}

TEST_F(EditorTest, TapsPlaceNumberedMarkersOnlyWhileEditingPoints) {
    Tap({100, 100});  // idle
    EXPECT_EQ(editor->PointCount(), 0u);
    editor->EditNode();
    Tap({540 + 120, 960 - 40});
    Tap({540, 960 + 300});
    ASSERT_EQ(editor->PointCount(), 2u);
    EXPECT_EQ(editor->PointPosition(0), glm::vec3(120, -40, 0));
    EXPECT_EQ(editor->PointPosition(1), glm::vec3(0, 300, 0));
    EXPECT_EQ(editor->_Board->Child(1)->Name(), "VisualAnchor");
    editor->PrevStep();
    Step();
    EXPECT_EQ(editor->PointCount(), 1u);
    EXPECT_EQ(editor->_Board->ChildCount(), 1u);
    editor->EditNode();
    editor->PrevStep();  // only while editing points
    EXPECT_EQ(editor->PointCount(), 1u);
    editor->Preview();
    Tap({300, 300});
    EXPECT_EQ(editor->PointCount(), 1u);
}

TEST_F(EditorTest, PathTextMustBeAllWholeNumbers) {
    editor->OnLineOrderInputComplete("0,1,2,1,3");
    EXPECT_THAT(editor->LineOrder(), ElementsAre(0, 1, 2, 1, 3));
    for (const char* bad : {"0,1,x", "0,,1", "", "0;1", "1.5,2", "0,99999999999"}) {
        editor->OnLineOrderInputComplete(bad);
        EXPECT_THAT(editor->LineOrder(), ElementsAre(0, 1, 2, 1, 3)) << bad;
    }
    editor->OnLineOrderInputComplete(" 3, 2 ");
    EXPECT_THAT(editor->LineOrder(), ElementsAre(3, 2));
}

TEST_F(EditorTest, SaveWritesTheLevelWithFoldedEdgeTwiceAndItsSnapshot) {
    FourPoints();
    editor->OnLineOrderInputComplete("0,1,2,1,3");
    editor->_Level = 5;
    ASSERT_TRUE(editor->Save()) << editor->Log().back().text;
    const LevelLoad saved = ParseLevel(ReadFile(dir / "Json/level_5.json"));
    ASSERT_TRUE(saved) << saved.error;
    const BalloonGroupData& d = *saved.data;
    EXPECT_EQ(d.Id, 5);
    EXPECT_THAT(d.Solution, ElementsAre(0, 1, 2, 1, 3));
    ASSERT_EQ(d.SegmentList.size(), 4u);
    EXPECT_THAT(d.PointList[1].Neighbours, ElementsAre(0, 2, 3));
    float sum = 0.0f;
    for (const BalloonSegment& s : d.SegmentList) {
        sum += s.Length;
    }
    EXPECT_FLOAT_EQ(d.Length, sum);
    EXPECT_FLOAT_EQ(d.SegmentList[0].Length, 400.0f);
    EXPECT_EQ(d.SegmentList[0].Position, glm::vec3(0, 0, 0));
    EXPECT_EQ(d.SegmentList[1].Position, d.SegmentList[2].Position);  // the folded edge
    EXPECT_TRUE(CheckLevelConsistency(d).empty());
    EXPECT_EQ(editor->GetIfContainsSegment(2, 1)->StackingNum(), 2);
    EXPECT_TRUE(std::filesystem::file_size(dir / "Snapshot/level_5.png") > 1000);

    // Again: same Length, and the picture does not change (no extra layers on the pieces).
    const std::string firstShot = ReadFile(dir / "Snapshot/level_5.png");
    ASSERT_TRUE(editor->Save());
    Step();
    EXPECT_FLOAT_EQ(editor->SaveData().Length, d.Length);
    EXPECT_EQ(editor->GetIfContainsSegment(1, 2)->StackingNum(), 2);
    EXPECT_EQ(ReadFile(dir / "Snapshot/level_5.png"), firstShot);
}

TEST_F(EditorTest, SaveIsRefusedInPreviewAndForABrokenPathAndKeepsTheOldFile) {
    FourPoints();
    editor->OnLineOrderInputComplete("0,1,2");
    editor->_Level = 2;
    ASSERT_TRUE(editor->Save());
    const std::string good = ReadFile(dir / "Json/level_2.json");

    editor->Preview();
    EXPECT_FALSE(editor->Save());
    EXPECT_THAT(editor->Log().back().text, HasSubstr("leave the preview first"));
    editor->Preview();

    struct Case {
        const char* path;
        const char* says;
    };
    for (const Case& c : {Case{"0,1,7", "Solution[2] = 7 is not a point"},
                          Case{"2", "at least two"},
                          Case{"0,1,1,2", "Solution[1] and Solution[2] are both point 1"}}) {
        editor->OnLineOrderInputComplete(c.path);
        EXPECT_FALSE(editor->Save()) << c.path;
        EXPECT_THAT(editor->Log().back().text, HasSubstr("Save refused, level 2 not written"));
        EXPECT_THAT(editor->Log().back().text, HasSubstr(c.says));
        EXPECT_TRUE(editor->Log().back().error);
    }
    EXPECT_EQ(ReadFile(dir / "Json/level_2.json"), good);
}

TEST_F(EditorTest, LoadBringsBackPointsAndPathOrSaysWhatIsMissing) {
    editor->_Level = 2;
    EXPECT_FALSE(editor->LoadExisting());
    EXPECT_EQ(editor->Log().back().text, "路径不存在");

    FourPoints();
    editor->OnLineOrderInputComplete("3,0,1,2");
    editor->_Radius = 1.4f;
    ASSERT_TRUE(editor->Save());
    editor->_Level = 3;
    EXPECT_FALSE(editor->LoadExisting());
    EXPECT_EQ(editor->Log().back().text, "配置文件不存在");
    EXPECT_EQ(editor->PointCount(), 4u);  // the board stays as it was

    std::ofstream(dir / "Json/level_3.json") << "{\"Solution\": [0, 9]}";
    EXPECT_FALSE(editor->LoadExisting());
    EXPECT_THAT(editor->Log().back().text, HasSubstr("Json/level_3: Solution[0] = 0 is not a point"));
    EXPECT_EQ(editor->PointCount(), 4u);

    editor->ClearNodes();
    editor->OnLineOrderInputComplete("0,1");
    Step();
    EXPECT_EQ(editor->PointCount(), 0u);
    EXPECT_EQ(editor->_Board->ChildCount(), 0u);
    editor->_Level = 2;
    editor->_Radius = 1.0f;
    ASSERT_TRUE(editor->LoadExisting());
    EXPECT_EQ(editor->PointCount(), 4u);
    EXPECT_EQ(editor->PointPosition(3), glm::vec3(0, -300, 0));
    EXPECT_EQ(editor->LineOrderText(), "3,0,1,2");
    EXPECT_FLOAT_EQ(editor->_Radius, 1.0f);  // the file's thickness is not taken over
}

TEST_F(EditorTest, CommandLineSavesAsThePanelDoes) {
    FourPoints();
    editor->OnLineOrderInputComplete("0,1,2,1,3");
    editor->_Level = 4;
    ASSERT_TRUE(editor->Save());
    const std::string panel = ReadFile(dir / "Json/level_4.json");
    const std::string panelShot = ReadFile(dir / "Snapshot/level_4.png");

    std::ostringstream out, err;
    HeadlessSave job{4, "-200,0;200,0;0,300;0,-300", "0,1,2,1,3", 1.0f, dir};
    EXPECT_EQ(RunHeadlessSave(job, out, err), 0) << err.str();
    EXPECT_EQ(ReadFile(dir / "Json/level_4.json"), panel);
    EXPECT_EQ(ReadFile(dir / "Snapshot/level_4.png"), panelShot);
    EXPECT_THAT(out.str(), HasSubstr("Saved level 4: 4 points, 4 edges"));

    std::filesystem::remove(dir / "Snapshot/level_4.png");
    EXPECT_EQ(RenderAllSnapshots(dir, out, err), 0) << err.str();
    EXPECT_EQ(ReadFile(dir / "Snapshot/level_4.png"), panelShot);

    std::string error;
    EXPECT_FALSE(ParsePoints("1,2;3", error));
    EXPECT_THAT(error, HasSubstr("point 1 \"3\" is not x,y"));
    EXPECT_FALSE(ParsePoints("1,2;nan,4", error));
    EXPECT_EQ(RunHeadlessSave({4, "1,2;x", "0,1", 1.0f, dir}, out, err), 1);
    EXPECT_EQ(RunHeadlessSave({4, "0,0;50,0", "0,1,a", 1.0f, dir}, out, err), 1);
    EXPECT_THAT(err.str(), HasSubstr("--path: Path not taken"));
    EXPECT_EQ(ReadFile(dir / "Json/level_4.json"), panel);
}

// The committed snapshot is what the editor draws from the committed level file.
TEST_F(EditorTest, CommittedSnapshotIsWhatTheLevelFileDraws) {
    const std::filesystem::path assets = BZ_ASSETS_DIR;
    std::filesystem::create_directories(dir / "Json");
    std::filesystem::copy_file(assets / "Json/level_20.json", dir / "Json/level_20.json");
    std::ostringstream out, err;
    ASSERT_EQ(RenderAllSnapshots(dir, out, err), 0) << err.str();
    SDL_Surface* drawn = IMG_Load((dir / "Snapshot/level_20.png").c_str());
    SDL_Surface* kept = IMG_Load((assets / "Snapshot/level_20.png").c_str());
    ASSERT_TRUE(drawn && kept);
    SDL_Surface* a = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_Surface* b = SDL_ConvertSurfaceFormat(kept, SDL_PIXELFORMAT_RGBA32, 0);
    ASSERT_EQ(a->w, 512);
    ASSERT_EQ(a->h, 512);
    ASSERT_EQ(b->w, 512);
    // One 4-bit step of difference is allowed here and there (other maths libraries).
    int off = 0, figure = 0;
    for (int y = 0; y < 512; ++y) {
        const auto* pa = static_cast<const Uint8*>(a->pixels) + y * a->pitch;
        const auto* pb = static_cast<const Uint8*>(b->pixels) + y * b->pitch;
        for (int i = 0; i < 512 * 4; ++i) {
            off += std::abs(pa[i] - pb[i]) > 17 ? 1 : 0;
        }
        for (int x = 0; x < 512; ++x) {
            figure += pb[x * 4 + 3] > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(figure, 512 * 512 / 50);  // the figure is there, not an empty picture
    EXPECT_LT(off, 512 * 512 * 4 / 200);
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
    SDL_FreeSurface(drawn);
    SDL_FreeSurface(kept);
}

}  // namespace
}  // namespace bz
