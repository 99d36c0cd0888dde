// Template names of the drawing, particle and animator components.
#pragma once

namespace bz {

// Registers Camera, RenderLayer, SpriteRenderer, MeshRenderer, ParticleSystem and Animator with
// the template registry (safe to call more than once).
void RegisterRenderComponents();

}  // namespace bz
