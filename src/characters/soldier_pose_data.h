#pragma once
// The soldier pose graph as constant data, by clip name: the 42 idle poses
// (name and hub pose), the transition cells, the alternate clips and the
// clip tables of moving, weapons, hits, aiming and carrying. Every entry
// names its place by up to four indices; the pose graph resolves the names
// in the soldier animation set when it builds its tables.
#include <cstdint>

#include "core/text/crc_string.h"

namespace soldier_pose_data {

inline constexpr int32_t kPoseCount = 42;

struct PoseInfo {
  const char* name;
  uint32_t hash;
  int32_t hub;  // -1 for the roots of the graph
};

// A clip at a place of a table: the meaning of a, b, c and d is the table's
// (listed at each list below).
struct ClipEntry {
  int32_t a;
  int32_t b;
  int32_t c;
  int32_t d;
  const char* name;
  uint32_t hash;
};

struct ClipList {
  const ClipEntry* entries;
  int32_t count;
};

// A carrier's clip and the carried soldier's body clip.
struct CarryEntry {
  uint32_t carrier;
  uint32_t body;
  const char* body_name;
};

struct CarryList {
  const CarryEntry* entries;
  int32_t count;
};

extern const PoseInfo kPoses[kPoseCount];
extern const ClipList kTransitionsList;      // from, to, variant
extern const ClipList kAlternatesList;       // from, to
extern const ClipList kLocomotionStartList;  // pose, movement kind, direction, foot
extern const ClipList kLocomotionStopList;   // pose, movement kind, direction, foot
extern const ClipList kLocomotionCycleList;  // movement kind, foot
extern const ClipList kStairsUpCycleList;    // movement kind, foot
extern const ClipList kStairsDownCycleList;  // movement kind, foot
extern const ClipList kAimPitchCycleList;    // movement kind, layer (0..3)
extern const ClipList kAdjustStepList;       // family (0 standing, 1 kneeling), direction, size
extern const ClipList kWeaponActionList;     // pose, action
extern const ClipList kShootList;            // pose
extern const ClipList kSignMovingList;       // movement kind
extern const ClipList kHitIdleList;          // pose
extern const ClipList kHitMovingList;        // movement kind
extern const ClipList kAimHeadKindList;      // movement kind
extern const ClipList kAimWeaponKindList;    // movement kind
extern const ClipList kAimHeadPoseList;      // pose
extern const ClipList kAimWeaponPoseList;    // pose, layer (up, centre, down)
extern const ClipList kRecoverList;          // row, index
extern const ClipList kIndexedActionList;    // index
extern const CarryList kCarryHandleMapList;
extern const CarryList kCarryHashMapList;

}  // namespace soldier_pose_data
