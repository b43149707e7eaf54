// The soldier pose graph: the one-time build of the shared tables from the
// soldier animation set, their release, and the guarded accessors.
#include "characters/soldier_pose_graph.h"

#include <cstring>
#include <new>

#include "characters/soldier.h"
#include "characters/soldier_pose_data.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"

namespace soldier_graph {
namespace {

using soldier_pose_data::ClipEntry;
using soldier_pose_data::ClipList;

// The moves of one pose form a flat block indexed by MoveIndex, so a new dimension has to be added
// in both places.
constexpr int32_t kMoveTableSize = kKinds * kDirections * kFeet;

// The shared block of every empty cell and the shared move table of the
// poses without their own; both stay null.
const ClipHandle kEmptyBlock[kVariants] = {};
// Its address is the mark of a pose without moves of its own: FillMoveTables does not write
// through such a pointer and the release does not free it.
const ClipHandle kNullMoveTable[kMoveTableSize] = {};

// BoneIndex uses the handle as the index into the bones found from this list, so the order has to
// match the BoneHandle values.
constexpr const char* kBoneNames[kBoneHandles] = {"sld1_ac_gun_joint",       "sld1_ct_lf_clav",
                                                  "sld1_ct_lf_humerus_root", "sld1_ct_lf_ulna",
                                                  "sld1_ct_lf_wrist_eff",    "sld1_lf_wrist_IK"};
constexpr const char* kDetailBoneNames[kDetailBones] = {
    "sld1_ct_rt_thumbA",        "sld1_ct_rt_thumbB",       "sld1_ct_rt_indexA", "sld1_ct_rt_indexB",
    "sld1_ct_rt_indexC",        "sld1_ct_rt_ringA",        "sld1_ct_rt_ringB",  "sld1_ct_rt_ringC",
    "sld1_ct_rt_toes_eff_root", "sld1_ct_lf_thumbA",       "sld1_ct_lf_thumbB", "sld1_ct_lf_indexA",
    "sld1_ct_lf_indexB",        "sld1_ct_lf_indexC",       "sld1_ct_lf_ringA",  "sld1_ct_lf_ringB",
    "sld1_ct_lf_ringC",         "sld1_ct_lf_toes_eff_root"};
constexpr int32_t kIndexedEndPoses[4] = {3, 3, 1, 1};

struct CarryHandle {
  uint32_t key = 0;
  ClipHandle body;
};

// The one set of tables shared by all soldiers. cells, start and stop hold pointers, either to a
// shared empty block or to an own block from MemAlloc; they are null until the first
// InitAnimationTables or release, which is why Cell, StartClip and StopClip test built before they
// follow them. The other clip tables are held by value and read as null handles before a build, so
// their accessors check only the index.
struct Tables {
  bool built = false;
  const AnimSet* set = nullptr;
  const ClipHandle* cells[kPoses][kPoses] = {};
  ClipHandle alternates[kPoses][kPoses];
  int32_t hub[kPoses] = {};
  const ClipHandle* start[kPoses] = {};
  const ClipHandle* stop[kPoses] = {};
  ClipHandle cycle[kKinds][kFeet];
  ClipHandle stairs_up[kKinds][kFeet];
  ClipHandle stairs_down[kKinds][kFeet];
  ClipHandle aim_pitch[kKinds][4];
  ClipHandle adjust[2][4][5];
  ClipHandle weapon[kPoses][kWeaponActions];
  ClipHandle shoot[kPoses];
  ClipHandle sign_moving[kKinds];
  ClipHandle hit_idle[kPoses];
  ClipHandle hit_moving[kKinds];
  ClipHandle aim_head_kind[kKinds];
  ClipHandle aim_weapon_kind[kKinds];
  ClipHandle aim_head_pose[kPoses];
  ClipHandle aim_weapon_pose[kPoses][3];
  ClipHandle recover[4][5];
  ClipHandle indexed[4];
  ClipHandle rush_shoot;
  int32_t bones[kBoneHandles] = {-1, -1, -1, -1, -1, -1};
  // One flag a bone of the soldier set (the set's bone count of them).
  uint8_t* detail_flags = nullptr;
  int32_t detail_count = 0;
  CarryHandle carry_handles[32];
  int32_t carry_handle_count = 0;
  Vector3 grenade_release[kGrenadeThrows][2] = {};
  BuildCounts counts;
};

constexpr uint32_t kGrenadeThrowClips[kGrenadeThrows] = {
    CrcStringConst("sld1_knl_toss2"), CrcStringConst("sld1_knl_toss3"), CrcStringConst("sld1_knl_tossLf"),
    CrcStringConst("sld1_knl_tossRt")};
constexpr uint32_t kGrenadeThrowBones[kGrenadeThrows] = {
    CrcStringConst("sld1_ct_rt_wrist_eff"), CrcStringConst("sld1_ct_rt_wrist_eff"),
    CrcStringConst("sld1_ct_lf_wrist_eff"), CrcStringConst("sld1_ct_rt_wrist_eff")};

// A local static is constructed on first use, so the tables exist whichever code asks for them
// first.
Tables& T() {
  static Tables tables;
  return tables;
}

bool In(int32_t v, int32_t n) { return v >= 0 && v < n; }

// A missing clip is counted and returned as a null handle, and the build goes on without it. The
// name is looked up only when debug logging is on, because ClipName searches all its lists from
// the start.
ClipHandle Resolve(uint32_t hash) {
  ClipHandle h = CSoldier::GetClipHandle(hash, false, false);
  BuildCounts& c = T().counts;
  if (h.IsNull()) {
    ++c.missing;
    if (LogEnabled(LogLevel::Debug)) {
      const char* name = ClipName(hash);
      LOG_DEBUG("anim", "animation set soldier lacks clip %s", name != nullptr ? name : "?");
    }
  } else {
    ++c.handles;
  }
  return h;
}

// MemAlloc returns raw memory, so each handle is constructed in place. On failure the caller keeps
// the shared table, and the pose just has no move clips.
ClipHandle* NewMoveTable() {
  void* block = MemAlloc(sizeof(ClipHandle) * kMoveTableSize);
  if (block == nullptr) return nullptr;
  auto* table = static_cast<ClipHandle*>(block);
  for (int32_t i = 0; i < kMoveTableSize; ++i) new (&table[i]) ClipHandle();
  return table;
}

int32_t MoveIndex(int32_t kind, int32_t direction, int32_t foot) {
  return (kind * kDirections + direction) * kFeet + foot;
}

// Entries with an index out of range are passed over, and so are poses without an own table: the
// shared one is constant, and a clip written there would show up for every pose that uses it. The
// const_cast therefore only reaches blocks from NewMoveTable.
void FillMoveTables(const ClipList& list, const ClipHandle** tables) {
  for (int32_t i = 0; i < list.count; ++i) {
    const ClipEntry& e = list.entries[i];
    if (!In(e.a, kPoses) || !In(e.b, kKinds) || !In(e.c, kDirections) || !In(e.d, kFeet)) continue;
    if (tables[e.a] == kNullMoveTable) continue;
    const_cast<ClipHandle*>(tables[e.a])[MoveIndex(e.b, e.c, e.d)] = Resolve(e.hash);
  }
}

// N comes from the array itself, so the range check follows the table's declared size; an entry
// beyond it is skipped without a lookup.
template <int32_t N>
void Fill1(const ClipList& list, ClipHandle (&table)[N]) {
  for (int32_t i = 0; i < list.count; ++i) {
    const ClipEntry& e = list.entries[i];
    if (In(e.a, N)) table[e.a] = Resolve(e.hash);
  }
}

template <int32_t N, int32_t M>
void Fill2(const ClipList& list, ClipHandle (&table)[N][M]) {
  for (int32_t i = 0; i < list.count; ++i) {
    const ClipEntry& e = list.entries[i];
    if (In(e.a, N) && In(e.b, M)) table[e.a][e.b] = Resolve(e.hash);
  }
}

// Resets the tables held by value. The blocks behind cells, start and stop are freed in
// ReleaseAnimationTables instead.
void ClearHandles() {
  Tables& t = T();
  for (auto& row : t.alternates)
    for (auto& h : row) h = ClipHandle();
  // Tables of several dimensions lie in memory without gaps, so they are cleared as one run from
  // their first element; sizeof divided by the handle size gives the count.
  auto clear = [](ClipHandle* h, size_t n) {
    for (size_t i = 0; i < n; ++i) h[i] = ClipHandle();
  };
  clear(&t.cycle[0][0], sizeof t.cycle / sizeof(ClipHandle));
  clear(&t.stairs_up[0][0], sizeof t.stairs_up / sizeof(ClipHandle));
  clear(&t.stairs_down[0][0], sizeof t.stairs_down / sizeof(ClipHandle));
  clear(&t.aim_pitch[0][0], sizeof t.aim_pitch / sizeof(ClipHandle));
  clear(&t.adjust[0][0][0], sizeof t.adjust / sizeof(ClipHandle));
  clear(&t.weapon[0][0], sizeof t.weapon / sizeof(ClipHandle));
  clear(t.shoot, kPoses);
  clear(t.sign_moving, kKinds);
  clear(t.hit_idle, kPoses);
  clear(t.hit_moving, kKinds);
  clear(t.aim_head_kind, kKinds);
  clear(t.aim_weapon_kind, kKinds);
  clear(t.aim_head_pose, kPoses);
  clear(&t.aim_weapon_pose[0][0], sizeof t.aim_weapon_pose / sizeof(ClipHandle));
  clear(&t.recover[0][0], sizeof t.recover / sizeof(ClipHandle));
  clear(t.indexed, 4);
  t.rush_shoot = ClipHandle();
  for (auto& c : t.carry_handles) c = CarryHandle();
  t.carry_handle_count = 0;
}

}  // namespace

bool Built() { return T().built; }
// Null until the build has finished, while the lookups made during the build read the set from the
// tables directly.
const AnimSet* SoldierSet() { return T().built ? T().set : nullptr; }
// The counts outlive a release; the next build starts them from zero.
const BuildCounts& Counts() { return T().counts; }

ClipHandle Cell(int32_t from, int32_t to, int32_t variant) {
  if (!T().built || !In(from, kPoses) || !In(to, kPoses) || !In(variant, kVariants)) return ClipHandle();
  return T().cells[from][to][variant];
}
// True says only that a block was allocated. AddPoseTransition allocates before it looks up the
// clip, so all handles in the block can still be null.
bool CellOwnsBlock(int32_t from, int32_t to) {
  return T().built && In(from, kPoses) && In(to, kPoses) && T().cells[from][to] != kEmptyBlock;
}
ClipHandle Alternate(int32_t from, int32_t to) {
  return T().built && In(from, kPoses) && In(to, kPoses) ? T().alternates[from][to] : ClipHandle();
}
// Read from the constant data and so valid before the tables are built. -1 stands both for a root
// and for a pose out of range.
int32_t Hub(int32_t pose) { return In(pose, kPoses) ? soldier_pose_data::kPoses[pose].hub : -1; }
ClipHandle StartClip(int32_t pose, int32_t kind, int32_t direction, int32_t foot) {
  if (!T().built || !In(pose, kPoses) || !In(kind, kKinds) || !In(direction, kDirections) || !In(foot, kFeet))
    return ClipHandle();
  return T().start[pose][MoveIndex(kind, direction, foot)];
}
ClipHandle StopClip(int32_t pose, int32_t kind, int32_t direction, int32_t foot) {
  if (!T().built || !In(pose, kPoses) || !In(kind, kKinds) || !In(direction, kDirections) || !In(foot, kFeet))
    return ClipHandle();
  return T().stop[pose][MoveIndex(kind, direction, foot)];
}
ClipHandle CycleClip(int32_t kind, int32_t foot) {
  return In(kind, kKinds) && In(foot, kFeet) ? T().cycle[kind][foot] : ClipHandle();
}
ClipHandle StairsUpClip(int32_t kind, int32_t foot) {
  return In(kind, kKinds) && In(foot, kFeet) ? T().stairs_up[kind][foot] : ClipHandle();
}
ClipHandle StairsDownClip(int32_t kind, int32_t foot) {
  return In(kind, kKinds) && In(foot, kFeet) ? T().stairs_down[kind][foot] : ClipHandle();
}
ClipHandle AimPitchClip(int32_t kind, int32_t layer) {
  return In(kind, kKinds) && In(layer, 4) ? T().aim_pitch[kind][layer] : ClipHandle();
}
ClipHandle AdjustStep(int32_t family, int32_t direction, int32_t size) {
  return In(family, 2) && In(direction, 4) && In(size, 5) ? T().adjust[family][direction][size]
                                                          : ClipHandle();
}
ClipHandle WeaponAction(int32_t pose, int32_t action) {
  return In(pose, kPoses) && In(action, kWeaponActions) ? T().weapon[pose][action] : ClipHandle();
}
ClipHandle Shoot(int32_t pose) { return In(pose, kPoses) ? T().shoot[pose] : ClipHandle(); }
ClipHandle SignMoving(int32_t kind) { return In(kind, kKinds) ? T().sign_moving[kind] : ClipHandle(); }
ClipHandle HitIdle(int32_t pose) { return In(pose, kPoses) ? T().hit_idle[pose] : ClipHandle(); }
ClipHandle HitMoving(int32_t kind) { return In(kind, kKinds) ? T().hit_moving[kind] : ClipHandle(); }
ClipHandle AimHeadKind(int32_t kind) { return In(kind, kKinds) ? T().aim_head_kind[kind] : ClipHandle(); }
ClipHandle AimWeaponKind(int32_t kind) { return In(kind, kKinds) ? T().aim_weapon_kind[kind] : ClipHandle(); }
ClipHandle AimHeadPose(int32_t pose) { return In(pose, kPoses) ? T().aim_head_pose[pose] : ClipHandle(); }
ClipHandle AimWeaponPose(int32_t pose, int32_t layer) {
  return In(pose, kPoses) && In(layer, 3) ? T().aim_weapon_pose[pose][layer] : ClipHandle();
}
ClipHandle Recover(int32_t row, int32_t index) {
  return In(row, 4) && In(index, 5) ? T().recover[row][index] : ClipHandle();
}
ClipHandle IndexedAction(int32_t index) { return In(index, 4) ? T().indexed[index] : ClipHandle(); }
int32_t IndexedActionEndPose(int32_t index) { return In(index, 4) ? kIndexedEndPoses[index] : -1; }
ClipHandle RushShoot() { return T().rush_shoot; }
int32_t BoneIndex(BoneHandle handle) { return In(handle, kBoneHandles) ? T().bones[handle] : -1; }
// detail_count stays 0 when there are no flags, so the range test also keeps the null pointer from
// being read.
bool IsDetailBone(int32_t bone) { return In(bone, T().detail_count) && T().detail_flags[bone] != 0; }

Vector3 GrenadeReleasePoint(int32_t index, int32_t variant) {
  if (!In(index, kGrenadeThrows)) return Vector3{0.0f, 0.0f, 0.0f};
  return T().grenade_release[index][variant != 0 ? 1 : 0];
}

// Both variants receive the same point, so GrenadeReleasePoint gives one answer for either until
// something else is stored.
void SetGrenadeReleasePoint(int32_t index, const Vector3& point) {
  if (!In(index, kGrenadeThrows)) return;
  T().grenade_release[index][0] = point;
  T().grenade_release[index][1] = point;
}

uint32_t GrenadeThrowClip(int32_t index) {
  return In(index, kGrenadeThrows) ? kGrenadeThrowClips[index] : 0u;
}
uint32_t GrenadeThrowBone(int32_t index) {
  return In(index, kGrenadeThrows) ? kGrenadeThrowBones[index] : 0u;
}

// Searches the handles resolved by the build and returns the first match, so of two entries with
// the same carrier the earlier one counts. Before a build the count is 0 and the result a null
// handle.
ClipHandle CarryBodyClip(uint32_t carrierClip) {
  const Tables& t = T();
  for (int32_t i = 0; i < t.carry_handle_count; ++i) {
    if (t.carry_handles[i].key == carrierClip) return t.carry_handles[i].body;
  }
  return ClipHandle();
}

// Uses its own list, not the one behind CarryBodyClip, and returns the hash unresolved; a result
// here does not mean that the soldier set has the clip.
uint32_t CarryBodyHash(uint32_t carrierClip) {
  if (!T().built) return 0;
  const auto& list = soldier_pose_data::kCarryHashMapList;
  for (int32_t i = 0; i < list.count; ++i) {
    if (list.entries[i].carrier == carrierClip) return list.entries[i].body;
  }
  return 0;
}

// A linear search through the lists in this order, with the first match winning. The carry lists
// are not among them, so a clip named only there is logged as "?".
const char* ClipName(uint32_t clipHash) {
  const ClipList* lists[] = {
      &soldier_pose_data::kTransitionsList,     &soldier_pose_data::kAlternatesList,
      &soldier_pose_data::kLocomotionStartList, &soldier_pose_data::kLocomotionStopList,
      &soldier_pose_data::kLocomotionCycleList, &soldier_pose_data::kStairsUpCycleList,
      &soldier_pose_data::kStairsDownCycleList, &soldier_pose_data::kAimPitchCycleList,
      &soldier_pose_data::kAdjustStepList,      &soldier_pose_data::kWeaponActionList,
      &soldier_pose_data::kShootList,           &soldier_pose_data::kSignMovingList,
      &soldier_pose_data::kHitIdleList,         &soldier_pose_data::kHitMovingList,
      &soldier_pose_data::kAimHeadKindList,     &soldier_pose_data::kAimWeaponKindList,
      &soldier_pose_data::kAimHeadPoseList,     &soldier_pose_data::kAimWeaponPoseList,
      &soldier_pose_data::kRecoverList,         &soldier_pose_data::kIndexedActionList};
  for (const ClipList* list : lists) {
    for (int32_t i = 0; i < list->count; ++i) {
      if (list->entries[i].hash == clipHash) return list->entries[i].name;
    }
  }
  return nullptr;
}

const char* PoseName(int32_t pose) { return In(pose, kPoses) ? soldier_pose_data::kPoses[pose].name : "?"; }

}  // namespace soldier_graph

