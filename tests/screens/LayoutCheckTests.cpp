// Opens every window template headless with the longest values a player can reach and checks
// what a player would see wrong: a text wider or taller than its rect, a control partly off the
// 1080 x 1920 screen, a button under another control it does not belong to, a button smaller
// than a thumb.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <glm/common.hpp>
#include <memory>
#include <string>
#include <vector>

#include "WholeGameFixture.h"
#include "balloon/CraftingComponents.h"
#include "engine/Assets.h"
#include "engine/Node.h"
#include "engine/Ui.h"
#include "engine/render/TextCache.h"
#include "persistence/state/CommonDataCollection.h"
#include "persistence/state/LevelUpDataCollection.h"
#include "quiz/QuizView.h"
#include "rules/AnimalDataManager.h"
#include "rules/BuildingDataManager.h"
#include "rules/GameServices.h"
#include "shell/windows/UIManager.h"
#include "shell/windows/WindowID.h"

namespace bz::test {
namespace {

namespace fs = std::filesystem;

// A thumb is about this wide on a 1080-wide phone screen.
constexpr float kThumb = 100.0f;
// Line boxes of a font are taller than its glyphs; a text may use that much more height.
constexpr float kLineSlack = 1.3f;

// Scene objects and 3D views whose nodes are not laid out as a window's controls.
bool SkipsTheCheck(const std::string& id) {
    return id == WindowID::CloudTransition || id == WindowID::Toast ||
           id == WindowID::PlanetView || id == "BannerAdView" || id == "AdvertView";
}

class LayoutCheck : public WholeGameTest {
protected:
    void SetUp() override {
        WholeGameTest::SetUp();
        surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        texts = std::make_unique<TextCache>(renderer);
    }
    void TearDown() override {
        texts.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
        ScreensTest::TearDown();
    }
    // The longest values a long-time player shows: a three-digit level, a 12-character
    // balance, the last animal, the top building level, bonuses far up.
    void PreparePlayer() override {
        WholeGameTest::PreparePlayer();
        CommonDataCollection::SetPlayerLv(299);
        CommonDataCollection::SetPlayerExp(999999999);
        CommonDataCollection::SetGameLv(45);
        // The last balloon level waits: its "NEW!" button shows on the board.
        CommonDataCollection::SetGameUnlockLv(44);
        CommonDataCollection::SetGridsCount(12);
        CommonDataCollection::SetCoins(BigNumber::Parse("888888.8888888zz"));
        CommonDataCollection::SetGems(888888888);
        CommonDataCollection::SetFreeCoinsCount(30);
        for (int id = 1001; id <= 1006; ++id) {
            LevelUpDataCollection::Instance().Set(std::to_string(id), 888);
        }
        // Two-digit level badges on the board.
        for (int level : {45, 44, 38, 12}) {
            AnimalDataManager::Instance().DropPetData(level);
        }
    }

    // The drawn size of a text as the renderer lays it out.
    glm::vec2 DrawnSize(const Text& text, const Rect& r) {
        const TextStyleKey key = TextStyleKey::For(text, r);
        const TextRaster& raster = texts->Get(key);
        return {static_cast<float>(raster.width), static_cast<float>(raster.height)};
    }

    static bool Inside(const Node* node, const Node* ancestor) {
        for (const Node* n = node; n; n = n->Parent()) {
            if (n == ancestor) {
                return true;
            }
        }
        return false;
    }
    static bool Overlap(const Rect& a, const Rect& b, float margin) {
        return a.min.x + margin < b.Max().x && b.min.x + margin < a.Max().x &&
               a.min.y + margin < b.Max().y && b.min.y + margin < a.Max().y;
    }
    // How much of a is covered by b, 0..1.
    static float CoveredShare(const Rect& a, const Rect& b) {
        const glm::vec2 lo = glm::max(a.min, b.min);
        const glm::vec2 hi = glm::min(a.Max(), b.Max());
        const glm::vec2 d = glm::max(hi - lo, glm::vec2(0.0f));
        const float area = a.size.x * a.size.y;
        return area > 0.0f ? d.x * d.y / area : 0.0f;
    }
    static void Collect(Node* node, std::vector<Node*>& out) {
        if (!node->ActiveInHierarchy()) {
            return;
        }
        out.push_back(node);
        for (size_t i = 0; i < node->ChildCount(); ++i) {
            Collect(node->Child(i), out);
        }
    }

