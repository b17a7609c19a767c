/*
 * Registers the spikes component, whose Start runs the single shift.
 */
#include "game/track/obstacles/Spine.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(Spine)

}  // namespace game
