#pragma once
// The soldier pose graph's tables, built once per level from the soldier
// animation set by the first soldier set up and shared by every soldier:
// the 42 x 42 transition cells (six variants each; empty cells share one
// block of null handles), the alternate clips, the hub of each pose, the
// start and stop tables per pose, and the clip tables of cycles, stairs,
// aim pitch, repositioning steps, weapons, shots, signals, hits, aiming,
// recovering and indexed actions. Every handle points into the soldier set;
// the tables are released (and the handles emptied) before the set goes.
//
// The accessors are the one guard of the tables: a pose outside 0..41, a
// movement kind outside 0..15 or any other index out of range gives the
// null handle (or -1).
#include <cstdint>

#include "characters/animation/anim_store.h"

namespace soldier_graph {

inline constexpr int32_t kPoses = 42;
inline constexpr int32_t kVariants = 6;
inline constexpr int32_t kKinds = 16;
inline constexpr int32_t kDirections = 6;
inline constexpr int32_t kFeet = 2;
inline constexpr int32_t kWeaponActions = 43;
inline constexpr int32_t kDetailBones = 18;

// Bone handles (indices into the soldier set's bones, -1 when absent).
enum BoneHandle {
  kBoneGunJoint = 0,
  kBoneLeftClavicle,
  kBoneLeftUpperArm,
  kBoneLeftForearm,
  kBoneLeftWrist,
  kBoneLeftWristTarget,
  kBoneHandles
};

// Build figures for the log and the tests.
struct BuildCounts {
  int32_t own_cells = 0;
  int32_t handles = 0;
  int32_t missing = 0;
};

bool Built();
const AnimSet* SoldierSet();
const BuildCounts& Counts();

// Variant v of cell [from][to]; the null handle out of range.
ClipHandle Cell(int32_t from, int32_t to, int32_t variant);
// True when cell [from][to] has a block of its own.
bool CellOwnsBlock(int32_t from, int32_t to);
ClipHandle Alternate(int32_t from, int32_t to);
// The hub of a pose; -1 for the roots and for poses outside 0..41.
int32_t Hub(int32_t pose);
// Base pose: 1 -> 0, 3 -> 2, any other pose itself.
inline int32_t Base(int32_t pose) { return pose == 1 ? 0 : pose == 3 ? 2 : pose; }
ClipHandle StartClip(int32_t pose, int32_t kind, int32_t direction, int32_t foot);
ClipHandle StopClip(int32_t pose, int32_t kind, int32_t direction, int32_t foot);
ClipHandle CycleClip(int32_t kind, int32_t foot);
ClipHandle StairsUpClip(int32_t kind, int32_t foot);
ClipHandle StairsDownClip(int32_t kind, int32_t foot);
ClipHandle AimPitchClip(int32_t kind, int32_t layer);
ClipHandle AdjustStep(int32_t family, int32_t direction, int32_t size);
ClipHandle WeaponAction(int32_t pose, int32_t action);
ClipHandle Shoot(int32_t pose);
ClipHandle SignMoving(int32_t kind);
ClipHandle HitIdle(int32_t pose);
ClipHandle HitMoving(int32_t kind);
ClipHandle AimHeadKind(int32_t kind);
ClipHandle AimWeaponKind(int32_t kind);
ClipHandle AimHeadPose(int32_t pose);
ClipHandle AimWeaponPose(int32_t pose, int32_t layer);
ClipHandle Recover(int32_t row, int32_t index);
ClipHandle IndexedAction(int32_t index);
int32_t IndexedActionEndPose(int32_t index);
ClipHandle RushShoot();
int32_t BoneIndex(BoneHandle handle);
// True for the finger and toe bones (by bone index of the soldier set).
bool IsDetailBone(int32_t bone);
// The carried body's clip of a carrier's clip: the handle map (null when
// absent) and the hash map (0 when absent).
ClipHandle CarryBodyClip(uint32_t carrierClip);
uint32_t CarryBodyHash(uint32_t carrierClip);
// The grenade release points: for throw index 0..3 ("sld1_knl_toss2",
// "sld1_knl_toss3", "sld1_knl_tossLf", "sld1_knl_tossRt") the throwing
// wrist's position relative to the soldier at the clip's "Grenade_Toss"
// event, in both variants; (0, 0, 0) out of range or before the build.
inline constexpr int32_t kGrenadeThrows = 4;
Vector3 GrenadeReleasePoint(int32_t index, int32_t variant);
void SetGrenadeReleasePoint(int32_t index, const Vector3& point);
// The throw clip and the bone whose position the table holds.
uint32_t GrenadeThrowClip(int32_t index);
uint32_t GrenadeThrowBone(int32_t index);
// The name of a clip the graph knows by its hash; null for any other.
const char* ClipName(uint32_t clipHash);
// The name of a pose ("IDLE_KNL"); "?" outside 0..41.
const char* PoseName(int32_t pose);

}  // namespace soldier_graph
