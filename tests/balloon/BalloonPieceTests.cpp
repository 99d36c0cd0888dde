// Balloon pieces, groups and markers in a bare world with the game's own templates.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <vector>

#include "balloon/BGroup.h"
#include "balloon/BalloonGroupData.h"
#include "balloon/BalloonMarkers.h"
#include "balloon/BalloonTemplate.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/World.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/MediaComponents.h"
#include "engine/render/WorldRenderers.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "support/TestSupport.h"

namespace bz {
namespace {

// Points 0..n-1 placed as given; Neighbours, segments and Length as the editor writes them
// (the shipped body unit is one world unit).
BalloonGroupData Level(std::vector<glm::vec3> points, std::vector<int32_t> path) {
    BalloonGroupData d;
    d.Solution = path;
    for (size_t i = 0; i < points.size(); ++i) {
        d.PointList.push_back(
            {static_cast<int32_t>(i), points[i], GetNeighbours(path, static_cast<int32_t>(i))});
    }
    // Path entries index points directly, so they must lie within it. On the square, the path 0,
    // 1, 2, 3 gives three segments of 200 and Length 600.
    for (size_t i = 1; i < path.size(); ++i) {
        const float len = glm::distance(points[static_cast<size_t>(path[i - 1])],
                                        points[static_cast<size_t>(path[i])]);
        d.SegmentList.push_back({len, 1.0f, {}, {}});
        d.Length += len;
    }
    return d;
}

// Gives each test its own world with one node carrying an empty BGroup. Tests fill the group
// through Walk or GenerateGroup, look pieces up with Piece, and call Step where something needs
// time to happen.
class BalloonPieceTest : public test::ProcessTest {
protected:
    void SetUp() override {
        ProcessTest::SetUp();
        RegisterRenderComponents();
        RegisterBalloonComponents();
        groupNode = &world.CreateNode("SnappedGroup");
        group = &groupNode->AddComponent<BGroup>();
    }
    void TearDown() override {
        // The marker test's handler writes to a vector local to the test body, which is gone by
        // now. Unsubscribing first keeps messages sent during the teardown from reaching it.
        collisionSub.Reset();
        ProcessTest::TearDown();
    }
    void Step(float seconds) {
        // Runs whole frames of a sixtieth of a second. The small slack keeps rounding in t from
        // adding a frame: 0.1 s is six frames, and 0.02 s is rounded up to two.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 1.0f / 60.0f) {
            world.Step(1.0f / 60.0f);
        }
    }
    BalloonTemplate* Piece(const char* key) {
        // The key must be well formed, because the split result is used without a check. Either
        // order of the points finds the piece.
        return group->GetIfContainsSegment(SplitEdgeKey(key)->first, SplitEdgeKey(key)->second);
    }
    void Walk(const BalloonGroupData& d) {
        // Lays the path one step at a time, passing the step number counted from 1. The path 0, 1,
        // 2 makes step 1 from 0 to 1 and step 2 from 1 to 2.
        for (size_t i = 1; i < d.Solution.size(); ++i) {
            group->GenerateSegment(d, d.Solution[i - 1], d.Solution[i], static_cast<int32_t>(i),
                                   false);
        }
    }

    World world;
    // Both pointers lead into world and are set again in SetUp for each test.
    Node* groupNode = nullptr;
    BGroup* group = nullptr;
    BusSubscription collisionSub;
    // A square with a tail: 0 (0,0), 1 (200,0), 2 (200,200), 3 (0,200).
    const std::vector<glm::vec3> square{{0, 0, 0}, {200, 0, 0}, {200, 200, 0}, {0, 200, 0}};
};

TEST_F(BalloonPieceTest, TemplateMeasuresItsMeshesAndSizesItsParts) {
    InstantiateResult r = Instantiate(BalloonTemplate::TemplatePath, *groupNode);
    ASSERT_TRUE(r) << r.error;
    EXPECT_TRUE(r.warnings.empty());
    BalloonTemplate* p = r.node->GetComponent<BalloonTemplate>();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->_Renderers.size(), 8u);
    EXPECT_FLOAT_EQ(p->UnitSize.y, 1.0f);
    const float cap = p->CapSize.y;  // the dome: one tube radius high
    EXPECT_GT(cap, 0.0f);
    EXPECT_FLOAT_EQ(p->CapSize.x, 2.0f * cap);

