/*
 * Runs the balloon folding level from opening to pass or fail. Reset loads the level's row and
 * figure, fits the camera, draws the active balloon and puts markers on the neighbours of the
 * current point. Finger moves swing the active group around its anchor, markers report contact
 * over the message bus, and lifting the finger on a marker turns that contact into a fixed
 * segment. solutionList holds the walked points and solutionDict how often an edge has to be
 * walked; the overuse warning and the final check compare the two. isLocked blocks folding outside
 * an attempt.
 */
#include "balloon/CraftingView.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <glm/gtc/constants.hpp>

#include "ads/AdsServices.h"
#include "ads/VideoLoadingManager.h"
#include "balloon/BGroup.h"
#include "balloon/BalloonMarkers.h"
#include "balloon/BalloonTemplate.h"
#include "balloon/CraftingProgress.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/Ui.h"
#include "engine/UiAnimation.h"
#include "engine/World.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "persistence/state/CommonDataCollection.h"
#include "rules/GameServices.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"
#include "screens/ScreenUtils.h"
#include "shell/widgets/CollectingEffect.h"
#include "shell/windows/ResourcePool.h"
#include "shell/widgets/TouchTrace.h"
#include "shell/windows/UIManager.h"
#include "shell/sound/Vibration.h"
#include "shell/windows/WindowID.h"
#include "tables/AutoCsvReaderManager.h"

