// The island's parts on a bare world: anchors, the walk of one resident, screen offsets.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/Node.h"
#include "engine/World.h"
#include "islands/AnimalActor.h"
#include "islands/AnimalIsland.h"
#include "islands/BuildingView.h"
#include "islands/NavAnchor.h"
#include "islands/PlanetUIView.h"
#include "numbers/RandomUtils.h"

namespace bz::test {
namespace {

// A world of anchors at given points. No links are made here: a test sets _Neighbours itself, and
// an anchor left alone has none. The world owns the nodes and components, so the stored pointers
// are valid only as long as this object.
struct Graph {
    World world;
    std::vector<NavAnchor*> anchors;

    explicit Graph(const std::vector<glm::vec3>& points) {
        Node& root = world.CreateNode("Animals");
        for (size_t i = 0; i < points.size(); ++i) {
            Node& n = root.CreateChild("Anchor" + std::to_string(i));
            n.SetPosition(points[i]);
            anchors.push_back(&n.AddComponent<NavAnchor>());
        }
    }
    AnimalActor& Actor() {
        Node& n = world.CreateNode("Resident");
        return n.AddComponent<AnimalActor>();
    }
};

TEST(NavAnchorTest, LeastCountNeighbourPrefersTheFirstAmongEqualsAndCountsNeverGoNegative) {
    Graph g({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}});
    NavAnchor& a = *g.anchors[0];
    a._Neighbours = {g.anchors[1], g.anchors[2], g.anchors[3]};
    EXPECT_EQ(a.LeastCountNeighbour(), g.anchors[1]);
    // Counts are now 1, 0 and 1, so the middle neighbour wins. After two more entries they are 1,
    // 2 and 1, and the first of the two equal ones is chosen.
    g.anchors[1]->Enter();
    g.anchors[3]->Enter();
    EXPECT_EQ(a.LeastCountNeighbour(), g.anchors[2]);
    g.anchors[2]->Enter();
    g.anchors[2]->Enter();
    EXPECT_EQ(a.LeastCountNeighbour(), g.anchors[1]);

