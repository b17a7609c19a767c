// Registers the physics components with the data loader. Kept apart so the
// physics library itself does not need engine_data.
#include "engine/data/ComponentRegistry.h"
#include "engine/physics/BoxCollider.h"

STAMPEDE_REGISTER_COMPONENT(engine::BoxCollider)
