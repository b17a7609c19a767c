/*
 * Registers the cactus component, whose Start in the header runs the single shift.
 */
#include "game/track/obstacles/Cactus.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(Cactus)

}  // namespace game