namespace bz {
namespace {

using ScreenUtils::SetActive;
using ScreenUtils::SetText;

constexpr const char* kJointTemplate = "Prefabs/Game/BJoint";
constexpr const char* kSegmentTemplate = "Prefabs/Game/BSegment";
// Markers stand in front of the balloon so they stay visible and catch it.
constexpr float kJointLift = 20.0f;
// Larger than kJointLift, so the ticks and crosses are lifted further forward than the markers.
constexpr float kResultLift = 50.0f;

std::string LevelText(int32_t level) {
    return std::to_string(level);
}

// Returns null when the table has no row for the level. UpdateSprite relies on this to notice the
// first and last animals, and Reset to report a missing level.
const AnimalCSVAutoModel* AnimalRow(int32_t level) {
    const auto& animals = AutoCsvReaderManager::Instance().AnimalCSVAutoModelDic();
    auto it = animals.find(level);
    return it == animals.end() ? nullptr : &it->second;
}

void NoAdsToast() {
    UIManager::Instance().ShowToast(ToastID::NO_ADS);
}

}  // namespace

void CraftingView::Load(TemplateReader& reader) {
    reader.Bind("_ActiveGroup", _ActiveGroup);
    reader.Bind("_SnappedGroup", _SnappedGroup);
    reader.Bind("_Figure", _Figure);
    reader.Bind("_PointGroup", _PointGroup);
    reader.Bind("_ResultGroup", _ResultGroup);
    reader.Bind("_BurstParticle", _BurstParticle);
    reader.Bind("_BtnReset", _BtnReset);
    reader.Bind("_BtnSkip", _BtnSkip);
    reader.Bind("_BtnStepBack", _BtnStepBack);
    reader.Bind("_StepBackAttention", _StepBackAttention);
    reader.Bind("_BtnHome", _BtnHome);
    reader.Bind("_Light", _Light);
    reader.Bind("_PrevSprite", _PrevSprite);
    reader.Bind("_CurrSprite", _CurrSprite);
    reader.Bind("_NxtSprite", _NxtSprite);
    reader.Bind("_Shadow", _Shadow);
    reader.Bind("_Preview", _Preview);
    reader.Read("_ShadowFrame", _ShadowFrame);
    reader.Bind("_Progress", _Progress);
    reader.Bind("_ProgressStars", _ProgressStars);
    reader.Bind("_Mask", _Mask);
    reader.Bind("_Stars", _Stars);
    reader.Bind("_TouchTrace", _TouchTrace);
    reader.Bind("_LightCollect", _LightCollect);
    reader.Bind("_Hint", _Hint);
    reader.Bind("_Board", _Board);
    reader.Read("_BoardMargin", _BoardMargin);
    reader.Read("_BalloonColors", _BalloonColors);
    reader.Bind("_ErrorPanel", _ErrorPanel);
    reader.Bind("_ErrorText", _ErrorText);
}

void CraftingView::Awake() {
    DefineMethod("OnHomeBtnClick", [this] { OnHomeBtnClick(); });
    UIManager& ui = UIManager::Instance();
    ui.BindBtnEvent(_BtnReset, [this] { OnResetBtnClick(); });
    ui.BindBtnEvent(_BtnSkip, [this] { OnSkipBtnClick(); });
    ui.BindBtnEvent(_BtnStepBack, [this] { OnStepBackBtnClick(); });
    // The markers and the failure window talk to the window for its whole life.
    MessageBus& bus = MessageBus::Instance();
    collisionSub = bus.Subscribe<Messages::BalloonBarCollisionStatusChange>(
        [this](const Messages::BalloonBarCollisionStatusChange& msg) { OnMarkerTouch(msg); });
    resetSub = bus.Subscribe<Messages::BalloonGameReset>([this](const Messages::BalloonGameReset& msg) {
        if (msg.IsSkip) {
            PassLv();
        } else {
            Reset();
        }
    });
}

// Erasing before the push keeps an index in the list at most once and moves a repeated touch to
// the back. Touching 3 and then 7 gives {3, 7} with 7 as the target; leaving 7 gives {3} and the
// target falls back to 3.
void CraftingView::OnMarkerTouch(const Messages::BalloonBarCollisionStatusChange& msg) {
    // The newest marker reached wins. Leaving one while the balloon still lies on another falls
    // back to that one: a marker drawn as touched always takes the release.
    std::erase(touchedMarkers, msg.SnappedIdx);
    if (msg.IsUnderCollision) {
        touchedMarkers.push_back(msg.SnappedIdx);
    }
    isUnderCollision = !touchedMarkers.empty();
    currSnappingIdx = isUnderCollision ? touchedMarkers.back() : 0;
}

// Zero is also a valid point index, so currSnappingIdx means something only while isUnderCollision
// is true.
void CraftingView::ClearTouches() {
    touchedMarkers.clear();
    isUnderCollision = false;
    currSnappingIdx = 0;
}

void CraftingView::OnDestroy() {
    // Both handlers capture this window, so the bus must let go of them before the window is gone.
    collisionSub.Reset();
    resetSub.Reset();
}

void CraftingView::OnWindowOpen() {
    UIManager::Instance().SwitchBaseCamera(UILayer::DEFAULT);
    Input& input = GetWorld().GetInput();
    // Finger events are connected per opening, unlike the bus subscriptions from Awake.
    // OnWindowClose drops them, so a hidden board does not react to touches.
    upSub = input.onFingerUp.Connect([this](Finger& f) { OnSnapped(f); });
    moveSub = input.onFingerUpdate.Connect([this](Finger& f) { OnMove(f); });
    downSub = input.onFingerDown.Connect([this](Finger& f) { OnDown(f); });
    if (_ActiveGroup) {
        _ActiveGroup->GetNode().SetActive(true);
    }
    if (_SnappedGroup) {
        _SnappedGroup->GetNode().SetActive(true);
    }
    SetActive(_Light, true);
    Reset();
    AnalyticsService().ProgressionEvent(ProgressionStatus::Start, "Level",
                                        LevelText(CommonDataCollection::GameUnlockLv()));
}

void CraftingView::OnWindowClose() {
    if (_ActiveGroup) {
        _ActiveGroup->GetNode().SetActive(false);
    }
    if (_SnappedGroup) {
        _SnappedGroup->GetNode().SetActive(false);
    }
    upSub = {};
    moveSub = {};
    downSub = {};
    SetActive(_Light, false);
    RestoreCamera();
}

// Zooms and shifts the camera until the whole figure fits on the board. A figure 700 by 300 with a
// margin of 50 needs 800 by 400; on a board of 400 by 400 the zoom is min(1, 0.5, 1) = 0.5, so the
// orthographic size doubles. Needs groupData to be loaded already.
void CraftingView::FitCamera() {
    Camera* camera = UIManager::Instance().GetCamera(UILayer::DEFAULT);
    if (!camera || !_Board || !_Board->HasRect() || groupData.PointList.empty()) {
        return;
    }
    Node& eye = camera->GetNode();
    // Saved once per opening. Later resets compute from this state instead of the already zoomed
    // camera, so zooms do not pile up.
    if (!savedCamera) {
        savedCamera = CameraState{eye.Position(), camera->orthographicSize};
    }
    glm::vec2 lo(groupData.PointList.front().Position);
    glm::vec2 hi = lo;
    for (const SnappingPoint& p : groupData.PointList) {
        lo = glm::min(lo, glm::vec2(p.Position));
        hi = glm::max(hi, glm::vec2(p.Position));
    }
    const glm::vec2 centre = 0.5f * (lo + hi);
    // The lower limit of 1 keeps the divisions below meaningful when the points share an x or a y.
    const glm::vec2 extent = glm::max(hi - lo, glm::vec2(1.0f)) + 2.0f * _BoardMargin;
    const Rect board = _Board->WorldRect();
    // Only ever zoom out: pieces and markers keep their drawn size when the figure fits.
    const float zoom =
        std::min({1.0f, board.size.x / extent.x, board.size.y / extent.y});
    const glm::vec2 screenCentre = GetWorld().ScreenSize() * 0.5f;
    camera->orthographicSize = savedCamera->orthographicSize / zoom;
    // The board need not sit at the middle of the screen, so the camera aims off the figure by the
    // same offset in world units. With the board's centre 100 above the screen's centre and a zoom
    // of 0.5, the aim is 200 below the figure's centre, which makes the figure appear 100 higher.
    const glm::vec2 aim = centre - (board.Center() - screenCentre) / zoom;
    eye.SetPosition(glm::vec3(aim, savedCamera->position.z));
    if (_Figure) {
        _Figure->SetPosition(glm::vec3(centre, 0.0f));
    }
    // The snapshot lies under the figure exactly: its world square seen through the camera.
    if (_Shadow) {
        Node& shadow = _Shadow->GetNode();
        const glm::vec2 at = WorldToScreen(camera, glm::vec3(_ShadowFrame.x, _ShadowFrame.y, 0.0f));
        shadow.SetPosition(glm::vec3(at, shadow.Position().z));
        // The z of _ShadowFrame is half the side of the square: 300 at a zoom of 0.5 gives a side
        // of 300 on screen.
        shadow.SetSizeDelta(glm::vec2(2.0f * _ShadowFrame.z * zoom));
    }
}

// Levels count from 1 and colours from 0, so level 1 takes the first colour. A level beyond the
// list keeps the piece's own material.
void CraftingView::Tint(BalloonTemplate* piece) const {
    const int32_t level = CommonDataCollection::GameLv();
    if (!piece || level < 1 || level > static_cast<int32_t>(_BalloonColors.size())) {
        return;
    }
    const Material* base = ResourcePool::Instance().GetMaterial(BalloonTemplate::MaterialName);
    if (!base) {
        return;
    }
    // The colour goes into a copy, since the pool's material is shared and changing it would
    // recolour its other users.
    Material tinted = *base;
    tinted.properties["_Color"] = _BalloonColors[static_cast<size_t>(level - 1)];
    piece->SetMaterial(tinted);
}

void CraftingView::RestoreCamera() {
    Camera* camera = UIManager::Instance().GetCamera(UILayer::DEFAULT);
    if (camera && savedCamera) {
        camera->GetNode().SetPosition(savedCamera->position);
        camera->orthographicSize = savedCamera->orthographicSize;
    }
    // Forgetting the saved state lets the next opening save the camera as it finds it then.
    savedCamera.reset();
}

// Names the parts Reset and the folding code use without further null checks. When one is missing,
// Reset shows an error and leaves the board locked, so OnMove and OnSnapped return before they
// reach it.
bool CraftingView::Ready() const {
    return _ActiveGroup && _SnappedGroup && _PointGroup && _ResultGroup && _Progress;
}

void CraftingView::DestroyChildren(Node* parent) {
    if (parent) {
        parent->DestroyChildren();
    }
}

void CraftingView::SetStarScales(float scale) {
    for (Node* star : _Stars) {
        if (star) {
            star->SetLocalScale(glm::vec3(scale));
        }
    }
    for (Node* star : _ProgressStars) {
        if (star) {
            star->SetLocalScale(glm::vec3(scale));
        }
    }
}

// Stops the attempt and leaves the message on screen. Reset undoes this at its start by clearing
// the text and showing the three buttons again, so a later opening with a good level is not
// affected.
void CraftingView::ShowLevelError(const std::string& message) {
    spdlog::error("CraftingView: {}", message);
    levelError = message;
    isLocked = true;
    SetActive(_ErrorPanel, true);
    SetText(_ErrorText, message);
    // No drawing of a figure that cannot be folded.
    SetActive(_Shadow ? &_Shadow->GetNode() : nullptr, false);
    // Nothing to retry, step back or skip: only the way home stays.
    SetActive(_BtnReset ? &_BtnReset->GetNode() : nullptr, false);
    SetActive(_BtnSkip ? &_BtnSkip->GetNode() : nullptr, false);
    SetActive(_BtnStepBack ? &_BtnStepBack->GetNode() : nullptr, false);
}

// Starts the attempt over, both on opening and on retry. The early returns leave isLocked true, so
// folding stays blocked unless the whole setup has gone through.
void CraftingView::Reset() {
    // Running animations go first: the success sequence ends in PassLv and the fill's completion
    // changes a star, and either would hit the new attempt.
    successSequence.Kill();
    fillTween.Kill();
    outlineTween.Kill();
    passing = false;
    isLocked = true;
    isHolding = false;
    levelError.clear();
    SetActive(_ErrorPanel, false);
    SetActive(_BtnReset ? &_BtnReset->GetNode() : nullptr, true);
    SetActive(_BtnSkip ? &_BtnSkip->GetNode() : nullptr, true);
    SetActive(_BtnStepBack ? &_BtnStepBack->GetNode() : nullptr, true);
    if (!Ready()) {
        ShowLevelError("The balloon board is missing from the window.");
        return;
    }

    const AnimalCSVAutoModel* found = AnimalRow(CommonDataCollection::GameLv());
    if (!found) {
        row.reset();
        ShowLevelError(fmt::format("No animal for level {0}.", CommonDataCollection::GameLv()));
        return;
    }
    row = *found;
    // Has to run before FitCamera, because it switches the shadow picture on and FitCamera then
    // places and sizes it.
    UpdateSprite();

    _ActiveGroup->ResetGroup();
    _SnappedGroup->ResetGroup();
    if (_Mask) {
        _Mask->alpha = 0.0f;
    }
    _Progress->UpdateFill(0.0f);
    if (Image* outline = _Progress->GetOutline()) {
        outline->color = Color{1.0f, 1.0f, 1.0f, 0.0f};
    }

    Node& snapped = _SnappedGroup->GetNode();
    snapped.SetLocalPosition(glm::vec3(0.0f));
    snapped.SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    DestroyChildren(_PointGroup);
    DestroyChildren(_ResultGroup);
    solutionList.clear();
    Node& active = _ActiveGroup->GetNode();
    active.SetPosition(glm::vec3(0.0f));
    active.SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));

    SetText(_Hint, fmt::format("TIPS: {0}", row->desc));

    isSegmentCheckFailed = false;
    if (_StepBackAttention) {
        _StepBackAttention->Rewind();
    }
    SetStarScales(0.0f);

    // Emptied before loading, so a failed load does not leave the previous figure's edges behind.
    solutionDict.clear();
    LevelLoad level = LoadLevel(row->json);
    if (!level) {
        ShowLevelError(fmt::format("This balloon level could not be loaded.\n{0}", level.error));
        return;
    }
    groupData = std::move(*level.data);
    FitCamera();

    // Each undirected edge counts under the key of its first appearance.
    solutionDict = CountEdges(groupData.Solution);

    ClearTouches();
    lastSnappedIdx = groupData.Solution.front();
    segmentCount = 0;

    Tint(_ActiveGroup->GenerateGroup(groupData));
    // The starting point counts as walked. The list is therefore one longer than the number of
    // folds: one entry goes with a segmentCount of 0.
    solutionList.push_back(lastSnappedIdx);
    UpdateAnchor(false);
    isLocked = false;
}

