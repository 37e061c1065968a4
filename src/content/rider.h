#pragma once
// The rider's build. The body is a capsule standing on the ground (held skinWidth above it), its position
// the capsule's middle: 1.23 units up at rest. Zombies reach for that point, so one that comes to a
// standing rider holds a step outside its too-close line rather than on it, and the fall at death has
// a quarter unit to sink before it ends. The eye sits high in the saddle: the view's rest pitch of 20
// degrees down then meets a zombie holding at its reach (about 5.7 units ahead) at the legs.
namespace content {

constexpr float kRiderBodyHeight = 2.3f;    // capsule, caps included
constexpr float kRiderEyeAboveBody = 1.45f;  // eye 2.68 above the ground
// A walk slow enough that an aiming rider gets a few seconds on each zombie before it closes in.
constexpr float kRiderWalkSpeed = 1.8f;

}  // namespace content