using namespace soldier_graph;

bool CSoldier::SoldierResourcesFlag() { return T().built; }

// Takes the set without testing built, because the build itself resolves its clips through here
// before built is true. The flags are packed into one byte, flag1 as 1 and flag2 as 2, so both
// together give 3.
ClipHandle CSoldier::GetClipHandle(uint32_t clipHash, bool flag1, bool flag2) {
  const TrackRt* track = AnimSet::FindTrack(T().set, clipHash);
  return ClipHandle{track, static_cast<uint8_t>((flag1 ? 1 : 0) | (flag2 ? 2 : 0))};
}

int32_t CSoldier::FindPoseByName(uint32_t nameHash) {
  for (int32_t i = 0; i < kPoses; ++i) {
    if (soldier_pose_data::kPoses[i].hash == nameHash) return i;
  }
  return -1;
}

// Returns the index in the bone order of the soldier set, the same index that detail_flags uses.
// -1 means no set or no such bone.
int32_t CSoldier::FindSkeletonBone(uint32_t boneHash) {
  const AnimSet* set = T().set;
  if (set == nullptr) return -1;
  for (int32_t i = 0; i < set->bone_count; ++i) {
    if (set->bones[i].name_hash == boneHash) return i;
  }
  return -1;
}

int32_t CSoldier::FindSkeletonBoneByName(const char* name) {
  return FindSkeletonBone(name != nullptr ? CrcString(0, name) : 0);
}

