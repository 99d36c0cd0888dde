// The small scene objects of the balloon game: the snapping-point marker (`BJoint`), the
// result marker of one edge (`BSegment`) and the editor's numbered point (`VisualAnchor`).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/physics/Physics2D.h"

namespace bz {

class Node;
class Text;

enum class BJointColor : int32_t { Grey = 0, Green = 1, Red = 2 };

// Template "Prefabs/Game/BJoint": a dot with three colour looks and a trigger circle. When the
// free balloon starts to touch it the dot grows and BalloonBarCollisionStatusChange(true, index)
// goes out; when it stops touching, the dot shrinks back and (false, index) goes out. Only
// colliders of balloon pieces count (markers never trigger each other).
class BJoint final : public Component, public ITriggerHandler {
public:
    static constexpr const char* TemplatePath = "Prefabs/Game/BJoint";
    static constexpr float GrowScale = 1.5f;
    static constexpr float GrowSeconds = 0.3f;

    Node* _Dot = nullptr;
    Node* _Grey = nullptr;
    Node* _Green = nullptr;
    Node* _Red = nullptr;

    int32_t Index() const { return index; }
    void SetIndex(int32_t idx) { index = idx; }
    BJointColor Color() const { return color; }
    // Shows exactly the colour image of c.
    void SetColor(BJointColor c);

    void OnTriggerEnter2D(Collider2D& other) override;
    void OnTriggerExit2D(Collider2D& other) override;
    void Awake() override;
    void Load(TemplateReader& reader) override;

private:
    void Touch(Collider2D& other, bool begin);
    int32_t index = 0;
    BJointColor color = BJointColor::Grey;
};

// Template "Prefabs/Game/BSegment": a tick or a cross over the middle of an edge.
class BSegment final : public Component {
public:
    static constexpr const char* TemplatePath = "Prefabs/Game/BSegment";

    Node* _Tick = nullptr;
    Node* _Cross = nullptr;

    void SetResult(bool pass);
    void Load(TemplateReader& reader) override;
};

// Template "Prefabs/Game/VisualAnchor": the editor's point marker, a UI dot with its number.
class VisualAnchor final : public Component {
public:
    static constexpr const char* TemplatePath = "Prefabs/Game/VisualAnchor";

    Text* _Num = nullptr;

    void SetText(std::string_view content);
    void Load(TemplateReader& reader) override;
};

// Registers the balloon components (and the trigger shapes their templates use).
void RegisterBalloonComponents();

}  // namespace bz
