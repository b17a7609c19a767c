/*
 * Builds the road strip when the object awakes and links it to the renderer by name.
 */
#include "game/track/RoadCreator.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderers.h"
#include "game/track/RoadWidth.h"

namespace game {

void RoadCreator::Fields(engine::FieldVisitor& visitor) {
    visitor.Field("startZ", startZ);
    visitor.Field("endZ", endZ);
    visitor.Field("meshName", meshName);
}

void RoadCreator::Awake() {
    if (meshName.empty()) {
        engine::Log::Error("RoadCreator on '" + GetGameObject().Name() + "' has no meshName");
        return;
    }
    // Written as a negated comparison so that a NaN bound is refused as well.
    if (!(endZ > startZ)) {
        engine::Log::Error("RoadCreator on '" + GetGameObject().Name() +
                           "': endZ must lie beyond startZ; no road is built");
        return;
    }
    // Strip takes the half-width: with the default bounds the road is 8 wide and 310 long. The
    // mesh is registered before the renderer is given its name.
    engine::MeshLibrary::Register(meshName, engine::MeshLibrary::Strip(roadWidth, startZ, endZ));
    if (engine::MeshRenderer* renderer = GetComponent<engine::MeshRenderer>())
        renderer->mesh = meshName;
}

STAMPEDE_REGISTER_COMPONENT(RoadCreator)

}  // namespace game
