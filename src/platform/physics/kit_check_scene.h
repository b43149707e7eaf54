#pragma once
// The kit's check scene: a scripted scene that uses every part of the kit at
// once (a box stack on a plane and a mesh ramp, a body of mixed children, a
// hinged door, a powered ragdoll chain fading to limp, an anchored crate, a
// keyframed pusher, a box phantom, a sweep and rays every frame, motion
// switches and removals made by event handlers, a breakable joint, a body
// thrown out of the world) for a number of 33 ms frames of 4 sub-steps.
//
// Its hash covers every body's transform and velocity bits after each frame
// and every event, with bodies named by their order of creation in the
// scene. The same build gives the same hash however often and in whatever
// process it runs; another build of the library or the adapter may not.
#include <cstdint>

namespace kit {

inline constexpr int kCheckSceneFrames = 600;

struct CheckSceneResult {
  uint64_t hash = 0;
  uint32_t events = 0;
  uint32_t bodies = 0;
  uint64_t substeps = 0;
};

CheckSceneResult RunCheckScene(int frames = kCheckSceneFrames);

}  // namespace kit
