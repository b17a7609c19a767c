#include "engine/render/RenderComponents.h"

#include "engine/data/ComponentRegistry.h"
#include "engine/render/Renderers.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {

void RegisterRenderComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = ComponentRegistry::Instance();
    r.Register<MeshRenderer>("MeshRenderer");
    r.Register<TextMesh>("TextMesh");
    r.Register<ParticleSystem>("ParticleSystem");
    r.Register<Camera>("Camera");
    r.Register<SpriteRenderer>("SpriteRenderer");
}

}  // namespace engine