    // Leaving an empty anchor keeps the count at 0. If it went to -1, a later arrival would be
    // hidden and the anchor would look emptier than it is.
    a.Leave();
    EXPECT_EQ(a.Count(), 0);
    a.Enter();
    a.Leave();
    a.Leave();
    EXPECT_EQ(a.Count(), 0);
    // With no neighbours there is nowhere to go, and callers get null.
    EXPECT_EQ(g.anchors[3]->LeastCountNeighbour(), nullptr);
}

TEST(AnimalActorTest, IdleTimeShrinksWithTheCrowdAtTheAnchor) {
    struct Case {
        int alreadyThere;
        float low, high;
    };
    // Counted actors 1 and 3 (the actor itself included).
    for (const Case c : {Case{0, 2.5f, 17.5f}, Case{2, 1.25f, 8.75f}}) {
        Graph g({{0, 0, 0}, {20, 0, 0}});
        g.anchors[0]->_Neighbours = {g.anchors[1]};
        for (int i = 0; i < c.alreadyThere; ++i) {
            g.anchors[0]->Enter();
        }
        AnimalActor& actor = g.Actor();
        // Settling counts the actor at the anchor, so the crowd that sets its idle time includes
        // itself.
        actor.SettleAt(*g.anchors[0]);
        EXPECT_EQ(g.anchors[0]->Count(), c.alreadyThere + 1);
        // Each call draws a new random time, so the range is tested over many draws.
        for (int draw = 0; draw < 200; ++draw) {
            actor.GoIdle();
            ASSERT_GE(actor.IdleSeconds(), c.low);
            ASSERT_LE(actor.IdleSeconds(), c.high);
        }
        EXPECT_EQ(actor.State(), AnimalActorState::Idle);
    }
}

TEST(AnimalActorTest, WalksToTheLeastCrowdedNeighbourInFiveSecondsAndMovesItsCount) {
    // The goal has a random offset, and a fixed seed makes the walk the same on each run.
    SharedRandom().Seed(3);
    Graph g({{0, 0, 0}, {40, 0, 0}, {0, 0, 40}});
    g.anchors[0]->_Neighbours = {g.anchors[1], g.anchors[2]};
    g.anchors[1]->Enter();  // someone stands there already
    AnimalActor& actor = g.Actor();
    actor.SettleAt(*g.anchors[0]);
    EXPECT_EQ(actor.GetNode().Parent(), &g.anchors[0]->GetNode());

    actor.TraceNxtAnchor();
    EXPECT_EQ(actor.State(), AnimalActorState::Tracing);
    EXPECT_EQ(actor.TargetAnchor(), g.anchors[2]);
    EXPECT_EQ(actor.PrevAnchor(), g.anchors[0]);
    // The goal is not the anchor's own point but shifted by up to RANDOM_XZ along x and z, always
    // towards the positive side and never in height.
    const glm::vec3 goal = actor.TargetPosition() - g.anchors[2]->GetNode().Position();
    EXPECT_GE(goal.x, 0.0f);
    EXPECT_LE(goal.x, AnimalActor::RANDOM_XZ);
    EXPECT_EQ(goal.y, 0.0f);
    EXPECT_GE(goal.z, 0.0f);
    EXPECT_LE(goal.z, AnimalActor::RANDOM_XZ);
    // It stays counted where it left from until it arrives.
    EXPECT_EQ(g.anchors[0]->Count(), 1);

    float walked = 0.0f;
    // The limit of 10 seconds ends the loop even if the actor never arrives.
    while (actor.State() == AnimalActorState::Tracing && walked < 10.0f) {
        g.world.Step(1.0f / 60.0f);
        walked += 1.0f / 60.0f;
    }
    // After arrival PrevAnchor is already the new anchor, but PrevPosition still holds the start
    // of this walk, so the length can be worked out here.
    const float distance = glm::length(actor.TargetPosition() - actor.PrevPosition());
    // Constant speed over 5 s; it stops within 2 units of the goal.
    EXPECT_NEAR(walked, 5.0f * (distance - 2.0f) / distance, 0.1f);
    EXPECT_EQ(actor.State(), AnimalActorState::Idle);
    EXPECT_EQ(actor.PrevAnchor(), g.anchors[2]);
    EXPECT_EQ(g.anchors[0]->Count(), 0);
    EXPECT_EQ(g.anchors[2]->Count(), 1);
    EXPECT_EQ(actor.GetNode().Parent(), &g.anchors[2]->GetNode());
    EXPECT_LT(glm::length(actor.GetNode().Position() - actor.TargetPosition()), 2.0f);
}

TEST(AnimalActorTest, ADestroyedActorsPendingWalkNeverRuns) {
    Graph g({{0, 0, 0}, {40, 0, 0}});
    g.anchors[0]->_Neighbours = {g.anchors[1]};
    AnimalActor& actor = g.Actor();
    actor.SettleAt(*g.anchors[0]);
    actor.GoIdle();
    actor.GetNode().Destroy();
    // The first step lets the destruction take effect before time is moved on.
    g.world.Step(0.1f);
    // A lone actor idles for at most 17.5 seconds, and these steps add up to 20.
    for (int i = 0; i < 20; ++i) {
        g.world.Step(1.0f);  // past every possible idle time
    }
    EXPECT_EQ(g.anchors[1]->Count(), 0);
}

TEST(AnimalIslandTest, StartAnchorFollowsTheRuleAndMultiplesOfTheCountGoToAnchorZero) {
    struct Case {
        int id, count, expected;
    };
    // The results match (count - id % count) % count: id 13 of 12 leaves 1 and gives 11, while 24
    // leaves 0 and gives 0. The outer remainder keeps multiples from giving 12, one past the last
    // anchor.
    for (const Case c : {Case{1, 12, 11}, Case{5, 12, 7}, Case{11, 12, 1}, Case{12, 12, 0},
                         Case{24, 12, 0}, Case{13, 12, 11}, Case{3, 1, 0}}) {
        EXPECT_EQ(AnimalIsland::StartAnchorIndex(c.id, c.count), c.expected)
            << c.id << " of " << c.count;
    }
    // Without anchors there is no valid index, so the result is -1 and nothing is divided by zero.
    EXPECT_EQ(AnimalIsland::StartAnchorIndex(4, 0), -1);
}

TEST(PlanetUIViewTest, OffsetScreenTruncatesEachHalfBeforeSubtracting) {
    struct Case {
        glm::vec2 pos, screen, expected;
    };
    // An odd width of 1081 halves to 540, not 540.5, so 1081 gives 541. Only the half is
    // truncated: a position of 100.5 keeps its fraction and gives -439.5.
    for (const Case c :
         {Case{{540, 960}, {1080, 1920}, {0, 0}}, Case{{0, 0}, {1080, 1920}, {-540, -960}},
          Case{{540, 960}, {1081, 1921}, {0, 0}}, Case{{1081, 1921}, {1081, 1921}, {541, 961}},
          Case{{100.5f, 50}, {1080, 1920}, {-439.5f, -910}}}) {
        EXPECT_EQ(PlanetUIView::OffsetScreen(c.pos, c.screen), c.expected);
    }
}

TEST(BuildingViewTest, PricesPrintWithGroupSeparators) {
    // 999 and 1000 lie on either side of the first separator. Groups are counted from the right
    // and the minus sign is not part of them, so -12345 splits into 12 and 345.
    EXPECT_EQ(BuildingView::FormatN0(11), "11");
    EXPECT_EQ(BuildingView::FormatN0(999), "999");
    EXPECT_EQ(BuildingView::FormatN0(1000), "1,000");
    EXPECT_EQ(BuildingView::FormatN0(1234567), "1,234,567");
    EXPECT_EQ(BuildingView::FormatN0(-12345), "-12,345");
}

}  // namespace
}  // namespace bz::test