// Rebuilds the markers around lastSnappedIdx, so callers update that index first. A failed marker
// ends the loop, leaving the ones made before it in place.
void CraftingView::UpdateAnchor(bool /*isHint*/) {
    DestroyChildren(_PointGroup);
    // The old markers go without a word; the new ones report what the balloon lies on.
    ClearTouches();
    if (!_PointGroup || lastSnappedIdx < 0 ||
        lastSnappedIdx >= static_cast<int32_t>(groupData.PointList.size())) {
        return;
    }
    for (int32_t idx : groupData.PointList[static_cast<size_t>(lastSnappedIdx)].Neighbours) {
        InstantiateResult made = Instantiate(kJointTemplate, *_PointGroup);
        if (!made) {
            spdlog::error("CraftingView: {}", made.error);
            return;
        }
        Node& marker = *made.node;
        // Placed in world space first, then read back in the parent's space, so the lift is
        // applied along the parent's z.
        marker.SetPosition(groupData.PointList[static_cast<size_t>(idx)].Position);
        glm::vec3 local = marker.LocalPosition();
        local.z -= kJointLift;
        marker.SetLocalPosition(local);
        if (BJoint* joint = marker.GetComponent<BJoint>()) {
            joint->SetIndex(idx);
        }
        marker.SetActive(true);
    }
}