// The first clip of a pose pair gives it an own block with room for all variants; later clips of
// the pair go into the same block. The test for kEmptyBlock relies on InitAnimationTables having
// pointed every cell there beforehand. If the allocation fails, the pair stays empty and the clip
// is not counted.
void CSoldier::AddPoseTransition(int32_t from, int32_t to, int32_t variant, uint32_t clipHash, bool flag1,
                                 bool flag2) {
  if (!In(from, kPoses) || !In(to, kPoses) || !In(variant, kVariants)) return;
  Tables& t = T();
  if (t.cells[from][to] == kEmptyBlock) {
    void* block = MemAlloc(sizeof(ClipHandle) * kVariants);
    if (block == nullptr) return;
    auto* cell = static_cast<ClipHandle*>(block);
    for (int32_t i = 0; i < kVariants; ++i) new (&cell[i]) ClipHandle();
    t.cells[from][to] = cell;
    ++t.counts.own_cells;
  }
  const ClipHandle h = GetClipHandle(clipHash, flag1, flag2);
  if (h.IsNull()) {
    ++t.counts.missing;
    if (LogEnabled(LogLevel::Debug)) {
      const char* name = ClipName(clipHash);
      LOG_DEBUG("anim", "animation set soldier lacks clip %s", name != nullptr ? name : "?");
    }
  } else {
    ++t.counts.handles;
  }
  // Stored even when null, so for a repeated pair and variant the last entry decides.
  const_cast<ClipHandle*>(t.cells[from][to])[variant] = h;
}

