/*
 * Registers the hammer component, whose Start runs the left-side stomp.
 */
#include "game/track/obstacles/Hammer.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(Hammer)

}  // namespace game