void CraftingView::OnDown(Finger& /*finger*/) {
    isHolding = true;
}

// Turns the active group so that it points from its anchor to the finger. The group is rotated by
// the difference to the stored angle: with 30 stored and the finger directly to the right, theta
// is 90 and the group turns 60 degrees clockwise. A snap clears isHolding, so the next swing waits
// for a new press.
void CraftingView::OnMove(Finger& finger) {
    if (isLocked || finger.isOverGui || !isHolding || !_ActiveGroup) {
        return;
    }
    const Camera* camera = UIManager::Instance().GetCamera(UILayer::DEFAULT);
    const glm::vec2 anchor = WorldToScreen(camera, _ActiveGroup->AnchorPos());
    const glm::vec2 d = finger.screenPosition - anchor;
    // A finger right on the anchor gives no usable direction.
    if (glm::length(d) < 1e-3f) {
        return;
    }
    // 0 straight up, growing clockwise.
    const float theta = std::atan2(d.x, d.y) * 180.0f / glm::pi<float>();
    _ActiveGroup->GetNode().RotateAround(_ActiveGroup->AnchorPos(), glm::vec3(0.0f, 0.0f, -1.0f),
                                         theta - _ActiveGroup->AnchorAngle());
    _ActiveGroup->SetAnchorAngle(theta);
}

