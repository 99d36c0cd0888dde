#include "engine/render/MediaComponents.h"

#include "engine/Template.h"
#include "engine/fx/Animator.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/WorldRenderers.h"

namespace bz {

void RegisterRenderComponents() {
    RegisterComponent<Camera>("Camera");
    RegisterComponent<RenderLayer>("RenderLayer");
    RegisterComponent<SpriteRenderer>("SpriteRenderer");
    RegisterComponent<MeshRenderer>("MeshRenderer");
    RegisterComponent<ParticleSystem>("ParticleSystem");
    RegisterComponent<Animator>("Animator");
}

}  // namespace bz
