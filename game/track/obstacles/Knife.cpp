/*
 * Registers the knife component, whose Start runs the right-side stomp.
 */
#include "game/track/obstacles/Knife.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(Knife)

}  // namespace game
