#include "characters/soldier.h"

#include "foundation/class_table.h"
#include "characters/animation/anim_set_list.h"
#include "characters/bone_handles.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "world/ammo_pool.h"
#include "world/weapon.h"
#include "world/weapon_record.h"
#include "physics/human_ragdoll.h"
#include "physics/physics_manager.h"
#include "render/level_render.h"

namespace {
int g_soldier_index = -1;
const CClassRegistrar g_soldier_registrar("CSoldier", &CSoldier::Create, g_soldier_index);

constexpr uint32_t kIdleClips[4] = {CrcStringConst("sld1_std_idle0"), CrcStringConst("sld1_stdSight_idle0"),
                                    CrcStringConst("sld1_knl_idle0"), CrcStringConst("sld1_knlSight_idle0")};
}  // namespace

CSerializable* CSoldier::Create() { return CreateClassTableObject<CSoldier>(); }
int CSoldier::ClassIndex() { return g_soldier_index; }

ClipHandle CSoldier::FindClip(uint32_t clipHash) {
  const AnimSet* set = GetAnimSet() != nullptr ? GetAnimSet() : FindAnimSet(kSoldierSetHash);
  ClipHandle clip{AnimSet::FindTrack(set, clipHash)};
  // Then the scene's set the soldier last played from, when it is loaded.
  if (clip.IsNull() && scene_set_hash_ != 0) {
    if (const AnimSet* scene = FindAnimSet(scene_set_hash_); scene != nullptr && scene != set)
      clip = ClipHandle{AnimSet::FindTrack(scene, clipHash)};
  }
  return clip;
}

ClipHandle CSoldier::IdleClip(int32_t pose) {
  if (pose < 0 || pose >= kPoseCount) return ClipHandle{};
  if (soldier_graph::Built()) return soldier_graph::Cell(pose, pose, 0);
  return pose < 4 ? FindClip(kIdleClips[pose]) : ClipHandle{};
}

bool CSoldier::InitSkeleton(uint32_t modelHash, uint32_t headModelHash, uint32_t idleClip) {
  TraceCall("CSoldier::InitSkeleton");
  InitBody(kSoldierSetHash, modelHash, CrcStringConst("soldier"), "", "");
  if (GetAnimSet() == nullptr) return false;
  for (int i = 0; i < kBoneNodeCount; ++i) bone_node_slots_[i] = FindInSubtree(kSoldierBoneHandles[i]);
  // The first soldier of a level builds the shared pose graph from its set.
  if (!SoldierResourcesFlag()) InitAnimationTables(GetAnimSet(), this);
  SetHead(headModelHash);
  // The level render draws the soldier as a character: one node decides its
  // visibility, with a group test. A figure made outside a level has none.
  CLevelRender& level = CLevelRender::Get();
  if (level.initialised != 0)
    level.AddObject(this, LevelRenderEntry::kGroupTest | LevelRenderEntry::kSingleNode | LevelRenderEntry::kCharacter |
                              LevelRenderEntry::kNoRunHold);
  FindHeadNodes();
  // The soldiers' bind pose (bones in their rest pose here) and the mover.
  if (Ragdoll() != nullptr) ComputeRagdollBindPose(&CPhysicsManager::Get().GetRagdollRecord(), 0, this);
  CreateMover();
  const ClipHandle idle = idleClip != 0 ? FindClip(idleClip) : IdleClip(0);
  QueueAnimation(anim_kind::kIdle, 0, 0.0f, 0.0f, idle, 0.0f, 1.0f, 1.0f, ClipHandle{});
  FindTrackedNodes();
  return true;
}

bool CSoldier::InitSkeleton(uint32_t modelHash, uint32_t headModelHash, const int32_t equipment[7],
                            bool skipEquipment) {
  // The unit keeps its own name (the body's set-up names it after its node).
  const uint32_t name = NameHash();
  const bool built = InitSkeleton(modelHash, headModelHash, 0);
  if (name != 0) SetNameHash(name);
  if (!skipEquipment && equipment != nullptr) EquipFromSpawnRecord(equipment);
  LOG_INFO("anim", "soldier 0x%08X set up: set %s, weapon %d, head %s, ragdoll bodies %d", NameHash(),
           GetAnimSet() != nullptr ? "soldier" : "none", weapon != nullptr ? weapon->weaponId : 0,
           Head() != nullptr ? "yes" : "no", Ragdoll() != nullptr ? Ragdoll()->BodyCount() : 0);
  return built;
}

namespace {
// The weapon actions of the reloads: 10 + 6 x place + weapon class.
constexpr int32_t kFirstReloadAction = 10;
constexpr int32_t kLastReloadAction = 39;
// The place of a reload: in the open.
constexpr int kReloadInTheOpen = 0;
}  // namespace

bool CSoldier::IsReloading() const {
  for (const CAnimCommand* c = queue_head_; c != nullptr; c = c->next) {
    if (c->kind == anim_kind::kWeaponAction && c->weapon_transition >= kFirstReloadAction &&
        c->weapon_transition <= kLastReloadAction)
      return true;
  }
  return false;
}

bool CSoldier::StartReload() {
  if (weapon == nullptr || weapon->record == nullptr) return false;
  if (IsReloading()) return true;
  if (!weapon->CanReload()) return false;
  CAmmoPool* pool = TeamAmmoPool();
  if (pool != nullptr && pool->GetCount(weapon->record->bulletAmmoKind) <= 0) return false;
  const int32_t action = weapon->GetWeaponClip(kReloadInTheOpen);
  if (action < kFirstReloadAction || action > kLastReloadAction) {
    // No reload clip for this weapon: the magazine is filled at once.
    ReloadHeldWeapon();
    LOG_DEBUG("anim", "soldier 0x%08X reloads weapon %d at once (no reload clip)", NameHash(), weapon->weaponId);
    return true;
  }
  // A moving soldier reloads once he stands.
  if (FrontIsMoving()) return false;
  float length = 0.0f;
  if (!PlayWeaponClip(action, &length)) {
    // No clip of that reload in any pose the soldier can take: filled at
    // once.
    ReloadHeldWeapon();
    LOG_DEBUG("anim", "soldier 0x%08X reloads weapon %d at once (no clip for reload %d)", NameHash(),
              weapon->weaponId, action);
    return true;
  }
  LOG_DEBUG("anim", "soldier 0x%08X reloads weapon %d: clip %d of %.2f s", NameHash(), weapon->weaponId, action,
            static_cast<double>(length));
  return true;
}
