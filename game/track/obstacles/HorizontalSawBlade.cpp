/*
 * Registers the sweeping blade component, whose Start runs the horizontal motion.
 */
#include "game/track/obstacles/HorizontalSawBlade.h"

namespace game {

STAMPEDE_REGISTER_COMPONENT(HorizontalSawBlade)

}  // namespace game