// Commits a fold when the finger lifts while the balloon touches a marker. The steps depend on
// their order: the old progress index is read before the path grows, and lastSnappedIdx still
// names the start of the fold until the new segment has been made.
void CraftingView::OnSnapped(Finger& finger) {
    if (isLocked || finger.isOverGui || !isUnderCollision || currSnappingIdx == lastSnappedIdx) {
        return;
    }
    if (currSnappingIdx < 0 || currSnappingIdx >= static_cast<int32_t>(groupData.PointList.size())) {
        return;
    }
    isHolding = false;
    SoundService().PlayEffect(Effects::BALLOON_SNAP);
    UIManager& ui = UIManager::Instance();
    // With the tutorial on screen, a successful fold is what moves it on to its next step.
    if (ui.IsWindowOpened(WindowID::GuideView)) {
        MessageBus::Instance().Publish<Messages::ShiftGuideStep>();
    }

    const glm::vec3 p = groupData.PointList[static_cast<size_t>(currSnappingIdx)].Position;
    // The effects are screen widgets: they go where the point shows on screen.
    const glm::vec2 onScreen = WorldToScreen(ui.GetCamera(UILayer::DEFAULT), p);
    if (_LightCollect) {
        _LightCollect->CollectItemAtPosition(5, glm::vec3(onScreen, -30.0f));
    }
    if (_TouchTrace) {
        _TouchTrace->PopUp(glm::vec3(onScreen, 0.0f), false);
    }
    ui.Vibrate(Vibration::WEAK);

    // The star index has to be read from a bar at rest, or the comparison after the next fill
    // would start from a half-finished value.
    SettleProgress();
    const int prev = _Progress->GetScaleFilledIndex();
    solutionList.push_back(currSnappingIdx);
    ++segmentCount;
    Tint(_SnappedGroup->GenerateSegment(groupData, lastSnappedIdx, currSnappingIdx, segmentCount,
                                        false));
    _SnappedGroup->JellyBounce();

    UpdateProgress(prev);
    if (Image* outline = _Progress->GetOutline()) {
        // An earlier flash still running would work on the same alpha as the new one.
        outlineTween.Kill();
        Sequence flash = NewSequence(outline->GetNode());
        flash.Append(DoFade(*outline, 1.0f, 0.5f)).Append(DoFade(*outline, 0.0f, 0.5f));
        outlineTween = flash;
    }
    UpdateSegmentStatus();

    // The path is full when it has as many points as the solution, whether or not it is right. A
    // solution of 5 points allows 4 folds, and the fourth goes on to the check below.
    if (solutionList.size() < groupData.Solution.size()) {
        _ActiveGroup->UpdateGroup(currSnappingIdx, solutionList, groupData);
        lastSnappedIdx = currSnappingIdx;
        UpdateAnchor(false);
        return;
    }
    _ActiveGroup->DisableGroup();
    if (CheckSegments()) {
        RunSuccessSequence();
    } else {
        // Only the ticks and crosses stay on the finished figure.
        DestroyChildren(_PointGroup);
        AnalyticsService().ProgressionEvent(ProgressionStatus::Fail,
                                            LevelText(CommonDataCollection::GameUnlockLv()), "");
        ui.OpenWindow(WindowID::CraftingFailedView, UILayer::OVERLAY);
    }
    // Locked until Reset, so touches during the success animation or behind the failure window do
    // not add folds.
    isLocked = true;
}