    p->SetRadius(1.5f);
    p->SetLength(300.0f);
    // The body is half a cap shorter than the length asked for, while its width follows the radius
    // directly.
    EXPECT_FLOAT_EQ(p->_Body->LocalScale().y, 300.0f - cap * 0.5f);
    EXPECT_FLOAT_EQ(p->_Body->LocalScale().x, 1.5f);
    EXPECT_FLOAT_EQ(p->_Head->LocalScale().y, 1.5f);
    // The ends sit on the body's sockets, head up.
    EXPECT_NEAR(p->_Head->Position().y, (300.0f - cap * 0.5f) * 0.5f, 1e-3f);
    EXPECT_NEAR(p->_Trail->Position().y, -(300.0f - cap * 0.5f) * 0.5f, 1e-3f);
    auto* box = dynamic_cast<BoxCollider2D*>(p->_Collider);
    ASSERT_NE(box, nullptr);
    // The collider's size is in units ten times finer than the piece's own, so a length of 300
    // counts as 3000, less two caps.
    EXPECT_FLOAT_EQ(box->size.x, 1.5f * p->UnitSize.x * 10.0f);
    EXPECT_FLOAT_EQ(box->size.y, 300.0f * 10.0f - cap * 2.0f);
    // The full height is the scaled body plus a cap at either end, with the caps taken at their
    // measured size and not multiplied by the radius.
    EXPECT_NEAR(p->Size().y, 300.0f - cap * 0.5f + 2.0f * cap, 1e-3f);

    // Shorter than half a cap: the body vanishes instead of turning inside out.
    p->SetLength(cap * 0.25f);
    EXPECT_EQ(p->_Body->LocalScale().y, 0.0f);
}

TEST_F(BalloonPieceTest, StackingShowsTheDoubledLookAndMaterialKnobsChangeTheDrawing) {
    BalloonTemplate* p = group->GenerateSegment(Level(square, {0, 1}), 0, 1, 1, false);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->_Body->ActiveSelf());
    EXPECT_FALSE(p->_BodyTwo->ActiveSelf());
    // Two layers swap one set of parts for the other, so the single look has to go as the doubled
    // one appears.
    p->SetStackingNum(2);
    EXPECT_FALSE(p->_Body->ActiveSelf());
    EXPECT_FALSE(p->_Trail->ActiveSelf());
    EXPECT_TRUE(p->_BodyTwo->ActiveSelf());
    EXPECT_TRUE(p->_HeadTwo->ActiveSelf());

    MeshRenderer* body = p->_Renderers[0];
    // Entry 0 draws the single look's body and entry 3 the doubled one's. Keeping both lets the
    // checks below show that a change to one leaves the other alone.
    MeshRenderer* bodyTwo = p->_Renderers[3];
    const float rest = body->radius;
    EXPECT_FLOAT_EQ(p->Expand(), BalloonTemplate::RestExpand);
    p->SetExpand(10.0f);
    // Expand works as a percentage on top of the resting radius: 10 makes it 1.1 times as wide.
    EXPECT_FLOAT_EQ(body->radius, rest * 1.1f);
    EXPECT_FLOAT_EQ(bodyTwo->radius, rest);  // the shared look does not bounce
    p->SetPower(0.0f);
    EXPECT_EQ(body->shininess, 0.0f);
    EXPECT_GT(bodyTwo->shininess, 0.0f);
    // Nothing here has switched the collider on, so a piece laid with GenerateSegment starts
    // without it.
    EXPECT_FALSE(p->Collider());
}

