/*
 * Gives the balloon markers their behaviour: they bind their child nodes in Load and then switch
 * or scale them. BJoint also turns trigger contacts into a scale tween and a message on the bus,
 * carrying the index set on it. RegisterBalloonComponents registers these types, the balloon
 * classes and the colliders by name.
 */
#include "balloon/BalloonMarkers.h"

#include "balloon/BGroup.h"
#include "balloon/BalloonTemplate.h"
#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "rules/MessageBus.h"
#include "rules/Messages.h"

namespace bz {

void BJoint::Load(TemplateReader& reader) {
    reader.Bind("_Dot", _Dot);
    reader.Bind("_Grey", _Grey);
    reader.Bind("_Green", _Green);
    reader.Bind("_Red", _Red);
}

// SetColor stores the colour even while no image is bound, so a choice made that early is shown
// here.
void BJoint::Awake() {
    SetColor(color);
}

void BJoint::SetColor(BJointColor c) {
    color = c;
    if (_Grey) {
        _Grey->SetActive(c == BJointColor::Grey);
    }
    if (_Green) {
        _Green->SetActive(c == BJointColor::Green);
    }
    if (_Red) {
        _Red->SetActive(c == BJointColor::Red);
    }
}

void BJoint::OnTriggerEnter2D(Collider2D& other) {
    Touch(other, true);
}

void BJoint::OnTriggerExit2D(Collider2D& other) {
    Touch(other, false);
}

// The collider may sit on a child of the piece, so the search goes up through its parents. The
// message goes out even when no dot is bound.
void BJoint::Touch(Collider2D& other, bool begin) {
    if (!other.GetNode().GetComponentInParent<BalloonTemplate>()) {
        return;
    }
    if (_Dot) {
        DoScale(*_Dot, begin ? GrowScale : 1.0f, GrowSeconds);
    }
    MessageBus::Instance().Publish(Messages::BalloonBarCollisionStatusChange{begin, index});
}

void BSegment::Load(TemplateReader& reader) {
    reader.Bind("_Tick", _Tick);
    reader.Bind("_Cross", _Cross);
}

// Exactly one of the two marks is active afterwards, whatever was shown before.
void BSegment::SetResult(bool pass) {
    if (_Tick) {
        _Tick->SetActive(pass);
    }
    if (_Cross) {
        _Cross->SetActive(!pass);
    }
}

void VisualAnchor::Load(TemplateReader& reader) {
    reader.Bind("_Num", _Num);
}

void VisualAnchor::SetText(std::string_view content) {
    if (_Num) {
        _Num->text = std::string(content);
    }
}

void RegisterBalloonComponents() {
    RegisterComponent<BalloonTemplate>("BalloonTemplate");
    RegisterComponent<BGroup>("BGroup");
    RegisterComponent<BJoint>("BJoint");
    RegisterComponent<BSegment>("BSegment");
    RegisterComponent<VisualAnchor>("VisualAnchor");
    RegisterComponent<CircleCollider2D>("CircleCollider2D");
    RegisterComponent<BoxCollider2D>("BoxCollider2D");
    RegisterComponent<CapsuleCollider2D>("CapsuleCollider2D");
}

}  // namespace bz
