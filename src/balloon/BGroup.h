// The parent of the balloon pieces of one shape: the free balloon standing on its anchor, or
// the pieces laid along the edges walked so far (stacked when an edge is walked again).
//
// How the play screen uses it: `_ActiveGroup.GenerateGroup` at a new attempt, `UpdateGroup`
// after each snap, `DisableGroup` when the path is complete; `_SnappedGroup.GenerateSegment`
// per snap, `RemoveLastSegment` to step back, `JellyBounce` after a snap. `ResetGroup` on both
// at every attempt. Pieces are children of the group's node, made from "Prefabs/Game/Balloon".
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <map>
#include <string>
#include <vector>

#include "balloon/BalloonGroupData.h"
#include "engine/Component.h"
#include "engine/Object.h"

namespace bz {

class BalloonTemplate;

class BGroup final : public Component {
public:
    // One GenerateSegment call: the edge's stored key and whether it stacked onto a piece.
    struct Step final {
        std::string key;
        bool stacked = false;
    };

    glm::vec3 AnchorPos() const { return anchorPos; }
    float AnchorAngle() const { return anchorAngle; }
    void SetAnchorAngle(float degrees) { anchorAngle = degrees; }
    int32_t FoldCount() const { return foldCount; }
    // Edge key -> the piece showing it (pieces already destroyed read as null).
    const std::map<std::string, Ref<BalloonTemplate>>& SegmentDict() const { return segmentDict; }
    const std::vector<Step>& Steps() const { return steps; }
    // The free balloon made by GenerateGroup (null before, or once disabled).
    BalloonTemplate* FreePiece() const { return freePiece.Get(); }

    // Destroys all pieces, clears the map and the step record, angle and folds back to 0.
    void ResetGroup();
    // Destroys all pieces, clears the map and the step record.
    void Clear();
    // Destroys all pieces; the map keeps its keys (their pieces read as gone).
    void DisableGroup();

    // The free balloon, upright on the start point, both tips shown. Null when the template
    // cannot be made (logged).
    BalloonTemplate* GenerateGroup(const BalloonGroupData& groupData);
    // Shortens the free balloon by the path walked so far and stands it on point nxtIdx,
    // keeping its direction (AnchorAngle).
    void UpdateGroup(int32_t nxtIdx, const std::vector<int32_t>& solutionList,
                     const BalloonGroupData& groupData);
    // Lays (or stacks) the piece of edge (currIdx, nxtIdx); count = edges walked including
    // this one. Returns the piece.
    BalloonTemplate* GenerateSegment(const BalloonGroupData& groupData, int32_t currIdx,
                                     int32_t nxtIdx, int32_t count, bool activeCollider);
    BalloonTemplate* GetIfContainsSegment(int32_t currIdx, int32_t nxtIdx) const;
    bool ContainsSegment(int32_t currIdx, int32_t nxtIdx) const;
    // Undoes the most recent GenerateSegment not undone yet: true when its piece keeps a layer.
    // False also when there is nothing to undo.
    bool RemoveLastSegment();
    // The wobble of the piece laid last: _Expand to 10 in 0.25 s, then to 5 in 0.25 s.
    void JellyBounce();


private:
    BalloonTemplate* MakePiece(const std::string& name, float radius, float length);
    void DestroyPieces();

    glm::vec3 anchorPos{0.0f};
    float anchorAngle = 0.0f;
    std::map<std::string, Ref<BalloonTemplate>> segmentDict;
    int32_t foldCount = 0;
    std::vector<Step> steps;
    Ref<BalloonTemplate> freePiece;
};

}  // namespace bz
