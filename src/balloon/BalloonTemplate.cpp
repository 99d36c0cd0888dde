/*
 * Sizes, places and colours the parts of one balloon piece. Measure records the rest sizes once,
 * before anything is changed, and the later steps compute from those values. Changes of length or
 * radius go through ApplyScale, which scales the parts and then has PlaceEnds move the ends onto
 * the body. Changes of material go through ApplyMaterial, which sets colour, shininess and drawn
 * thickness on the renderers.
 */
#include "balloon/BalloonTemplate.h"

#include <algorithm>
#include <cmath>
#include <glm/mat4x4.hpp>

#include "engine/Node.h"
#include "engine/Template.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/WorldRenderers.h"
#include "numbers/NodeExt.h"

namespace bz {

namespace {

// Falls back when there is no material, its properties are no object, or the key is missing or not
// a number.
float Prop(const Material* m, const char* key, float fallback) {
    if (!m || !m->properties.is_object()) {
        return fallback;
    }
    auto it = m->properties.find(key);
    return it != m->properties.end() && it->is_number() ? it->get<float>() : fallback;
}

// Half extents of a part's mesh in its own space: a capsule counts as its cylindrical middle
// (its domes are the caps), a sphere as a dome (half a ball).
glm::vec3 MeshHalfExtents(const MeshRenderer& mesh) {
    switch (mesh.shape) {
        case MeshShape::Capsule:
        case MeshShape::Cylinder:
            return {mesh.radius, mesh.length * 0.5f, mesh.radius};
        case MeshShape::Sphere:
            // Radius 10 gives half extents (10, 5, 10), so the full dome is 20 wide and 10 high.
            return {mesh.radius, mesh.radius * 0.5f, mesh.radius};
        case MeshShape::Box:
            return mesh.size * 0.5f;
    }
    return glm::vec3(0.0f);
}

glm::vec3 MeshSize(const Node* part) {
    const MeshRenderer* mesh = part ? part->GetComponent<MeshRenderer>() : nullptr;
    return mesh ? MeshHalfExtents(*mesh) * 2.0f : glm::vec3(0.0f);
}

// World-space bounds size of a part's mesh.
glm::vec3 WorldSize(const Node* part) {
    const MeshRenderer* mesh = part ? part->GetComponent<MeshRenderer>() : nullptr;
    if (!mesh) {
        return glm::vec3(0.0f);
    }
    const glm::vec3 half = MeshHalfExtents(*mesh);
    const glm::mat4& m = part->WorldMatrix();
    glm::vec3 lo(1e30f), hi(-1e30f);
    // The low three bits of i choose the sign on each axis: i = 5 is +x, -y, +z. All eight corners
    // are needed because a rotated box can reach its extremes at any of them.
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 c((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                          (i & 4) ? half.z : -half.z);
        const glm::vec3 w(m * glm::vec4(c, 1.0f));
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    return hi - lo;
}

void Show(Node* n, bool on) {
    if (n) {
        n->SetActive(on);
    }
}

}  // namespace

void BalloonTemplate::Load(TemplateReader& reader) {
    reader.Bind("_Body", _Body);
    reader.Bind("_Head", _Head);
    reader.Bind("_Trail", _Trail);
    reader.Bind("_BodyTwo", _BodyTwo);
    reader.Bind("_HeadTwo", _HeadTwo);
    reader.Bind("_TrailTwo", _TrailTwo);
    reader.Bind("_TipHead", _TipHead);
    reader.Bind("_TipTrail", _TipTrail);
    reader.Bind("_Renderers", _Renderers);
    reader.Bind("_Collider", _Collider);
}

void BalloonTemplate::Awake() {
    Measure();
    ApplyScale();
}

// A piece made under an inactive parent has not woken yet when its owner sizes it.
void BalloonTemplate::Measure() {
    // Runs once only: ApplyMaterial changes the radii and PlaceEnds moves the tips, so measuring
    // again would take changed values for rest values.
    if (measured) {
        return;
    }
    measured = true;
    UnitSize = MeshSize(_Body);
    CapSize = MeshSize(_Head);
    restRadius.clear();
    for (MeshRenderer* r : _Renderers) {
        // A null renderer still gets an entry, which keeps the indices equal to those of
        // _Renderers.
        restRadius.push_back(r ? r->radius : 0.0f);
    }
    if (_TipHead && _Head) {
        tipOffsetHead = _TipHead->LocalPosition() - _Head->LocalPosition();
    }
    if (_TipTrail && _Trail) {
        tipOffsetTrail = _TipTrail->LocalPosition() - _Trail->LocalPosition();
    }
}

void BalloonTemplate::SetLength(float l) {
    length = l;
    ApplyScale();
}

void BalloonTemplate::SetRadius(float r) {
    radius = r;
    ApplyScale();
}

void BalloonTemplate::ApplyScale() {
    Measure();
    // With length 100 and CapSize.y 10 the body is scaled to 95. Lengths under half a cap are held
    // at 0, since a negative scale would flip the body.
    const glm::vec3 body(radius, std::max(0.0f, length - CapSize.y * 0.5f), radius);
    for (Node* n : {_Body, _BodyTwo}) {
        if (n) {
            n->SetLocalScale(body);
        }
    }
    for (Node* n : {_Head, _Trail, _HeadTwo, _TrailTwo, _TipHead, _TipTrail}) {
        if (n) {
            n->SetLocalScale(glm::vec3(radius));
        }
    }
    // Has to follow the scaling, because it reads the positions of the body's children, which move
    // with the body's scale.
    PlaceEnds();
    if (_Collider) {
        // With length 100, UnitSize.y 1 and CapSize.y 10 the box is 980 high, or 98 world units on
        // its child scaled 0.1.
        _Collider->SetSize({radius * UnitSize.x * 10.0f,
                            length * UnitSize.y * 10.0f - CapSize.y * 2.0f});
    }
}

void BalloonTemplate::PlaceEnds() {
    // The body's first child marks the head end and its second the trail end; without both, the
    // ends stay where they are.
    if (!_Body || _Body->ChildCount() < 2) {
        return;
    }
    const glm::vec3 head = _Body->Child(0)->Position();
    const glm::vec3 trail = _Body->Child(1)->Position();
    for (Node* n : {_Head, _HeadTwo}) {
        if (n) {
            n->SetPosition(head);
        }
    }
    for (Node* n : {_Trail, _TrailTwo}) {
        if (n) {
            n->SetPosition(trail);
        }
    }
    // The knots keep their place beyond the domes, scaled with the thickness.
    if (_TipHead && _Head) {
        // Uses the head's new local position, so the head must already have been moved.
        _TipHead->SetLocalPosition(_Head->LocalPosition() + tipOffsetHead * radius);
    }
    if (_TipTrail && _Trail) {
        _TipTrail->SetLocalPosition(_Trail->LocalPosition() + tipOffsetTrail * radius);
    }
}

// 1 shows the plain parts and more than 1 the doubled ones; 0 or less hides both sets. The tips
// are not affected.
void BalloonTemplate::SetStackingNum(int32_t n) {
    num = n;
    for (Node* p : {_Body, _Head, _Trail}) {
        Show(p, n == 1);
    }
    for (Node* p : {_BodyTwo, _HeadTwo, _TrailTwo}) {
        Show(p, n > 1);
    }
}

// Both copies start equal, but SetPower and SetExpand write only to bodyMat. Setting a material
// again drops those changes.
void BalloonTemplate::SetMaterial(const Material& m) {
    bodyMat = std::make_unique<Material>(m);
    sharedMat = std::make_unique<Material>(m);
    ApplyMaterial();
}

void BalloonTemplate::ApplyMaterial() {
    Measure();
    for (size_t i = 0; i < _Renderers.size(); ++i) {
        MeshRenderer* r = _Renderers[i];
        const Material* m = i < 3 ? bodyMat.get() : sharedMat.get();
        // Before SetMaterial there are no copies, so the renderers keep their look.
        if (!r || !m) {
            continue;
        }
        if (auto it = m->properties.find("_Color");
            it != m->properties.end() && it->is_string()) {
            r->color = NodeExt::ToColor(it->get<std::string>());
        }
        r->shininess = std::max(0.0f, Prop(m, "_Power", r->shininess));
        const float rest = i < restRadius.size() ? restRadius[i] : r->radius;
        // Starts from the rest radius so repeated pulses don't add up: rest 10 with _Expand 10
        // gives 11, and _Expand 5 brings it back to 10.
        r->radius = rest * std::max(0.0f, ExpandFactor(Prop(m, "_Expand", RestExpand)));
    }
}

glm::vec3 BalloonTemplate::Size() const {
    return WorldSize(_Body) + CapSize * 2.0f;
}

bool BalloonTemplate::Collider() const {
    return _Collider && _Collider->Enabled();
}

void BalloonTemplate::SetCollider(bool on) {
    if (_Collider) {
        _Collider->SetEnabled(on);
    }
}

void BalloonTemplate::SetTip(bool isHead, bool shouldDisplay) {
    Show(isHead ? _TipHead : _TipTrail, shouldDisplay);
}

float BalloonTemplate::Power() const {
    return Prop(bodyMat.get(), "_Power", 0.0f);
}

// Without a material there is nowhere to keep the value, so the call does nothing and Power()
// stays 0.
void BalloonTemplate::SetPower(float p) {
    if (bodyMat) {
        bodyMat->properties["_Power"] = p;
        ApplyMaterial();
    }
}

float BalloonTemplate::Expand() const {
    return Prop(bodyMat.get(), "_Expand", RestExpand);
}

void BalloonTemplate::SetExpand(float e) {
    if (bodyMat) {
        bodyMat->properties["_Expand"] = e;
        ApplyMaterial();
    }
}

}  // namespace bz
