/*
 * Loads JSON templates into node trees and checks what comes out: component values, fields bound
 * by name, listeners, nested templates, clones and error reports. TestView acts as a game window:
 * the loader fills its fields in Load, then Awake records whether they were set and registers the
 * method that the template's button calls. The fixture selects the test assets and empties the
 * loader's cache before each test, since asset root and loader are shared by the process. Problems
 * come back in InstantiateResult, as error when loading failed and as warnings when a tree was
 * still built.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/Assets.h"
#include "engine/Template.h"
#include "engine/TimerComponent.h"
#include "engine/World.h"
#include "numbers/JsonLimits.h"
#include "support/TestSupport.h"

namespace bz {
namespace {

// A window the way game code writes one: fields bound from the template by name path.
class TestView final : public Component {
public:
    Button* _BtnClose = nullptr;
    Text* _Title = nullptr;
    std::vector<Node*> _Slots;
    float _Interval = 0.0f;
    bool fieldsBoundAtAwake = false;
    int closes = 0;
    int timerDone = 0;

    void Load(TemplateReader& r) override {
        r.Bind("_BtnClose", _BtnClose);
        r.Bind("_Title", _Title);
        r.Bind("_Slots", _Slots);
        r.Read("_Interval", _Interval);
    }
    void Awake() override {
        fieldsBoundAtAwake = _BtnClose && _Title && _Slots.size() == 2;
        DefineMethod("OnBtnClose", [this] { ++closes; });
    }
};

class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        Assets::SetRoot(BZ_ENGINE_TEST_ASSETS);
        RegisterComponent<TestView>();
        // One test swaps the root for a temporary folder, and a cached template could otherwise
        // outlive that swap.
        TemplateLoader::Instance().ClearCache();
    }
    void TearDown() override { Assets::SetRoot(BZ_ASSETS_DIR); }
    World world;
};

TEST_F(TemplateTest, InstantiatesTreeComponentsAndBindsFields) {
    Node& layer = CreateCanvas(world, "Layer3", 3);
    InstantiateResult r = Instantiate("Prefabs/Test/Window", layer);
    ASSERT_TRUE(r) << r.error;
    // front() is evaluated only when the assertion fails, so it is not called on an empty list.
    EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
    Node& root = *r.node;
    EXPECT_EQ(root.Parent(), &layer);
    EXPECT_EQ(root.Name(), "TestView");

    TestView* view = root.GetComponent<TestView>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->fieldsBoundAtAwake);
    EXPECT_EQ(view->_BtnClose, root.Find("Panel/BtnClose")->GetComponent<Button>());
    EXPECT_EQ(view->_Title->text, "Hello");
    EXPECT_EQ(view->_Title->fontSize, 64);
    EXPECT_EQ(view->_Title->alignment, TextAlign::UpperLeft);
    EXPECT_TRUE(view->_Title->outline.enabled);
    EXPECT_FLOAT_EQ(view->_Interval, 2.5f);
    EXPECT_FLOAT_EQ(root.GetComponent<CanvasGroup>()->alpha, 0.5f);

    const Image* panel = root.Find("Panel")->GetComponent<Image>();
    EXPECT_EQ(panel->sprite, (SpriteRef{"Atlas/Common", "panel"}));
    EXPECT_NEAR(panel->color.a, 128.0f / 255.0f, 1e-3);
    EXPECT_EQ(root.Find("Panel/BtnClose")->GetComponent<Image>()->sprite.name, "btn_close");

    // Nested templates keep their own content and take the entry's overrides.
    Node* slot0 = root.Find("Panel/Slot0");
    Node* slot1 = root.Find("Panel/Slot1");
    ASSERT_NE(slot0, nullptr);
    ASSERT_NE(slot1, nullptr);
    EXPECT_EQ(view->_Slots[0], slot0);
    EXPECT_FLOAT_EQ(slot0->GetComponent<Image>()->fillAmount, 0.25f);
    EXPECT_EQ(slot0->GetComponent<Image>()->type, ImageType::Filled);
    EXPECT_NE(slot0->Find("Label"), nullptr);
    EXPECT_FLOAT_EQ(slot0->LocalPosition().x, -200.0f);
    EXPECT_FALSE(slot1->ActiveSelf());

    // Anchored layout: the close button sits in the panel's top-right corner.
    const Rect btn = root.Find("Panel/BtnClose")->WorldRect();
    const Rect pan = root.Find("Panel")->WorldRect();
    EXPECT_NEAR(btn.Max().x, pan.Max().x, 1e-3);
    EXPECT_NEAR(btn.Max().y, pan.Max().y, 1e-3);

    // Template-bound listeners call methods by name.
    view->_BtnClose->Click();
    EXPECT_EQ(view->closes, 1);
}

TEST_F(TemplateTest, TimerFromTemplateCallsItsListeners) {
    InstantiateResult r =
        TemplateLoader::Instance().Instantiate("Prefabs/Test/Window", nullptr, world);
    ASSERT_TRUE(r);
    TestView* view = r.node->GetComponent<TestView>();
    // Defined after the tree was built and still reached, so the listener does not need the method
    // to exist at load time.
    view->DefineMethod("OnTimerDone", [view] { ++view->timerDone; });
    // The listener targets "." of the template root, where the view lives.
    auto* timer = r.node->Find("Panel/Timer")->GetComponent<TimerComponent>();
    ASSERT_NE(timer, nullptr);
    EXPECT_FLOAT_EQ(timer->_Interval, 0.5f);
    // 60 steps of 0.02 s are 1.2 s, more than two intervals of 0.5 s, so a count of 1 shows that
    // the timer does not repeat.
    for (int i = 0; i < 60; ++i) {
        world.Step(0.02f);
    }
    EXPECT_EQ(view->timerDone, 1);
}

TEST_F(TemplateTest, MissingAndBrokenTemplatesAreReported) {
    InstantiateResult missing = Instantiate("Prefabs/Test/Nope", world.CreateNode("p"));
    EXPECT_FALSE(missing);
    EXPECT_THAT(missing.error, ::testing::HasSubstr("Prefabs/Test/Nope"));
    EXPECT_FALSE(Instantiate("Prefabs/Test/Garbage", world.CreateNode("q")));
    EXPECT_FALSE(Instantiate("../secrets", world.CreateNode("r")));

    // Bad parts are reported one by one; the rest still loads.
    InstantiateResult broken = Instantiate("Prefabs/Test/Broken", world.CreateNode("s"));
    ASSERT_TRUE(broken) << broken.error;
    EXPECT_EQ(broken.warnings.size(), 4u);
    EXPECT_NE(broken.node->Find("Fine"), nullptr);
    EXPECT_FLOAT_EQ(broken.node->GetComponent<Image>()->fillAmount, 1.0f);

    // A template that contains itself stops at the nesting limit instead of recursing.
    InstantiateResult loop = Instantiate("Prefabs/Test/Loop", world.CreateNode("t"));
    // The tree is still returned: reaching the limit leaves a warning, not an error.
    ASSERT_TRUE(loop);
    EXPECT_FALSE(loop.warnings.empty());
}

// Hostile template files: a clear error each, never a crash, whatever the depth or size.
TEST_F(TemplateTest, TooDeepOrTooBigFilesAreRefusedWithTheReason) {
    const test::TempDir assets("templates");
    const std::filesystem::path& root = assets.path();
    std::filesystem::create_directories(root / "Prefabs");
    Assets::SetRoot(root);
    struct Case {
        const char* name;
        std::string text;
        const char* says;  // nullptr: loads
    };
    // The root object and its children array are two levels, and each inner node adds two more:
    // depth 25 gives 52, under the limit of 64, and depth 40 gives 82. The first closing pair
    // belongs to the innermost node, which is why there is one more than depth.
    auto nested = [](int depth) {
        std::string t = R"({"name": "Root", "children": [)";
        for (int i = 0; i < depth; ++i) {
            t += R"({"name": "n", "children": [)";
        }
        t += "]}";
        for (int i = 0; i < depth; ++i) {
            t += "]}";
        }
        return t;
    };
    // A case has to fail for its own reason. Brackets is never closed, yet must be refused for its
    // depth and not as invalid JSON. Big is flat, valid JSON whose pad string alone fills the
    // limit, so the text around it goes over. Cut is small and shallow, which leaves the parser to
    // reject it.
    const std::vector<Case> cases{
        {"Fine", nested(25), nullptr},
        {"Deep", nested(40), "nests deeper than 64"},
        {"Brackets", std::string(200000, '['), "nests deeper than 64"},
        {"Big", R"({"name": "Root", "pad": ")" + std::string(kTemplateJsonBytes, 'x') + "\"}",
         "larger than the limit"},
        {"Cut", R"({"name": "Root", "children": [)", "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary stream closes at the end of this statement, so the file is completely
        // written before Instantiate reads it.
        std::ofstream(root / "Prefabs" / (std::string(c.name) + ".json")) << c.text;
        const InstantiateResult r =
            Instantiate(std::string("Prefabs/") + c.name, world.CreateNode(c.name));
        // A null says marks the case that loads; it must not reach HasSubstr, which would build a
        // string from it.
        if (!c.says) {
            EXPECT_TRUE(r) << r.error;
            continue;
        }
        EXPECT_FALSE(r);
        EXPECT_THAT(r.error, ::testing::HasSubstr(c.name));
        EXPECT_THAT(r.error, ::testing::HasSubstr(c.says));
    }
}

TEST_F(TemplateTest, ClonesMapInsideReferencesAndKeepOutsideOnes) {
    Node& layer = CreateCanvas(world, "Layer3", 3);
    InstantiateResult r = Instantiate("Prefabs/Test/Window", layer);
    ASSERT_TRUE(r);
    Node& root = *r.node;
    Node& panel = *root.Find("Panel");
    panel.SetLocalPosition({5, 6, 0});

    InstantiateResult copy = Clone(panel, root);
    ASSERT_TRUE(copy) << copy.error;
    Node& c = *copy.node;
    EXPECT_EQ(c.Parent(), &root);
    // Two children of root are now called Panel, so the copy is reached through copy.node and not
    // by a path lookup.
    EXPECT_EQ(c.Name(), "Panel");
    EXPECT_EQ(c.LocalPosition(), glm::vec3(5, 6, 0));  // as the original is now
    TestView* view = c.GetComponent<TestView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->_Title, c.Find("Title")->GetComponent<Text>());
    ASSERT_EQ(view->_Slots.size(), 2u);
    EXPECT_EQ(view->_Slots[0], &root);            // outside the copied subtree: unchanged
    EXPECT_EQ(view->_Slots[1], c.Find("Slot0"));  // inside: the copy's own
    EXPECT_FALSE(c.Find("Slot1")->ActiveSelf());

    // A nested template instance copies with its overrides; a copy of a copy works too.
    InstantiateResult slot = Clone(*c.Find("Slot0"), c);
    ASSERT_TRUE(slot) << slot.error;
    EXPECT_FLOAT_EQ(slot.node->GetComponent<Image>()->fillAmount, 0.25f);
    EXPECT_FLOAT_EQ(slot.node->LocalPosition().x, -200.0f);
    EXPECT_NE(slot.node->Find("Label"), nullptr);

    // Nodes built in code have nothing to copy from.
    EXPECT_FALSE(Clone(layer, root));
}

TEST_F(TemplateTest, RegistryCreatesByTypeName) {
    auto& registry = ComponentRegistry::Instance();
    for (const char* name : {"Image", "Text", "Button", "CanvasGroup", "Canvas", "Timer"}) {
        EXPECT_TRUE(registry.Has(name)) << name;
    }
    EXPECT_EQ(registry.Create("Timer")->TypeName(), "Timer");
    // An unknown name yields null rather than an exception, so callers have to check before use.
    EXPECT_EQ(registry.Create("Nope"), nullptr);
    // nlohmann reads a list of string-keyed pairs as an object, so the extra braces around the
    // component's pairs make an array holding one object.
    nlohmann::json tree = {{"name", "Inline"},
                           {"components", {{{"type", "Text"}, {"text", "hi"}}}}};
    InstantiateResult r = TemplateLoader::Instance().InstantiateTree(tree, nullptr, world);
    ASSERT_TRUE(r);
    EXPECT_EQ(r.node->GetComponent<Text>()->text, "hi");
}

}  // namespace
}  // namespace bz
