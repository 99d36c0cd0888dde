// The balloon window: one long balloon folded along the edges of an animal drawing, the free
// part turning with the finger around the anchor and snapping onto a neighbouring point.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "balloon/BalloonGroupData.h"
#include "engine/Signal.h"
#include "rules/MessageBus.h"
#include "engine/Tween.h"
#include "rules/Messages.h"
#include "shell/windows/GuiWindow.h"
#include "tables/AnimalCSVAutoModel.h"

namespace bz {

class BGroup;
class BalloonTemplate;
class Button;
class CanvasGroup;
class CollectingEffectController;
class CraftingProgress;
class Image;
class Node;
class ParticleSystem;
class Text;
class TouchTrace;
class TweenAnimation;
struct Finger;

class CraftingView final : public GuiWindow {
public:
    BGroup* _ActiveGroup = nullptr;
    BGroup* _SnappedGroup = nullptr;
    // The snapped group's parent, put on the middle of the figure so the finished shape
    // turns about its own centre.
    Node* _Figure = nullptr;
    Node* _PointGroup = nullptr;
    Node* _ResultGroup = nullptr;
    ParticleSystem* _BurstParticle = nullptr;
    Button* _BtnReset = nullptr;
    Button* _BtnSkip = nullptr;
    Button* _BtnStepBack = nullptr;
    // The step-back button's call for attention, a looping tween of the template.
    TweenAnimation* _StepBackAttention = nullptr;
    Button* _BtnHome = nullptr;
    Node* _Light = nullptr;
    Image* _PrevSprite = nullptr;
    Image* _CurrSprite = nullptr;
    Image* _NxtSprite = nullptr;
    // The snapshot, faint on the board under the figure it pictures (the drawing to fold along),
    // and small in the corner preview.
    Image* _Shadow = nullptr;
    Image* _Preview = nullptr;
    // The world square the snapshot pictures: centre x, centre y, half its side.
    glm::vec3 _ShadowFrame{0.0f, -80.0f, 560.0f};
    CraftingProgress* _Progress = nullptr;
    std::vector<Node*> _ProgressStars;
    CanvasGroup* _Mask = nullptr;
    std::vector<Node*> _Stars;
    TouchTrace* _TouchTrace = nullptr;
    CollectingEffectController* _LightCollect = nullptr;
    Text* _Hint = nullptr;
    // The screen area the figure is fitted into, and the room kept around it.
    Node* _Board = nullptr;
    float _BoardMargin = 70.0f;
    // The rubber colour of each animal level ("#RRGGBB", index = level - 1).
    std::vector<std::string> _BalloonColors;
    // Shown instead of the board when the level cannot be played.
    Node* _ErrorPanel = nullptr;
    Text* _ErrorText = nullptr;

    // --- the level in play --------------------------------------------------------------------
    BalloonGroupData groupData;
    std::vector<int32_t> solutionList;
    std::map<std::string, int32_t> solutionDict;
    int32_t lastSnappedIdx = 0;
    int32_t currSnappingIdx = 0;
    int32_t segmentCount = 0;
    bool isUnderCollision = false;
    bool isLocked = true;
    bool isHolding = false;
    bool isSegmentCheckFailed = false;
    // The markers the free balloon lies on, in the order it reached them.
    std::vector<int32_t> touchedMarkers;

    void Reset();
    void UpdateAnchor(bool isHint);
    void UpdateProgress(int prevFilledIdx);
    void UpdateSegmentStatus();
    bool CheckLastSegment() const;
    bool CheckSegments();
    void StepBack();
    void PassLv();
    void UpdateSprite();

    void OnDown(Finger& finger);
    void OnMove(Finger& finger);
    void OnSnapped(Finger& finger);

    void OnResetBtnClick();
    void OnSkipBtnClick();
    void OnStepBackBtnClick();
    void OnHomeBtnClick();

    // The level could not be read: the message shown, empty while a level is in play.
    const std::string& LevelError() const { return levelError; }
    const std::optional<AnimalCSVAutoModel>& Row() const { return row; }

    void Awake() override;
    void OnDestroy() override;
    void OnWindowOpen() override;
    void OnWindowClose() override;
    void Load(TemplateReader& reader) override;
    // Its own layout keeps the banner's strip free, banner or not.
    bool CoversTopStrip() const override { return true; }

private:
    void OnMarkerTouch(const Messages::BalloonBarCollisionStatusChange& msg);
    void ClearTouches();
    void SettleProgress();
    void ShowLevelError(const std::string& message);
    // Gives a piece the rubber colour of the animal being made.
    void Tint(BalloonTemplate* piece) const;
    // Aims the layer camera so the level's points fill the board; the figure's middle.
    void FitCamera();
    void RestoreCamera();
    void RunSuccessSequence();
    // The walked count of every solution edge along solutionList.
    std::map<std::string, int32_t> WalkedCounts() const;
    void SetStarScales(float scale);
    void DestroyChildren(Node* parent);
    bool Ready() const;

    std::optional<AnimalCSVAutoModel> row;
    std::string levelError;
    Subscription downSub;
    Subscription moveSub;
    Subscription upSub;
    BusSubscription collisionSub;
    BusSubscription resetSub;
    Tween fillTween;
    Tween outlineTween;
    Sequence successSequence;
    // A pass runs once per attempt, whichever way it came (solved, video, free skip).
    bool passing = false;
    // The layer camera as it was before the window aimed it.
    struct CameraState {
        glm::vec3 position{0.0f};
        float orthographicSize = 0.0f;
    };
    std::optional<CameraState> savedCamera;
};

}  // namespace bz