    // Everything wrong with one open window, one line each.
    std::vector<std::string> Problems(const std::string& id, Node* root) {
        std::vector<std::string> out;
        std::vector<Node*> nodes;
        Collect(root, nodes);
        const glm::vec2 screen = root->GetWorld().ScreenSize();
        std::vector<Node*> buttons;
        for (Node* node : nodes) {
            if (!node->HasRect()) {
                continue;
            }
            const Rect r = node->WorldRect();
            const std::string where = node->Path();
            if (auto* text = node->GetComponent<Text>(); text && !text->text.empty() &&
                                                         text->color.a > 0.0f) {
                const glm::vec2 drawn = DrawnSize(*text, node->LocalRect());
                const Rect local = node->LocalRect();
                if (drawn.x > local.size.x + 4.0f || drawn.y > local.size.y * kLineSlack + 4.0f) {
                    out.push_back(fmt::format("{}: \"{}\" is {}x{} in a {}x{} rect", where,
                                              text->text, drawn.x, drawn.y, local.size.x,
                                              local.size.y));
                }
            }
            const bool control = node->GetComponent<Button>() != nullptr;
            if (!control) {
                continue;
            }
            const bool fullyOff = r.Max().x <= 0 || r.min.x >= screen.x || r.Max().y <= 0 ||
                                  r.min.y >= screen.y;
            const bool partlyOff = !fullyOff && (r.min.x < -1.0f || r.min.y < -1.0f ||
                                                 r.Max().x > screen.x + 1.0f ||
                                                 r.Max().y > screen.y + 1.0f);
            if (partlyOff) {
                out.push_back(fmt::format("{}: partly off the screen at ({}, {}) {}x{}", where,
                                          r.min.x, r.min.y, r.size.x, r.size.y));
            }
            if (fullyOff) {
                continue;  // parked off screen until it slides in
            }
            const Rect hit = r;
            if (std::min(hit.size.x, hit.size.y) < kThumb * 0.88f) {
                out.push_back(fmt::format("{}: a {}x{} button is smaller than a thumb", where,
                                          hit.size.x, hit.size.y));
            }
            buttons.push_back(node);
        }
        // A button drawn under a panel of another branch cannot be seen or pressed there.
        for (Node* button : buttons) {
            const auto at = std::find(nodes.begin(), nodes.end(), button);
            for (auto later = at + 1; later != nodes.end(); ++later) {
                Node* over = *later;
                auto* image = over->GetComponent<Image>();
                if (!image || !image->raycastTarget || image->color.a <= 0.0f ||
                    Inside(over, button) || !over->HasRect()) {
                    continue;
                }
                if (CoveredShare(button->WorldRect(), over->WorldRect()) > 0.2f) {
                    out.push_back(fmt::format("{}: button {} is under {}", id, button->Path(),
                                              over->Path()));
                    break;
                }
            }
        }
        for (size_t i = 0; i < buttons.size(); ++i) {
            for (size_t j = i + 1; j < buttons.size(); ++j) {
                Node* a = buttons[i];
                Node* b = buttons[j];
                if (Inside(a, b) || Inside(b, a)) {
                    continue;
                }
                if (Overlap(a->WorldRect(), b->WorldRect(), 2.0f)) {
                    out.push_back(fmt::format("{}: buttons {} and {} overlap", id, a->Path(),
                                              b->Path()));
                }
            }
        }
        return out;
    }

    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<TextCache> texts;
};

TEST_F(LayoutCheck, EveryWindowFitsItsLongestValuesOnThePhoneScreen) {
    Start();
    UIManager& ui = UIManager::Instance();
    std::vector<std::string> ids;
    for (const auto& entry : fs::directory_iterator(Assets::Root() / "Prefabs" / "Windows")) {
        if (entry.path().extension() == ".json") {
            ids.push_back(entry.path().stem().string());
        }
    }
    std::sort(ids.begin(), ids.end());
    ASSERT_GT(ids.size(), 15u);
    std::vector<std::string> problems;
    std::vector<std::string> checked;
    for (const std::string& id : ids) {
        if (SkipsTheCheck(id)) {
            continue;
        }
        if (!ui.IsWindowOpened(id)) {
            ui.OpenWindow(id, UILayer::OVERLAY_UPPER);
        }
        Wait(1.5f);
        Node* root = ui.GetOpenedWindow(id);
        if (!root) {
            continue;  // closed itself: nothing to show in this state
        }
        checked.push_back(id);
        for (std::string& p : Problems(id, root)) {
            problems.push_back(std::move(p));
        }
        if (id != WindowID::MergeView && id != WindowID::PlanetUIView) {
            ui.CloseWindow(id);
            Wait(0.5f);
        }
    }
    std::string all;
    for (const auto& p : problems) {
        all += p + "\n";
    }
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems:\n" << all;
    for (const char* id : {WindowID::MergeView, WindowID::MenuView, WindowID::PlanetUIView,
                           WindowID::UpgradeView, WindowID::BuildingView, WindowID::SettingView,
                           WindowID::PlayerLvUpView, WindowID::QuizView, WindowID::OfflineView,
                           WindowID::CraftingView, WindowID::NewAnimalView}) {
        EXPECT_NE(std::find(checked.begin(), checked.end(), id), checked.end()) << id;
    }
}

// The board, the menu and the island's screen are open together: no button of one lies on a
// button of another (the balloon button waits on the board here).
TEST_F(LayoutCheck, TheMainScreensButtonsDoNotLieOnEachOther) {
    Start();
    Wait(1.5f);
    UIManager& ui = UIManager::Instance();
    std::vector<std::pair<std::string, Node*>> buttons;
    for (const char* id : {WindowID::MergeView, WindowID::MenuView, WindowID::PlanetUIView}) {
        Node* root = ui.GetOpenedWindow(id);
        ASSERT_NE(root, nullptr) << id;
        std::vector<Node*> nodes;
        Collect(root, nodes);
        for (Node* node : nodes) {
            if (node->HasRect() && node->GetComponent<Button>()) {
                buttons.emplace_back(id, node);
            }
        }
    }
    ASSERT_TRUE(Resolve("MergeView/_CraftingBtn")->ActiveInHierarchy());
    std::string all;
    for (size_t i = 0; i < buttons.size(); ++i) {
        for (size_t j = i + 1; j < buttons.size(); ++j) {
            if (buttons[i].first != buttons[j].first &&
                Overlap(buttons[i].second->WorldRect(), buttons[j].second->WorldRect(), 2.0f)) {
                all += buttons[i].second->Path() + " and " + buttons[j].second->Path() + "\n";
            }
        }
    }
    EXPECT_TRUE(all.empty()) << all;
}

// A toast's strip is as wide as its text needs, the longest toast fits it, and while a pop-up
// is open the strip sits clear of the pop-up's panel.
TEST_F(LayoutCheck, ToastsFitTheirTextAndCoverNoPopUp) {
    Start();
    std::vector<std::string_view> toasts{
        ToastID::NO_COINS,      ToastID::NO_GEMS,       ToastID::NO_ADS,
        ToastID::INVALID_OPERATION, ToastID::CONTENT_COPIED, ToastID::NETWORK_ERROR,
        ToastID::BACK_TO_MAIN_SCREENS, ToastID::NO_INCOME_FOR_FREE_COINS, RuleToasts::BoardFull};
    const auto longest = *std::max_element(
        toasts.begin(), toasts.end(), [](auto a, auto b) { return a.size() < b.size(); });
    UIManager& ui = UIManager::Instance();
    const auto show = [&](std::string_view text) {
        ui.ShowToast(text);
        Wait(0.3f);
        Node* toast = ui.GetSceneObject(WindowID::Toast);
        EXPECT_NE(toast, nullptr);
        return toast;
    };
    Node* toast = show(ToastID::NO_ADS);
    ASSERT_NE(toast, nullptr);
    const float shortWidth = toast->WorldRect().size.x;
    EXPECT_LT(shortWidth, 750.0f) << "a short toast gets a short strip";
    Wait(3.0f);

    ui.OpenWindow(WindowID::BuildingView, UILayer::OVERLAY_UPPER);
    Wait(0.5f);
    toast = show(longest);
    ASSERT_NE(toast, nullptr);
    EXPECT_GT(toast->WorldRect().size.x, shortWidth);
    std::vector<std::string> problems = Problems("Toast", toast);
    Node* panel = Resolve("BuildingView")->Find("Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(Overlap(toast->WorldRect(), panel->WorldRect(), 0.0f))
        << "the toast covers the pop-up's panel";
    std::string all;
    for (const auto& p : problems) {
        all += p + "\n";
    }
    EXPECT_TRUE(problems.empty()) << all;
}

}  // namespace
}  // namespace bz::test