// Builds the shared tables anew. A null set is refused before the release, so the tables in use
// survive such a call. The order matters: the set comes before every lookup, the shared empty
// tables before the own ones, and the own move tables before the lists that fill them. Missing
// clips or failed allocations do not stop the build, and true is still returned; Counts tells how
// many clips were missing.
bool CSoldier::InitAnimationTables(const AnimSet* set, CSoldier* builder) {
  if (set == nullptr) return false;
  ReleaseAnimationTables();
  Tables& t = T();
  t.set = set;
  t.counts = BuildCounts();
  // 1. Bone handles.
  for (int32_t i = 0; i < kBoneHandles; ++i) t.bones[i] = FindSkeletonBoneByName(kBoneNames[i]);
  // 2. Detail-bone flags, one a bone of the set.
  if (set->bone_count > 0) {
    // Without the memory detail_count stays 0 and no bone counts as a detail bone.
    t.detail_flags = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(set->bone_count)));
    if (t.detail_flags != nullptr) {
      t.detail_count = set->bone_count;
      std::memset(t.detail_flags, 0, static_cast<size_t>(set->bone_count));
      for (const char* name : kDetailBoneNames) {
        const int32_t b = FindSkeletonBoneByName(name);
        if (b >= 0) t.detail_flags[b] = 1;
      }
    }
  }
  // 3. Hubs.
  for (int32_t p = 0; p < kPoses; ++p) t.hub[p] = soldier_pose_data::kPoses[p].hub;
  // 4. Shared empty tables everywhere.
  for (int32_t p = 0; p < kPoses; ++p) {
    t.start[p] = kNullMoveTable;
    t.stop[p] = kNullMoveTable;
    for (int32_t q = 0; q < kPoses; ++q) t.cells[p][q] = kEmptyBlock;
  }
  // 5. Own start and stop tables.
  for (int32_t p : {0, 1, 2, 3, 24, 25, 40}) {
    if (ClipHandle* table = NewMoveTable()) t.start[p] = table;
  }
  // Pose 25 got a start table above but gets no stop table, so StopClip returns a null handle for
  // it.
  for (int32_t p : {0, 1, 2, 3, 24, 40}) {
    if (ClipHandle* table = NewMoveTable()) t.stop[p] = table;
  }
  // 6. The transitions.
  const ClipList& cells = soldier_pose_data::kTransitionsList;
  for (int32_t i = 0; i < cells.count; ++i) {
    const ClipEntry& e = cells.entries[i];
    AddPoseTransition(e.a, e.b, e.c, e.hash, false, false);
  }
  // 7. The clip tables.
  for (int32_t i = 0; i < soldier_pose_data::kAlternatesList.count; ++i) {
    const ClipEntry& e = soldier_pose_data::kAlternatesList.entries[i];
    if (In(e.a, kPoses) && In(e.b, kPoses)) t.alternates[e.a][e.b] = Resolve(e.hash);
  }
  for (int32_t i = 0; i < soldier_pose_data::kAdjustStepList.count; ++i) {
    const ClipEntry& e = soldier_pose_data::kAdjustStepList.entries[i];
    if (In(e.a, 2) && In(e.b, 4) && In(e.c, 5)) t.adjust[e.a][e.b][e.c] = Resolve(e.hash);
  }
  Fill2(soldier_pose_data::kRecoverList, t.recover);
  Fill1(soldier_pose_data::kIndexedActionList, t.indexed);
  Fill1(soldier_pose_data::kHitIdleList, t.hit_idle);
  Fill1(soldier_pose_data::kHitMovingList, t.hit_moving);
  Fill2(soldier_pose_data::kStairsUpCycleList, t.stairs_up);
  Fill2(soldier_pose_data::kStairsDownCycleList, t.stairs_down);
  Fill2(soldier_pose_data::kLocomotionCycleList, t.cycle);
  Fill1(soldier_pose_data::kSignMovingList, t.sign_moving);
  Fill1(soldier_pose_data::kShootList, t.shoot);
  Fill2(soldier_pose_data::kWeaponActionList, t.weapon);
  Fill1(soldier_pose_data::kAimHeadKindList, t.aim_head_kind);
  Fill1(soldier_pose_data::kAimWeaponKindList, t.aim_weapon_kind);
  Fill1(soldier_pose_data::kAimHeadPoseList, t.aim_head_pose);
  Fill2(soldier_pose_data::kAimWeaponPoseList, t.aim_weapon_pose);
  Fill2(soldier_pose_data::kAimPitchCycleList, t.aim_pitch);
  // Only the poses given own tables in step 5 take entries, so a pose newly added to the list data
  // also has to be added there.
  FillMoveTables(soldier_pose_data::kLocomotionStartList, t.start);
  FillMoveTables(soldier_pose_data::kLocomotionStopList, t.stop);
  t.rush_shoot = Resolve(CrcStringConst("sld1_rshLf_shoot_test"));
  // 8. The grenade release points, from the throw clips on the skeleton of
  // the soldier that builds the tables.
  for (int32_t i = 0; i < kGrenadeThrows && builder != nullptr; ++i) {
    // Without a builder the loop does not run, and the release points keep the zero vectors set by
    // the release at the top.
    Vector3 point{0.0f, 0.0f, 0.0f};
    const ClipHandle clip = Resolve(GrenadeThrowClip(i));
    builder->GetBonePositionAtEvent(&point, clip, GrenadeThrowBone(i), Vector3{0.0f, 0.0f, 0.0f});
    SetGrenadeReleasePoint(i, point);
  }
  // 9. The carry body handle map.
  const auto& carry = soldier_pose_data::kCarryHandleMapList;
  // Stops at the 32 places of the array; carriers further down the list have no handle, and
  // CarryBodyClip returns null for them.
  for (int32_t i = 0; i < carry.count && t.carry_handle_count < 32; ++i) {
    t.carry_handles[t.carry_handle_count++] =
        CarryHandle{carry.entries[i].carrier, Resolve(carry.entries[i].body)};
  }
  // Set last, so Cell, StartClip and StopClip give null handles while the tables are still being
  // filled.
  t.built = true;
  LOG_INFO("anim", "soldier pose graph built: %d own cells, %d handles, %d clips missing", t.counts.own_cells,
           t.counts.handles, t.counts.missing);
  return true;
}

