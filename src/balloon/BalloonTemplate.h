// One balloon piece made from the template "Balloon": a shaded rubber tube (body) with its two
// domed ends (head, trail), a doubled look for stacked pieces and two knot tips.
//
// Units. A piece lies along its local +Y, head end up. `UnitSize` is the body mesh's bounds
// (the tube's cylindrical middle: 2 x tube radius wide, 1 long), so one body unit is one world
// unit (a logical pixel on the balloon board) and an edge of d pixels has `Length` d.
// `CapSize` is the head dome's bounds (2 x radius wide, 1 x radius high). The body is scaled
// to length - CapSize.y / 2, so a laid piece reaches a little past both of its points and the
// pieces of a figure join without gaps. The collider sits on a child scaled 0.1, which is why
// its box is given ten times its world size.
//
// Material "BalloonMat/Mat_Balloon_Dynamic" (assets/Materials/BalloonMat/...json):
//   _Color   the rubber colour ("#RRGGBB").
//   _Power   strength of the glossy highlight on the rubber: 0 matte, 0.5 the usual satin look,
//            1 and above a wet shine (it is the renderers' shininess).
//   _Expand  how blown up the rubber is: the drawn thickness is the rest thickness times
//            (0.9 + _Expand / 50). It rests at 5 (x 1.0); `BGroup::JellyBounce` pulses it to 10
//            (x 1.1, a 10 % bulge) and back, so the piece swells and settles.
// The first three renderers (body, head, trail) use the piece's own copy of the material, so a
// bounce or highlight change touches only this piece; the others use the asset's values.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "shell/windows/ResourcePool.h"

namespace bz {

class BoxCollider2D;
class MeshRenderer;
class Node;

class BalloonTemplate final : public Component {
public:
    static constexpr const char* TemplatePath = "Prefabs/Game/Balloon";
    static constexpr const char* MaterialName = "BalloonMat/Mat_Balloon_Dynamic";
    // _Expand at rest; the drawn thickness factor is ExpandFactor(_Expand).
    static constexpr float RestExpand = 5.0f;
    static float ExpandFactor(float expand) { return 0.9f + expand / 50.0f; }

    Node* _Body = nullptr;
    Node* _Head = nullptr;
    Node* _Trail = nullptr;
    Node* _BodyTwo = nullptr;
    Node* _HeadTwo = nullptr;
    Node* _TrailTwo = nullptr;
    Node* _TipHead = nullptr;
    Node* _TipTrail = nullptr;
    std::vector<MeshRenderer*> _Renderers;
    BoxCollider2D* _Collider = nullptr;

    // Measured from the meshes when the piece wakes (or is first sized); see the units above.
    glm::vec3 UnitSize{0.0f};
    glm::vec3 CapSize{0.0f};

    float Length() const { return length; }
    void SetLength(float l);
    float Radius() const { return radius; }
    void SetRadius(float r);
    int32_t StackingNum() const { return num; }
    void SetStackingNum(int32_t n);
    void SetMaterial(const Material& m);
    const Material* BodyMaterial() const { return bodyMat.get(); }
    // World size of the whole piece: the body's bounds plus both caps.
    glm::vec3 Size() const;
    bool Collider() const;
    void SetCollider(bool on);
    void SetTip(bool isHead, bool shouldDisplay);
    float Power() const;
    void SetPower(float p);
    float Expand() const;
    void SetExpand(float e);

    void Awake() override;
    void Load(TemplateReader& reader) override;

private:
    void Measure();
    void ApplyScale();
    void ApplyMaterial();
    void PlaceEnds();

    bool measured = false;
    int32_t num = 1;
    float length = 1.0f;
    float radius = 1.0f;
    std::unique_ptr<Material> bodyMat;
    std::unique_ptr<Material> sharedMat;
    // Rest radii of the renderers' meshes (before _Expand), read at Awake.
    std::vector<float> restRadius;
    glm::vec3 tipOffsetHead{0.0f};
    glm::vec3 tipOffsetTrail{0.0f};
};

}  // namespace bz
