/*
 * Checks the scene tree on small worlds: how local transforms combine into world ones, how
 * reparenting treats them, and when component hooks fire. Transform checks need no frame, since a
 * changed position can be read back at once. Lifecycle checks do: a Probe component appends its
 * hook names to a log owned by the test, which compares that log between calls to World::Step.
 * Destruction comes in two stages that several tests rely on: the object reads as gone
 * immediately, and its hooks and release follow in the next step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>
#include <string>
#include <vector>

#include "engine/World.h"

namespace bz {
namespace {

using ::testing::ElementsAre;

void ExpectNear(glm::vec3 a, glm::vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(NodeTransform, WorldPositionFollowsParentTranslationRotationAndScale) {
    World world;
    Node& parent = world.CreateNode("parent");
    Node& child = parent.CreateChild("child");
    parent.SetLocalPosition({10, 0, 0});
    parent.SetLocalEulerAngles({0, 0, 90});
    parent.SetLocalScale({2, 2, 2});
    child.SetLocalPosition({1, 0, 0});
    // (1, 0, 0) is scaled to (2, 0, 0), turned 90 degrees about z to (0, 2, 0), then shifted by
    // the parent's x of 10.
    ExpectNear(child.Position(), {10, 2, 0});
    // Moving the parent again invalidates the cached child matrix.
    parent.SetLocalPosition({0, 0, 0});
    ExpectNear(child.Position(), {0, 2, 0});
    child.SetPosition({5, 5, 0});
    ExpectNear(child.Position(), {5, 5, 0});
    // The inverse path: (5, 5, 0) turned back by 90 degrees is (5, -5, 0), and halving undoes the
    // scale.
    ExpectNear(child.LocalPosition(), {2.5f, -2.5f, 0});
}

TEST(NodeTransform, EulerAnglesRoundTripInDegrees) {
    World world;
    Node& n = world.CreateNode("n");
    // Angles read back within 0 to 360, so 270 and 350 must not return as -90 and -10.
    for (glm::vec3 e : {glm::vec3(30, 45, 60), glm::vec3(0, 270, 0), glm::vec3(10, 0, 350)}) {
        n.SetLocalEulerAngles(e);
        ExpectNear(n.LocalEulerAngles(), e, 1e-2f);
    }
    n.SetLocalEulerAngles({0, 360, 0});
    ExpectNear(n.LocalEulerAngles(), {0, 0, 0}, 1e-2f);
}

TEST(NodeTransform, RotateAroundAWorldPoint) {
    World world;
    Node& n = world.CreateNode("n");
    n.SetPosition({2, 0, 0});
    n.RotateAround({1, 0, 0}, {0, 0, 1}, 90);
    ExpectNear(n.Position(), {1, 1, 0});
    ExpectNear(n.EulerAngles(), {0, 0, 90}, 1e-2f);
}

TEST(NodeTransform, LookAtPointsForwardWithUpVector) {
    World world;
    Node& n = world.CreateNode("n");
    n.SetPosition({0, 0, 0});
    n.LookAt({10, 0, 0});
    ExpectNear(n.Forward(), {1, 0, 0});
    ExpectNear(n.Up(), {0, 1, 0});
    n.LookAt({0, 5, 0}, {0, 0, 1});  // along the default up: uses the given one
    ExpectNear(n.Forward(), {0, 1, 0});
    ExpectNear(n.Up(), {0, 0, 1});
}

TEST(NodeHierarchy, ReparentKeepsWorldOrLocalLayout) {
    World world;
    Node& a = world.CreateNode("a");
    Node& b = world.CreateNode("b");
    a.SetLocalPosition({100, 0, 0});
    b.SetLocalPosition({0, 50, 0});
    b.SetLocalScale({2, 2, 2});
    b.SetLocalEulerAngles({0, 0, 90});
    Node& c = a.CreateChild("c");
    c.SetLocalPosition({10, 0, 0});

    // Keeping the world layout means new local values: under b the position becomes (-25, -55, 0),
    // the scale 0.5 and the z angle -90, which together cancel b's own transform.
    c.SetParent(&b, true);
    EXPECT_EQ(c.Parent(), &b);
    ExpectNear(c.Position(), {110, 0, 0});
    ExpectNear(c.LossyScale(), {1, 1, 1});
    ExpectNear(c.EulerAngles(), {0, 0, 0}, 1e-2f);

    // With false the local values are carried over untouched and the world position jumps instead,
    // so the move back to b must show the same numbers.
    c.SetParent(&a, false);
    const glm::vec3 local = c.LocalPosition();
    c.SetParent(&b, false);
    ExpectNear(c.LocalPosition(), local);
    EXPECT_EQ(b.ChildCount(), 1u);
    EXPECT_EQ(a.ChildCount(), 0u);

    c.SetParent(nullptr, true);
    EXPECT_EQ(c.Parent(), nullptr);
    EXPECT_EQ(world.Find("c"), &c);
    // A node never becomes a child of its own subtree.
    Node& d = c.CreateChild("d");
    // The move is refused without an error and c stays a root; accepting it would cut a cycle off
    // from the rest of the world.
    c.SetParent(&d);
    EXPECT_EQ(c.Parent(), nullptr);
}

TEST(NodeHierarchy, FindSiblingOrderAndPath) {
    World world;
    Node& root = world.CreateNode("Root");
    Node& a = root.CreateChild("A");
    Node& b = root.CreateChild("B");
    Node& leaf = b.CreateChild("Leaf");
    EXPECT_EQ(world.Find("Root/B/Leaf"), &leaf);
    EXPECT_EQ(root.Find("B/Leaf"), &leaf);
    EXPECT_EQ(root.Find("Missing"), nullptr);
    EXPECT_EQ(leaf.Path(), "Root/B/Leaf");
    b.SetAsFirstSibling();
    EXPECT_EQ(root.Child(0), &b);
    EXPECT_EQ(a.SiblingIndex(), 1u);
}

// Records the hooks of one component into a shared log.
class Probe final : public Component {
public:
    explicit Probe(std::vector<std::string>* log, std::string name = "p")
        : log_(log), name_(std::move(name)) {}
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void Update() override { Log("Update"); }
    void FixedUpdate() override { Log("FixedUpdate"); }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }

private:
    void Log(const char* hook) { log_->push_back(name_ + "." + hook); }
    std::vector<std::string>* log_;
    std::string name_;
};

TEST(NodeLifecycle, HooksRunInEngineOrder) {
    std::vector<std::string> log;  // outlives the world, whose teardown still logs
    World world;
    Node& n = world.CreateNode("n");
    n.AddComponent<Probe>(&log);
    EXPECT_THAT(log, ElementsAre("p.Awake", "p.OnEnable"));
    log.clear();
    // Start waits for this first step, and 0.02 s is exactly one fixed step long, hence the single
    // FixedUpdate.
    world.Step(0.02f);
    EXPECT_THAT(log, ElementsAre("p.Start", "p.FixedUpdate", "p.Update", "p.LateUpdate"));
    log.clear();
    n.SetActive(false);
    // This step logs nothing while the node is inactive, and coming back repeats OnEnable but not
    // Awake.
    world.Step(0.02f);
    n.SetActive(true);
    EXPECT_THAT(log, ElementsAre("p.OnDisable", "p.OnEnable"));
    log.clear();
    n.Destroy();
    EXPECT_EQ(world.Find("n"), nullptr);  // reads as gone at once
    EXPECT_TRUE(log.empty());             // but is freed at the end of the frame
    // Even a step of zero length reaches the end of the frame, where destroyed nodes are freed.
    world.Step(0.0f);
    EXPECT_THAT(log, ElementsAre("p.OnDisable", "p.OnDestroy"));
}

TEST(NodeLifecycle, AwakeWaitsUntilTheNodeIsActive) {
    std::vector<std::string> log;  // outlives the world, whose teardown still logs
    World world;
    Node& n = world.CreateNode("n");
    n.SetActive(false);
    Node& child = n.CreateChild("child");
    // The child's own flag is on, but its inactive parent holds back the hooks until n is
    // activated.
    Probe& probe = child.AddComponent<Probe>(&log);
    world.Step(0.02f);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_TRUE(child.ActiveSelf());
    n.SetActive(true);
    EXPECT_THAT(log, ElementsAre("p.Awake", "p.OnEnable"));
    probe.SetEnabled(false);
    EXPECT_EQ(log.back(), "p.OnDisable");
    log.clear();
    world.Step(0.02f);
    EXPECT_TRUE(log.empty());  // disabled: no Start, no updates
}

TEST(NodeLifecycle, GetComponentInChildrenSkipsInactiveUnlessAsked) {
    std::vector<std::string> log;  // outlives the world, whose teardown still logs
    World world;
    Node& root = world.CreateNode("root");
    Node& hidden = root.CreateChild("hidden");
    hidden.SetActive(false);
    Probe& p = hidden.AddComponent<Probe>(&log);
    EXPECT_EQ(root.GetComponentInChildren<Probe>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Probe>(true), &p);
    // The upward search starts at the node itself and, unlike the default downward search, accepts
    // an inactive one.
    EXPECT_EQ(hidden.GetComponentInParent<Probe>(), &p);
    std::vector<Probe*> all;
    root.GetComponentsInChildren(all, true);
    EXPECT_EQ(all.size(), 1u);
}

TEST(NodeLifecycle, ComponentDestroyAndRefs) {
    std::vector<std::string> log;  // outlives the world, whose teardown still logs
    World world;
    Node& n = world.CreateNode("n");
    Probe& p = n.AddComponent<Probe>(&log);
    Ref<Probe> ref(p);
    Ref<Node> nodeRef(n);
    p.Destroy();
    EXPECT_FALSE(ref.Valid());
    // The component exists until the next step frees it, so Get still returns it while Valid
    // already says no. Testing the pointer alone misses this interval.
    EXPECT_NE(ref.Get(), nullptr);
    EXPECT_EQ(n.GetComponent<Probe>(), nullptr);
    world.Step(0.0f);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_TRUE(nodeRef.Valid());
    n.Destroy();
    world.Step(0.0f);
    EXPECT_EQ(nodeRef.Get(), nullptr);
}

TEST(NodeLifecycle, ClearSceneKeepsNodesThatSurviveSceneChanges) {
    World world;
    Node& keep = world.CreateNode("keep");
    Node& child = keep.CreateChild("child");
    child.DontDestroyOnLoad();  // keeps its whole root
    world.CreateNode("gone");
    world.ClearScene();
    // Release is deferred, so the step is what makes the check on "keep" prove survival and not
    // just a delay.
    world.Step(0.0f);
    EXPECT_NE(world.Find("keep/child"), nullptr);
    EXPECT_EQ(world.Find("gone"), nullptr);
}

}  // namespace
}  // namespace bz