// Counts folds per solution edge, whichever way they were walked. The path 0, 1, 2, 1 gives one
// for edge 0-1 and two for edge 1-2; folds along edges outside the solution are left out.
std::map<std::string, int32_t> CraftingView::WalkedCounts() const {
    std::map<std::string, int32_t> walked;
    for (size_t i = 1; i < solutionList.size(); ++i) {
        if (auto key = FindEdgeKey(solutionDict, solutionList[i - 1], solutionList[i])) {
            ++walked[*key];
        }
    }
    return walked;
}

// Returns true when something is wrong: an edge has been walked more often than the solution
// needs, such as twice where once is required. It looks at the whole path, so the warning lasts
// until the surplus fold is taken back.
bool CraftingView::CheckLastSegment() const {
    if (solutionList.size() < 2) {
        return false;
    }
    for (const auto& [key, count] : WalkedCounts()) {
        auto it = solutionDict.find(key);
        if (it != solutionDict.end() && count > it->second) {
            return true;
        }
    }
    return false;
}

void CraftingView::UpdateSegmentStatus() {
    isSegmentCheckFailed = CheckLastSegment();
    if (isSegmentCheckFailed && _StepBackAttention) {
        _StepBackAttention->Restart();
    }
}

void CraftingView::UpdateProgress(int prevFilledIdx) {
    if (!_Progress || groupData.Solution.empty()) {
        return;
    }
    const float target =
        static_cast<float>(solutionList.size()) / static_cast<float>(groupData.Solution.size());
    fillTween.Kill();
    CraftingProgress* bar = _Progress;
    fillTween = DoValue(bar->GetNode(), bar->FillAmount(), target, 0.1f,
                        [bar](float v) { bar->UpdateFill(v); });
    fillTween.OnComplete([this, prevFilledIdx] {
        const int now = _Progress->GetScaleFilledIndex();
        if (now == prevFilledIdx) {
            return;
        }
        // A step back fell below a threshold, so the star that belonged to it vanishes at once.
        if (now < prevFilledIdx) {
            if (prevFilledIdx >= 0 && prevFilledIdx < static_cast<int>(_ProgressStars.size()) &&
                _ProgressStars[static_cast<size_t>(prevFilledIdx)]) {
                _ProgressStars[static_cast<size_t>(prevFilledIdx)]->SetLocalScale(glm::vec3(0.0f));
            }
            return;
        }
        if (now >= 0 && now < static_cast<int>(_ProgressStars.size()) &&
            _ProgressStars[static_cast<size_t>(now)]) {
            DoScale(*_ProgressStars[static_cast<size_t>(now)], 1.0f, 0.5f).SetEase(Ease::InElastic);
        }
    });
}

void CraftingView::SettleProgress() {
    // A quick second fold lands before the bar has caught up: finish the first fill so its
    // star is decided before the next one starts.
    if (fillTween.IsPlaying()) {
        fillTween.Complete();
    }
}

