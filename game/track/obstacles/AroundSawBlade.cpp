/*
 * Registers the circling blade, whose motion is started from its header.
 */
#include "game/track/obstacles/AroundSawBlade.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(AroundSawBlade)

}  // namespace game
