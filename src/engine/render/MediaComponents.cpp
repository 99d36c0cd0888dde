/*
 * Makes the drawing, particle and animator component types known to the template registry, with
 * one RegisterComponent call for each type and no other state.
 */
#include "engine/render/MediaComponents.h"

#include "engine/Template.h"
#include "engine/fx/Animator.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/WorldRenderers.h"

namespace bz {

void RegisterRenderComponents() {
    RegisterComponent<Camera>();
    RegisterComponent<RenderLayer>();
    RegisterComponent<SpriteRenderer>();
    RegisterComponent<MeshRenderer>();
    RegisterComponent<ParticleSystem>();
    RegisterComponent<Animator>();
}

}  // namespace bz