// Compares counts, not order, so a different route over the same edges also passes. The path has
// as many folds as the solution by now, so a fold along a foreign edge leaves a required edge
// short and fails there. The loop goes on after a failure so that the remaining edges get their
// marks too.
bool CraftingView::CheckSegments() {
    DestroyChildren(_ResultGroup);
    const std::map<std::string, int32_t> walked = WalkedCounts();
    bool passed = true;
    for (const auto& [key, required] : solutionDict) {
        auto w = walked.find(key);
        const bool pass = (w == walked.end() ? 0 : w->second) == required;
        passed = passed && pass;
        auto ends = SplitEdgeKey(key);
        // The verdict for this edge is already in, so a mark that cannot be placed does not change
        // the result.
        if (!ends || !_ResultGroup) {
            continue;
        }
        const auto& points = groupData.PointList;
        const auto a = static_cast<size_t>(ends->first);
        const auto b = static_cast<size_t>(ends->second);
        if (a >= points.size() || b >= points.size()) {
            continue;
        }
        InstantiateResult made = Instantiate(kSegmentTemplate, *_ResultGroup);
        if (!made) {
            spdlog::error("CraftingView: {}", made.error);
            continue;
        }
        Node& marker = *made.node;
        // The mark sits at the middle of the edge.
        marker.SetPosition(0.5f * (points[a].Position + points[b].Position));
        glm::vec3 local = marker.LocalPosition();
        local.z -= kResultLift;
        marker.SetLocalPosition(local);
        if (BSegment* segment = marker.GetComponent<BSegment>()) {
            segment->SetResult(pass);
        }
        marker.SetActive(true);
    }
    return passed;
}

// Plays the celebration step by step and passes the level at its end. With a mask and three stars
// it takes 0.5 + 0.5 + 0.5 + 1 + 1.5 + 1 = 5 seconds.
void CraftingView::RunSuccessSequence() {
    if (_BurstParticle) {
        SetActive(_BurstParticle, true);
        _BurstParticle->Restart();
    }
    DestroyChildren(_PointGroup);
    SoundService().PlayEffect(Effects::HOORAY);
    Node& snapped = _SnappedGroup->GetNode();
    Sequence s = NewSequence(GetNode());
    s.AppendInterval(0.5f);
    if (_Mask) {
        s.Append(DoFade(*_Mask, 1.0f, 0.5f));
    }
    s.Append(DoLocalMoveZ(snapped, -200.0f, 0.5f));
    s.Append(DoLocalRotate(snapped, glm::vec3(0.0f, 720.0f, 0.0f), 1.0f, RotateMode::FastBeyond360));
    for (Node* star : _Stars) {
        if (!star) {
            continue;
        }
        s.Append(DoScale(*star, 1.0f, 0.5f).SetEase(Ease::InElastic));
        s.AppendCallback([] { SoundService().PlayEffect(Effects::BALLOON_POP_UP); });
    }
    s.AppendInterval(1.0f);
    s.AppendCallback([this] { PassLv(); });
    // Kept so that Reset can stop it before its last callback passes a level the player has chosen
    // to restart.
    successSequence = s;
}

void CraftingView::PassLv() {
    // One pass per attempt, however many ways it is asked for (a skip during the stars).
    if (passing) {
        return;
    }
    passing = true;
    isLocked = true;
    // Reported before the unlock level changes below, so the completion carries the same level
    // number as the start event.
    AnalyticsService().ProgressionEvent(ProgressionStatus::Complete, "Level",
                                        LevelText(CommonDataCollection::GameUnlockLv()));
    CommonDataCollection::SetGameUnlockLv(CommonDataCollection::GameLv());
    UIManager::Instance().DisplayTransition(
        [] { SoundService().PlayEffect(Effects::NEW_LEVEL); },
        [] {
            UIManager& ui = UIManager::Instance();
            ui.CloseWindow(WindowID::CraftingView);
            ui.OpenWindow(WindowID::PlanetUIView, UILayer::OVERLAY);
            ui.OpenWindow(WindowID::MergeView, UILayer::OVERLAY);
            ui.OpenWindow(WindowID::NewAnimalView, UILayer::OVERLAY_UPPER);
        });
}

