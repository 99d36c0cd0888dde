/*
 * Copies template fields into the two drawable components, so a field the template leaves out
 * presumably depends on the defaults in the header.
 */
#include "engine/render/WorldRenderers.h"

#include "engine/Template.h"

namespace bz {

void SpriteRenderer::Load(TemplateReader& reader) {
    reader.Read("sprite", sprite);
    reader.Read("color", color);
    reader.Read("size", size);
    reader.Read("billboard", billboard);
    reader.Read("flipX", flipX);
    reader.Read("sortingOrder", sortingOrder);
}

void MeshRenderer::Load(TemplateReader& reader) {
    // The names stand in the order of MeshShape's enumerators, so a shape added or moved there
    // needs the same change here.
    reader.ReadEnum("shape", shape, {"Capsule", "Sphere", "Cylinder", "Box"});
    reader.Read("color", color);
    reader.Read("radius", radius);
    reader.Read("length", length);
    reader.Read("size", size);
    reader.Read("segments", segments);
    reader.Read("strands", strands);
    reader.Read("shininess", shininess);
    reader.Read("sortingOrder", sortingOrder);
}

}  // namespace bz
