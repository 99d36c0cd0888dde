/*
 * Makes, places and removes the balloon pieces of one shape, either as one free balloon or as a
 * piece for each walked edge. GenerateGroup has to come before UpdateGroup, which shortens and
 * moves the piece kept in freePiece. For edges, segmentDict finds the piece to stack on, steps
 * records the order of the calls, and foldCount counts the stacked ones, so that RemoveLastSegment
 * can take back exactly one call. DisableGroup destroys pieces but keeps these records, so a
 * stored key can outlive its piece.
 */
#include "balloon/BGroup.h"

#include <glm/geometric.hpp>
#include <spdlog/spdlog.h>

#include "balloon/BalloonTemplate.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/Tween.h"

namespace bz {

namespace {

constexpr glm::vec3 kScreenAxis{0.0f, 0.0f, -1.0f};

void ApplyMaterial(BalloonTemplate& piece) {
    if (const Material* m = ResourcePool::Instance().GetMaterial(BalloonTemplate::MaterialName)) {
        piece.SetMaterial(*m);
    }
}

}  // namespace

// Returns null when the template fails to load or carries no BalloonTemplate. In the second case
// the new node is destroyed, so no stray child stays in the group.
BalloonTemplate* BGroup::MakePiece(const std::string& name, float radius, float length) {
    InstantiateResult r = Instantiate(BalloonTemplate::TemplatePath, GetNode());
    BalloonTemplate* piece = r ? r.node->GetComponent<BalloonTemplate>() : nullptr;
    if (!piece) {
        spdlog::error("Balloon piece not made: {}", r ? "no BalloonTemplate on it" : r.error);
        if (r) {
            r.node->Destroy();
        }
        return nullptr;
    }
    r.node->SetName(name);
    piece->SetRadius(radius);
    piece->SetLength(length);
    ApplyMaterial(*piece);
    return piece;
}

void BGroup::DestroyPieces() {
    for (const auto& child : GetNode().Children()) {
        if (child->GetComponent<BalloonTemplate>()) {
            child->Destroy();
        }
    }
    freePiece.Reset();
}

void BGroup::ResetGroup() {
    Clear();
    anchorAngle = 0.0f;
    foldCount = 0;
}

void BGroup::Clear() {
    DestroyPieces();
    segmentDict.clear();
    steps.clear();
}

void BGroup::DisableGroup() {
    DestroyPieces();
}

BalloonTemplate* BGroup::GenerateGroup(const BalloonGroupData& groupData) {
    BalloonTemplate* piece = MakePiece("Balloon", groupData.Radius, groupData.Length);
    // Without a solution there is no start point: the piece is returned unplaced and is not kept
    // as freePiece.
    if (!piece || groupData.Solution.empty()) {
        return piece;
    }
    anchorPos = PointPosition(groupData, groupData.Solution[0]);
    // Raised by half its height so that the lower end stands on the anchor: a height of 4 on y = 1
    // puts the centre at y = 3.
    piece->GetNode().SetPosition(anchorPos + glm::vec3(0.0f, piece->Size().y * 0.5f, 0.0f));
    piece->SetTip(true, true);
    piece->SetTip(false, true);
    freePiece = piece;
    return piece;
}

void BGroup::UpdateGroup(int32_t nxtIdx, const std::vector<int32_t>& solutionList,
                         const BalloonGroupData& groupData) {
    BalloonTemplate* piece = freePiece.Get();
    if (!piece) {
        return;
    }
    float used = 0.0f;
    // Piece length counts in multiples of the unit height, so distances are divided by it: with a
    // unit of 0.5, points 2 apart use up 4. A unit of zero or less is replaced by 1 to keep the
    // division valid.
    const float unit = piece->UnitSize.y > 0.0f ? piece->UnitSize.y : 1.0f;
    for (size_t i = 1; i < solutionList.size(); ++i) {
        used += glm::distance(PointPosition(groupData, solutionList[i - 1]),
                              PointPosition(groupData, solutionList[i])) /
                unit;
    }
    piece->SetTip(false, false);
    piece->SetLength(groupData.Length - used);
    anchorPos = PointPosition(groupData, nxtIdx);
    Node& node = piece->GetNode();
    // The half-height offset below holds for an upright piece, so the old turn is cleared first
    // and the group is turned about the anchor last.
    node.SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    node.SetPosition(anchorPos + glm::vec3(0.0f, piece->Size().y * 0.5f, 0.0f));
    GetNode().RotateAround(anchorPos, kScreenAxis, anchorAngle);
}

BalloonTemplate* BGroup::GenerateSegment(const BalloonGroupData& groupData, int32_t currIdx,
                                         int32_t nxtIdx, int32_t count, bool activeCollider) {
    BalloonTemplate* piece = nullptr;
    Step step;
    std::optional<std::string> key = FindEdgeKey(segmentDict, currIdx, nxtIdx);
    if (key && !segmentDict[*key].Valid()) {
        segmentDict.erase(*key);  // its piece went with DisableGroup
        key.reset();
    }
    if (key) {
        piece = segmentDict[*key].Get();
        // Walking an edge again adds a layer to its piece instead of making one. The step is
        // marked as stacked so that undoing it also lowers foldCount.
        piece->SetStackingNum(piece->StackingNum() + 1);
        ++foldCount;
        step = {*key, true};
    } else {
        const glm::vec3 a = PointPosition(groupData, currIdx);
        const glm::vec3 b = PointPosition(groupData, nxtIdx);
        const std::string name = EdgeKey(currIdx, nxtIdx);
        // Measured with a unit of 1 first: the real unit is known once the piece exists.
        piece = MakePiece(name, groupData.Radius, 1.0f);
        if (!piece) {
            return nullptr;
        }
        const float unit = piece->UnitSize.y > 0.0f ? piece->UnitSize.y : 1.0f;
        piece->SetLength(glm::distance(a, b) / unit);
        Node& node = piece->GetNode();
        // Position comes first because LookAt aims from it. The quarter turn then lays the piece's
        // long y axis along the edge.
        node.SetPosition((a + b) * 0.5f);
        node.LookAt(b, glm::vec3(0.0f, 1.0f, 0.0f));
        node.Rotate(glm::vec3(90.0f, 0.0f, 0.0f));
        segmentDict[name] = piece;
        step = {name, false};
    }
    // Recorded only once a piece exists; a failed one returns earlier and leaves nothing to undo.
    steps.push_back(step);
    // Only the first and last edges show a tip: with four segments, counts 1 and 4. Each fold
    // swaps the end, so an even foldCount picks the false end and an odd one the true end.
    if (count == 1 || count == static_cast<int32_t>(groupData.SegmentList.size())) {
        piece->SetTip(foldCount % 2 != 0, true);
    }
    piece->SetCollider(activeCollider);
    return piece;
}

// Null for an edge never laid and also for one whose piece is gone, so after DisableGroup no edge
// counts as contained.
BalloonTemplate* BGroup::GetIfContainsSegment(int32_t currIdx, int32_t nxtIdx) const {
    if (auto key = FindEdgeKey(segmentDict, currIdx, nxtIdx)) {
        const Ref<BalloonTemplate>& piece = segmentDict.at(*key);
        return piece.Valid() ? piece.Get() : nullptr;
    }
    return nullptr;
}

bool BGroup::ContainsSegment(int32_t currIdx, int32_t nxtIdx) const {
    return GetIfContainsSegment(currIdx, nxtIdx) != nullptr;
}

bool BGroup::RemoveLastSegment() {
    if (steps.empty()) {
        return false;
    }
    const Step step = steps.back();
    steps.pop_back();
    auto it = segmentDict.find(step.key);
    BalloonTemplate* piece = it != segmentDict.end() && it->second.Valid() ? it->second.Get()
                                                                            : nullptr;
    // Lowered even when the piece no longer exists, to keep the count in line with the steps left.
    if (step.stacked) {
        --foldCount;
    }
    if (!piece) {
        return false;
    }
    // A stacking count of 2 falls to 1 and the piece stays; a count of 1 falls to 0, and the edge
    // and its node are removed.
    piece->SetStackingNum(piece->StackingNum() - 1);
    if (piece->StackingNum() > 0) {
        return true;
    }
    segmentDict.erase(it);
    piece->GetNode().Destroy();
    return false;
}

void BGroup::JellyBounce() {
    if (steps.empty()) {
        return;
    }
    BalloonTemplate* piece = nullptr;
    if (auto it = segmentDict.find(steps.back().key); it != segmentDict.end()) {
        piece = it->second.Valid() ? it->second.Get() : nullptr;
    }
    if (!piece) {
        return;
    }
    // The tweens hold a Ref and test it at each step, because the piece can be destroyed, by an
    // undo for instance, before the half second is over. The return starts only when the first
    // tween completes, from the value reached.
    Ref<BalloonTemplate> ref = piece;
    Node& node = piece->GetNode();
    DoValue(node, piece->Expand(), 10.0f, 0.25f, [ref](float v) {
        if (ref) {
            ref->SetExpand(v);
        }
    }).OnComplete([ref] {
        if (ref) {
            DoValue(ref->GetNode(), ref->Expand(), BalloonTemplate::RestExpand, 0.25f,
                    [ref](float v) {
                        if (ref) {
                            ref->SetExpand(v);
                        }
                    });
        }
    });
}

}  // namespace bz