// Takes back the last fold; the starting point stays, so a list of one is left alone. From {0, 1,
// 2} with two segments it goes to {0, 1} with one, and the balloon hangs from point 1 again.
void CraftingView::StepBack() {
    if (solutionList.size() < 2) {
        return;
    }
    currSnappingIdx = solutionList.back();
    solutionList.pop_back();
    lastSnappedIdx = solutionList.back();
    --segmentCount;
    _SnappedGroup->RemoveLastSegment();
    _ActiveGroup->UpdateGroup(lastSnappedIdx, solutionList, groupData);
    UpdateAnchor(false);
}

void CraftingView::OnStepBackBtnClick() {
    ScreenUtils::DesignEvent("Balloon", "StepBack");
    ShowInterstitialAtCheckPoint("Inter_BalloonStepBack", 2);
    if (isLocked || !_Progress) {
        return;
    }
    // Same order as in OnSnapped: settle the bar, read the index, then change the path.
    SettleProgress();
    const int prev = _Progress->GetScaleFilledIndex();
    if (_StepBackAttention) {
        _StepBackAttention->Rewind();
    }
    StepBack();
    UpdateProgress(prev);
    // Checked again after the step, so the button's attention animation restarts if an edge is
    // still overused.
    UpdateSegmentStatus();
}

void CraftingView::OnResetBtnClick() {
    ScreenUtils::DesignEvent("Balloon", "Retry");
    ShowInterstitialAtCheckPoint("Inter_BalloonRetry", 2);
    Reset();
}

void CraftingView::OnSkipBtnClick() {
    ScreenUtils::DesignEvent("Balloon", "Skip");
    // The window may be destroyed while the video plays, so the callback holds a checked reference
    // instead of the bare pointer.
    Ref<CraftingView> self(this);
    VideoLoadingManager::PlayAds(
        "Video_BalloonSkip",
        [self](bool) {
            if (self.Valid()) {
                self->PassLv();
            }
        },
        NoAdsToast);
}

void CraftingView::OnHomeBtnClick() {
    // Folding stops as soon as home is pressed, while the transition is still covering the board.
    isLocked = true;
    UIManager::Instance().DisplayTransition(nullptr, [] {
        UIManager& ui = UIManager::Instance();
        ui.CloseWindow(WindowID::CraftingView);
        ui.OpenWindow(WindowID::PlanetUIView, UILayer::OVERLAY);
        ui.OpenWindow(WindowID::MergeView, UILayer::OVERLAY);
    });
}

// Shows the previous animal in its full picture, but the current and next ones by their shadow
// pictures. On level 1 there is no previous animal and its holder hides.
void CraftingView::UpdateSprite() {
    const int32_t level = CommonDataCollection::GameLv();
    const AnimalCSVAutoModel* current = AnimalRow(level);
    if (_PrevSprite) {
        Node* holder = _PrevSprite->GetNode().Parent();
        const AnimalCSVAutoModel* previous = level > 1 ? AnimalRow(level - 1) : nullptr;
        SetActive(holder, previous != nullptr);
        if (previous) {
            ScreenUtils::SetSprite(_PrevSprite, ScreenUtils::TableSprite(previous->sprite));
        }
    }
    if (current) {
        ScreenUtils::SetSprite(_CurrSprite, ScreenUtils::TableSprite(current->shadow));
    }
    if (_NxtSprite) {
        // The last animal has no next one: its holder hides.
        const AnimalCSVAutoModel* next = AnimalRow(level + 1);
        SetActive(_NxtSprite->GetNode().Parent(), next != nullptr);
        if (next) {
            ScreenUtils::SetSprite(_NxtSprite, ScreenUtils::TableSprite(next->shadow));
        }
    }
    std::optional<Sprite> picture;
    if (current) {
        picture = ResourcePool::Instance().GetRawSpriteItem("Snapshot/", current->json);
    }
    for (Image* image : {_Shadow, _Preview}) {
        if (!image) {
            continue;
        }
        image->GetNode().SetActive(picture.has_value());
        if (picture) {
            image->sprite = picture->ref;
        }
    }
    // No picture: the preview frame goes too rather than stand empty.
    if (_Preview) {
        Node* frame = _Preview->GetNode().Parent();
        // If the preview hangs directly from the window, its parent is the window's own node, and
        // hiding that would take the whole board away.
        SetActive(frame && frame != &GetNode() ? frame : nullptr, picture.has_value());
    }
}

}  // namespace bz