TEST_F(BalloonPieceTest, FoldedPathStacksTheWalkedBackEdge) {
    // The third step goes from 2 back to 1 over an edge already laid. It makes no third piece but
    // adds a layer to "1_2", and that is the one fold.
    const BalloonGroupData d = Level(square, {0, 1, 2, 1});
    Walk(d);
    EXPECT_EQ(group->SegmentDict().size(), 2u);
    ASSERT_TRUE(group->SegmentDict().count("0_1"));
    ASSERT_TRUE(group->SegmentDict().count("1_2"));
    EXPECT_EQ(Piece("1_2")->StackingNum(), 2);
    EXPECT_EQ(Piece("0_1")->StackingNum(), 1);
    EXPECT_EQ(group->FoldCount(), 1);
    EXPECT_EQ(group->GetIfContainsSegment(2, 1), Piece("1_2"));
    // The node keeps the name from the first walk, even when it is looked up as 2, 1.
    EXPECT_EQ(group->GetIfContainsSegment(2, 1)->GetNode().Name(), "1_2");
    EXPECT_FALSE(group->ContainsSegment(0, 2));

    // Laid along its edge, head towards the second point, at the midpoint.
    BalloonTemplate* p = Piece("1_2");
    // The edge runs from (200, 0) to (200, 200), so the middle is (200, 100) and the piece points
    // straight up.
    EXPECT_NEAR(glm::distance(p->GetNode().Position(), glm::vec3(200, 100, 0)), 0.0f, 1e-3f);
    const glm::vec3 up = p->GetNode().Up();
    EXPECT_NEAR(up.y, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(p->Length(), 200.0f);
    // The first piece shows the start knot; the last (count 3) the knot of an odd fold count.
    EXPECT_TRUE(Piece("0_1")->_TipTrail->ActiveSelf());
    EXPECT_TRUE(p->_TipHead->ActiveSelf());
}

TEST_F(BalloonPieceTest, RemoveLastSegmentUndoesTheMostRecentStep) {
    // Five steps over three edges: "0_1" has one layer, "1_2" and "2_3" have two, which makes two
    // folds.
    const BalloonGroupData d = Level(square, {0, 1, 2, 3, 2, 1});
    Walk(d);
    EXPECT_EQ(group->FoldCount(), 2);
    // True means a layer came off and the piece is still there.
    EXPECT_TRUE(group->RemoveLastSegment());
    EXPECT_EQ(Piece("1_2")->StackingNum(), 1);
    EXPECT_EQ(Piece("2_3")->StackingNum(), 2);
    EXPECT_TRUE(group->RemoveLastSegment());
    EXPECT_EQ(Piece("2_3")->StackingNum(), 1);
    EXPECT_EQ(group->FoldCount(), 0);
    // False has two meanings: the piece's last layer went and the piece with it, as here for
    // "2_3", or there was nothing to undo, as in the last call below. The return value alone does
    // not tell them apart.
    EXPECT_FALSE(group->RemoveLastSegment());
    EXPECT_FALSE(group->ContainsSegment(2, 3));
    EXPECT_FALSE(group->SegmentDict().count("2_3"));
    EXPECT_TRUE(group->ContainsSegment(1, 2));
    EXPECT_FALSE(group->RemoveLastSegment());  // "1_2" goes
    EXPECT_FALSE(group->RemoveLastSegment());  // "0_1" goes
    EXPECT_FALSE(group->RemoveLastSegment());  // nothing left to undo
    EXPECT_TRUE(group->SegmentDict().empty());
    // The child count is read after two more frames, not straight after the last undo.
    Step(0.02f);
    EXPECT_EQ(groupNode->ChildCount(), 0u);
}

TEST_F(BalloonPieceTest, FreeBalloonStandsOnItsAnchorAndShortensAsThePathGrows) {
    const BalloonGroupData d = Level(square, {0, 1, 2, 3});
    BalloonTemplate* free = group->GenerateGroup(d);
    ASSERT_NE(free, nullptr);
    EXPECT_FLOAT_EQ(free->Length(), 600.0f);
    EXPECT_TRUE(free->_TipHead->ActiveSelf());
    EXPECT_TRUE(free->_TipTrail->ActiveSelf());
    // Its lower end (the trail dome) touches the start point.
    const float bottom = free->GetNode().Position().y - free->Size().y * 0.5f;
    EXPECT_NEAR(bottom, 0.0f, 1e-3f);

    group->SetAnchorAngle(90.0f);  // the player turned it to point right
    // One step of 200 is used up, so 600 becomes 400 and the anchor moves from point 0 to point 1.
    // The angle set above must survive the update.
    group->UpdateGroup(1, {0, 1}, d);
    // Half the full height after shortening: the body of 400 less half a cap, plus two caps. Lying
    // to the right, the middle must be this far from the anchor at x = 200.
    const float uprightHalf = (400.0f - free->CapSize.y * 0.5f + 2.0f * free->CapSize.y) * 0.5f;
    EXPECT_FLOAT_EQ(free->Length(), 400.0f);
    EXPECT_FALSE(free->_TipTrail->ActiveSelf());
    EXPECT_EQ(group->AnchorPos(), glm::vec3(200, 0, 0));
    // Still pointing right, standing on point 1.
    const glm::vec3 up = free->GetNode().Up();
    EXPECT_NEAR(up.x, 1.0f, 1e-4f);
    EXPECT_NEAR(free->GetNode().Position().y, 0.0f, 1e-3f);
    EXPECT_NEAR(free->GetNode().Position().x, 200.0f + uprightHalf, 1e-2f);

    group->DisableGroup();
    EXPECT_EQ(group->FreePiece(), nullptr);
}

TEST_F(BalloonPieceTest, JellyBounceSwellsTheLastPieceAndSettles) {
    const BalloonGroupData d = Level(square, {0, 1, 2});
    Walk(d);
    group->JellyBounce();
    // A quarter of a second is about the peak of the swell, hence the loose tolerance. By 0.55 s
    // in total the piece must be exactly at rest, and the earlier piece must not have moved at
    // all.
    Step(0.25f);
    EXPECT_NEAR(Piece("1_2")->Expand(), 10.0f, 0.2f);
    EXPECT_FLOAT_EQ(Piece("0_1")->Expand(), BalloonTemplate::RestExpand);
    Step(0.3f);
    EXPECT_FLOAT_EQ(Piece("1_2")->Expand(), BalloonTemplate::RestExpand);
}

TEST_F(BalloonPieceTest, ResetGroupForgetsPiecesFoldsAndAngle) {
    // There and back over one edge leaves one piece with one fold, so there is a piece, a step, a
    // fold and an angle to forget.
    Walk(Level(square, {0, 1, 0}));
    group->SetAnchorAngle(45.0f);
    group->ResetGroup();
    EXPECT_TRUE(group->SegmentDict().empty());
    EXPECT_TRUE(group->Steps().empty());
    EXPECT_EQ(group->FoldCount(), 0);
    EXPECT_EQ(group->AnchorAngle(), 0.0f);
    EXPECT_FALSE(group->RemoveLastSegment());
}

TEST_F(BalloonPieceTest, MarkerReportsTheFreeBalloonTouchingAndLeaving) {
    std::vector<Messages::BalloonBarCollisionStatusChange> got;
    collisionSub = MessageBus::Instance().Subscribe<Messages::BalloonBarCollisionStatusChange>(
        [&](const Messages::BalloonBarCollisionStatusChange& m) { got.push_back(m); });
    Node& points = world.CreateNode("Points");
    InstantiateResult r = Instantiate(BJoint::TemplatePath, points);
    ASSERT_TRUE(r) << r.error;
    EXPECT_TRUE(r.warnings.empty());
    BJoint* joint = r.node->GetComponent<BJoint>();
    // The index differs from the point the marker stands on, which is 1 in the square. A 3 in the
    // message can therefore only come from the marker itself.
    joint->SetIndex(3);
    r.node->SetPosition({200, 0, -20});
    EXPECT_EQ(joint->Color(), BJointColor::Grey);
    EXPECT_TRUE(joint->_Grey->ActiveSelf());
    joint->SetColor(BJointColor::Red);
    EXPECT_TRUE(joint->_Red->ActiveSelf());
    EXPECT_FALSE(joint->_Grey->ActiveSelf());
    EXPECT_FALSE(joint->_Green->ActiveSelf());

    // A second marker overlapping it (but not the balloon) never counts as a balloon.
    Instantiate(BJoint::TemplatePath, points).node->SetPosition({200, 60, -20});

    const BalloonGroupData d = Level(square, {0, 1});
    BalloonTemplate* free = group->GenerateGroup(d);
    // The collider is switched on by hand before any contact is expected.
    free->SetCollider(true);
    Step(0.1f);
    EXPECT_TRUE(got.empty());  // upright: it misses the marker at (200, 0)
    // Turning about the axis (0, 0, -1) is clockwise on screen, so the upright balloon now lies
    // along x from the origin to the marker at (200, 0).
    group->GetNode().RotateAround(group->AnchorPos(), {0, 0, -1}, 90.0f);
    // Long enough for the contact to be seen and for the dot to finish growing to 1.5. There must
    // be one message for the touch, not one per frame.
    Step(0.4f);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].IsUnderCollision);
    EXPECT_EQ(got[0].SnappedIdx, 3);
    EXPECT_NEAR(joint->_Dot->LocalScale().x, 1.5f, 1e-3f);
    group->GetNode().RotateAround(group->AnchorPos(), {0, 0, -1}, -90.0f);
    Step(0.4f);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_FALSE(got[1].IsUnderCollision);
    EXPECT_EQ(got[1].SnappedIdx, 3);
    EXPECT_NEAR(joint->_Dot->LocalScale().x, 1.0f, 1e-3f);
}

TEST_F(BalloonPieceTest, ResultMarkerAndEditorAnchorShowWhatTheyAreTold) {
    InstantiateResult r = Instantiate(BSegment::TemplatePath, *groupNode);
    ASSERT_TRUE(r) << r.error;
    BSegment* seg = r.node->GetComponent<BSegment>();
    seg->SetResult(true);
    EXPECT_TRUE(seg->_Tick->ActiveSelf());
    EXPECT_FALSE(seg->_Cross->ActiveSelf());
    // The second call must also hide the tick left by the first, so both parts have to be set
    // whichever way the result goes.
    seg->SetResult(false);
    EXPECT_FALSE(seg->_Tick->ActiveSelf());
    EXPECT_TRUE(seg->_Cross->ActiveSelf());

    InstantiateResult a = Instantiate(VisualAnchor::TemplatePath, *groupNode);
    ASSERT_TRUE(a) << a.error;
    EXPECT_TRUE(a.warnings.empty());
    a.node->GetComponent<VisualAnchor>()->SetText("12");
    EXPECT_EQ(a.node->GetComponent<VisualAnchor>()->_Num->text, "12");
}

}  // namespace
}  // namespace bz
