// Drawing a full 1080 x 1920 frame with the software renderer (the headless path).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/Ui.h"
#include "engine/World.h"
#include "engine/backend/headless/HeadlessRenderer.h"

namespace bz {
namespace {

// Lays out 300 sprites in 10 columns and 30 rows, then the given number of texts in 3 columns.
// Passing 0 skips the second loop and leaves a screen of sprites alone.
void BuildBusyScreen(World& world, int texts = 50) {
    Node& canvas = CreateCanvas(world, "Canvas", 3);
    const char* animals[6] = {"chick", "cat", "dog", "panda", "lion", "frog"};
    for (int i = 0; i < 300; ++i) {
        std::string name = "S";
        name += std::to_string(i);
        Node& n = canvas.CreateChild(name);
        RectTransform rect;
        rect.anchorMin = rect.anchorMax = glm::vec2(0.0f);
        rect.sizeDelta = glm::vec2(96.0f);
        n.SetRect(rect);
        // Sprites 96 wide stand 100 apart, but rows are just 60 apart, so neighbouring rows
        // overlap by 36. The integer division picks the row before the cast: i = 299 gives x 960
        // and y 1820.
        n.SetLocalPosition({60.0f + static_cast<float>(i % 10) * 100.0f,
                            80.0f + static_cast<float>(i / 10) * 60.0f, 0.0f});
        Image& img = n.AddComponent<Image>();
        img.sprite = SpriteRef{"AnimalAtlas", animals[i % 6]};
    }
    for (int i = 0; i < texts; ++i) {
        std::string name = "T";
        name += std::to_string(i);
        Node& n = canvas.CreateChild(name);
        RectTransform rect;
        rect.anchorMin = rect.anchorMax = glm::vec2(0.0f);
        rect.sizeDelta = glm::vec2(300.0f, 50.0f);
        n.SetRect(rect);
        // With 50 texts the last one, i = 49, is in column 1 and row 16, at x 540 and y 1860.
        n.SetLocalPosition({180.0f + static_cast<float>(i % 3) * 360.0f,
                            100.0f + static_cast<float>(i / 3) * 110.0f, 0.0f});
        Text& t = n.AddComponent<Text>();
        // The number differs for each i (0K, 1250K, 2500K), so no two texts have the same content.
        t.text = "Coins " + std::to_string(i * 1250) + "K";
        t.fontSize = 36;
        t.outline.enabled = i % 2 == 0;
    }
}

void BM_FrameSoftware300Sprites50Texts(benchmark::State& state) {
    World world;
    HeadlessRenderer headless;
    BuildBusyScreen(world);
    headless.Draw(world);  // loads the atlas and rasterises the texts once
    for (auto _ : state) {
        headless.Draw(world);
        // Makes the compiler treat the pixels written by the draw as observed.
        benchmark::ClobberMemory();
    }
    state.counters["drawCalls"] = headless.GetRenderer().Stats().drawCalls;
}
void BM_FrameSoftware300SpritesOnly(benchmark::State& state) {
    World world;
    HeadlessRenderer headless;
    // The same sprites without texts, so the gap between the two benchmarks shows what the texts
    // cost.
    BuildBusyScreen(world, 0);
    headless.Draw(world);
    for (auto _ : state) {
        headless.Draw(world);
    }
}
BENCHMARK(BM_FrameSoftware300SpritesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameSoftware300Sprites50Texts)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace bz
