#pragma once
// The road's half-width: the road spans x from -roadWidth to +roadWidth around
// its centre line. One value for the whole process, never changed at run time;
// the crowd's layout and steering, the obstacle motions and the coin placement
// all read it here.
namespace game {

inline constexpr float roadWidth = 4.0f;

}  // namespace game
