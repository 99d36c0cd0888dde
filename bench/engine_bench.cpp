// Frame cost of a busy scene and the cost of instantiating a large template.
#include <benchmark/benchmark.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "engine/Template.h"
#include "engine/TimerComponent.h"
#include "engine/Ui.h"
#include "engine/World.h"

namespace bz {
namespace {

// Spins a little each frame, like a typical view script.
class Spinner final : public Component {
public:
    void Update() override {
        Node& n = GetNode();
        n.SetLocalPosition(n.LocalPosition() + glm::vec3(0.01f, 0.0f, 0.0f));
    }
};

void BM_FrameBusyScene(benchmark::State& state) {
    World world;
    Node& canvas = CreateCanvas(world, "Canvas", 3);
    std::vector<Node*> nodes;
    // 2,000 active UI nodes in groups of 20 under 100 panels, each with an image.
    for (int p = 0; p < 100; ++p) {
        Node& panel = canvas.CreateChild("Panel" + std::to_string(p));
        panel.EnsureRect();
        panel.AddComponent<Image>();
        nodes.push_back(&panel);
        // With its panel, each group adds 20 entries to nodes: panel p is at index 20p and its
        // Item i at 20p + 1 + i. The tween and timer loops below find their targets by this
        // layout.
        for (int i = 0; i < 19; ++i) {
            Node& n = panel.CreateChild("Item" + std::to_string(i));
            n.EnsureRect();
            n.SetSizeDelta({50, 50});
            n.AddComponent<Image>();
            if (i == 0) {
                n.AddComponent<Spinner>();
            }
            nodes.push_back(&n);
        }
    }
    // 200 running tweens, looping so they stay alive.
    for (int i = 0; i < 200; ++i) {
        // The index runs 1, 11, 21 up to 1991. Even i land on an Item0, which also carries a
        // Spinner, and get a move; odd i land on an Item10 and get a scaling.
        Node& n = *nodes[static_cast<size_t>(i) * 10 + 1];
        if (i % 2 == 0) {
            DoLocalMove(n, {100, 50, 0}, 1.0f).SetLoops(-1, LoopType::Yoyo);
        } else {
            DoScale(n, 1.5f, 0.7f).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::OutBack);
        }
    }
    // 100 endless timers.
    for (int i = 0; i < 100; ++i) {
        // Index 20i is panel i, so each panel gets one timer.
        auto& t = nodes[static_cast<size_t>(i) * 20]->AddComponent<TimerComponent>();
        t.SwitchOn(
            0.5f, 0, [](Timer&) {}, nullptr);
    }
    // An untimed step first, so that work done just on the first frame stays out of the
    // measurement.
    world.Step(1.0f / 60.0f);
    for (auto _ : state) {
        world.Step(1.0f / 60.0f);
        // The renderer reads every world matrix each frame; count that in.
        float sum = 0.0f;
        for (Node* n : nodes) {
            // Column 3 of a glm matrix holds the translation, so this is the node's world x.
            sum += n->WorldMatrix()[3][0];
        }
        benchmark::DoNotOptimize(sum);
    }
    // The extra one is the canvas, which is not in the list: 2,000 + 1.
    state.counters["nodes"] = static_cast<double>(nodes.size() + 1);
    state.counters["tweens"] = world.Tweens().PlayingCount();
}
BENCHMARK(BM_FrameBusyScene)->Unit(benchmark::kMicrosecond);

// Builds a tree of exactly the given number of nodes, root included, for any count from 1 up. With
// 200, nineteen full panels of ten bring made to 191, and a last panel with eight items reaches
// 200.
nlohmann::json MakeTemplate(int nodes) {
    using nlohmann::json;
    // nlohmann turns a braced list into an object when all its elements are pairs led by a string,
    // and into an array otherwise; so rect is an object but size stays [1080, 1920].
    json root = {{"name", "Big"}, {"rect", {{"size", {1080, 1920}}}}};
    json panels = json::array();
    int made = 1;
    for (int p = 0; made < nodes; ++p) {
        json panel = {{"name", "Panel" + std::to_string(p)},
                      {"rect", {{"size", {1000, 200}}, {"anchor", {0.5, 1.0}}}},
                      {"position", {0, -200.0 * p}},
                      {"components", {{{"type", "Image"}, {"sprite", "Atlas/UI:panel"}}}}};
        ++made;
        json children = json::array();
        for (int i = 0; i < 9 && made < nodes; ++i, ++made) {
            json child = {{"name", "Item" + std::to_string(i)},
                          {"rect", {{"size", {80, 80}}}},
                          {"position", {-400 + 100 * i, 0}}};
            // A full panel of nine items gets three texts, three icon buttons and three
            // half-filled images.
            if (i % 3 == 0) {
                child["components"] = {{{"type", "Text"}, {"text", "123"}, {"fontSize", 32}}};
            } else if (i % 3 == 1) {
                child["components"] = {{{"type", "Image"}, {"sprite", "Atlas/UI:icon"}},
                                       {{"type", "Button"}}};
            } else {
                child["components"] = {{{"type", "Image"}, {"fillAmount", 0.5}}};
            }
            children.push_back(child);
        }
        panel["children"] = children;
        panels.push_back(panel);
    }
    root["children"] = panels;
    return root;
}

void BM_Instantiate200NodeTemplate(benchmark::State& state) {
    World world;
    Node& canvas = CreateCanvas(world, "Canvas", 3);
    // Parsed once, as the loader's cache keeps it.
    const auto tree = std::make_shared<const nlohmann::json>(MakeTemplate(200));
    for (auto _ : state) {
        InstantiateResult r = TemplateLoader::Instance().InstantiateTree(tree, &canvas, world);
        benchmark::DoNotOptimize(r.node);
        // The copy is removed untimed, but in each pass; otherwise the canvas would gain 200 more
        // nodes per iteration and later passes would run in a larger world.
        state.PauseTiming();
        r.node->Destroy();
        world.FlushDestroyed();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Instantiate200NodeTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bz