// Frees the own blocks and points everything back at the shared empty ones. Each pointer is
// replaced right after its block is freed, so a second call finds nothing left to free in the
// cells and move tables. Clip handles copied out earlier are not touched.
void CSoldier::ReleaseAnimationTables() {
  Tables& t = T();
  for (int32_t p = 0; p < kPoses; ++p) {
    for (int32_t q = 0; q < kPoses; ++q) {
      // The null case is the first call of all, made by the first build, when the pointers have
      // not been set yet.
      if (t.cells[p][q] != nullptr && t.cells[p][q] != kEmptyBlock)
        MemFree(const_cast<ClipHandle*>(t.cells[p][q]));
      t.cells[p][q] = kEmptyBlock;
    }
    if (t.start[p] != nullptr && t.start[p] != kNullMoveTable) MemFree(const_cast<ClipHandle*>(t.start[p]));
    if (t.stop[p] != nullptr && t.stop[p] != kNullMoveTable) MemFree(const_cast<ClipHandle*>(t.stop[p]));
    t.start[p] = t.stop[p] = kNullMoveTable;
  }
  MemFree(t.detail_flags);
  t.detail_flags = nullptr;
  // Has to go to 0 together with the pointer, since IsDetailBone relies on the count alone.
  t.detail_count = 0;
  ClearHandles();
  for (int32_t& b : t.bones) b = -1;
  for (auto& entry : t.grenade_release) entry[0] = entry[1] = Vector3{0.0f, 0.0f, 0.0f};
  t.set = nullptr;
  t.built = false;
}
