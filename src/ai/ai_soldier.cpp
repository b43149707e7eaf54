/*
 * Keeps the AI state of one soldier and answers what other code asks of it: where it sees and
 * fires from, whom it may target, which team and half of a team it is in. The constructor enters
 * it in the near-shot list and the message dispatcher, and InitSoldier then gives it its starting
 * values for a side and slot. Teams are held by handle and resolved at each use, with null taken
 * as no team. Saving runs in passes, references in 2 and 3 and values in 4 and 5, and the reader
 * must take the fields in the writer's order and widths.
 */
#include "ai/ai_soldier.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/ai_action_request.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_messages.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/core_registry.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "ai/near_shot_list.h"
#include "ai/near_shot_notice.h"
#include "characters/human.h"
#include "core/debug/stand_in.h"
#include "core/memory/mem_alloc.h"
#include "core/messages/message_dispatcher.h"
#include "script/script_messages.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/time/game_random.h"
#include "foundation/class_table.h"
#include "physics/physics_manager.h"
#include "rules/line_of_sight.h"
#include "rules/side_relations.h"
#include "world/game_object.h"
#include "world/weapon.h"

namespace {
// Constant-initialized, so it already holds -1 when the registrar's constructor runs and no later
// start-up step can overwrite what is stored through the reference.
int g_ai_soldier_index = -1;
const CClassRegistrar g_ai_soldier_registrar("CAISoldier", &CAISoldier::Create, g_ai_soldier_index);

}  // namespace

CSerializable* CAISoldier::Create() { return CreateClassTableObject<CAISoldier>(); }
int CAISoldier::ClassIndex() { return g_ai_soldier_index; }

namespace {

// Every aimer is a registered core, so a saved list holds no more.
constexpr int32_t kMaxSavedAimers = CCoreRegistry::kCapacity;

// Stagger delays by fire-team slot 0 to 5.
constexpr float kStaggerDelay[6] = {0.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
// The buddy-team order index of each fire-team slot.
constexpr int kSlotOrderIndex[6] = {-1, 3, 2, 1, 0, 4};

// Folds a vector into one word through the sum of its components, so (1, 2, 3) and (3, 2, 1) both
// give the bits of 6.0f.
uint32_t VectorSumBits(const Vector3& v) { return FloatBits(v.x + v.y + v.z); }

// The bits pass 4 writes after the view cone, the fire zone aside.
constexpr uint32_t kSoldierValueBits = 2 * 32 + 96 + 1 + 1 + 2 * 32 + 2 * 96 + 4 + 16 + 2 * 96 + 32 + 3 * 32 +
                                       96 + 32 + 32 + 2 * 96 + 3 + 8 * 32 + 3 + 3 + 32 + 5 * 32 + 4 + 32 +
                                       32 + 8 + 5 * 32 + 16 + 1 + 1 + 32 + 32;

}  // namespace

// The viewer is an object reference and travels in passes 2 and 3, the plain values in 4 and 5;
// other passes have nothing to do and succeed.
bool AIViewCone::Serialize(CBitStream& stream, int pass) {
  switch (pass) {
    case 2:
      WriteObjectRef(stream, viewer);
      return true;
    case 3:
      viewer = ReadObjectRefAs<CGameObject>(stream);
      return true;
    case 4:
      WritePoint(stream, eye);
      WritePoint(stream, target);
      stream.WriteFloat(cone_cosine);
      WritePoint(stream, direction);
      stream.WriteFloat(fov_cosine);
      stream.WriteBits(flags, 32);
      return true;
    case 5:
      // Four parts of the check would be no help once half the cone is overwritten, so all 384
      // bits (three points and three words) are asked for before the first read.
      if (StreamBitsLeft(stream) < 3 * 96 + 3 * 32) return false;
      eye = ReadPoint(stream);
      target = ReadPoint(stream);
      cone_cosine = stream.ReadFloat();
      direction = ReadPoint(stream);
      fov_cosine = stream.ReadFloat();
      flags = stream.ReadBits(32);
      return true;
    default:
      return true;
  }
}

// Whether the cone has a viewer counts, not its object id: a snapshot packs
// the ids of objects made during play, so a game read back from one gives
// them other ids than the game that wrote it.
uint32_t AIViewCone::Checksum() const {
  return VectorSumBits(eye) ^ VectorSumBits(target) ^ VectorSumBits(direction) ^ FloatBits(cone_cosine) ^
         FloatBits(fov_cosine) ^ flags ^ (viewer != nullptr ? 0x100u : 0u);
}

CAISoldier::CAISoldier()
    : CAIActor(0u), health_listener_(this, AIHealthChangeType(), &CAISoldier::OnHealthChangeMessage) {
  // The list holds this raw pointer until the destructor takes it out again.
  CNearShotList::Get().Add(this);
  CMessageDispatcher::Get().RegisterHandler(health_listener_);
  // A switch of the whole AI manager, not of this soldier: building any soldier turns scanning on.
  CAIManager::SetScanningEnabled(true);
}

// Follow state 0 means nobody is followed, even while follow_unit still points at a unit.
CAIActor* CAISoldier::FollowedActor() const {
  return follow_state != 0 && follow_unit != nullptr ? follow_unit->GetAIActor() : nullptr;
}

CAISoldier::~CAISoldier() {
  CNearShotList::Get().Remove(this);
  WithdrawScriptUnit(GetUnit());
  if (fire_zone != nullptr) {
    // The zone was built by placement new in a MemAlloc block, so it needs the explicit destructor
    // call and MemFree; a plain delete would not match the allocation.
    fire_zone->~AIFireZone();
    MemFree(fire_zone);
    fire_zone = nullptr;
  }
  // The team files its members by unit, so a soldier without a unit has nothing to take out.
  if (CAITeam* team = CActorHandle::Resolve(team_handle)) {
    if (GetUnit() != nullptr) team->RemoveMember(GetUnit());
  }
}

// For its own unit the soldier leaves the script and the team first and only then tells the base
// class, since GetUnit() must still give the unit while those links are undone. Any other unit
// goes straight to the base class.
void CAISoldier::ForgetUnit(const CGameObject* unit) {
  if (unit != nullptr && unit == GetUnit()) {
    WithdrawScriptUnit(GetUnit());
    if (CAITeam* team = CActorHandle::Resolve(team_handle)) team->RemoveMember(unit);
  }
  CAIActor::ForgetUnit(unit);
}

Vector3 CAISoldier::GetPosition() const {
  return GetUnit() != nullptr ? GetUnit()->GetPosition() : Vector3{0.0f, 0.0f, 0.0f};
}

// With the facing override on, the eye is the stored view position. Otherwise it is 1.9 above the
// unit's position whatever the posture: a unit at y = 2 has its eye at 3.9, and a soldier without
// a unit at (0, 1.9, 0).
Vector3 CAISoldier::GetEyePosition() const {
  if ((actor_flags & kActorFacingOverride) != 0) return view_position;
  Vector3 eye = GetPosition();
  eye.y += 1.9f;
  return eye;
}

// The offset is added to whatever GetEyePosition gives, so it also shifts an overridden view
// position.
Vector3 CAISoldier::GetEyePoint(bool with_offset) const {
  Vector3 eye = GetEyePosition();
  if (with_offset) {
    eye.x += eye_offset.x;
    eye.y += eye_offset.y;
    eye.z += eye_offset.z;
  }
  return eye;
}

// The yaw gives a level unit vector: 0 faces +z and a quarter turn faces +x. Under the override
// the stored direction is handed out as it is, neither levelled nor normalized, and InitSoldier
// leaves it zero.
Vector3 CAISoldier::GetFacing() const {
  if ((actor_flags & kActorFacingOverride) != 0) return view_direction;
  return Vector3{std::sin(body_yaw), 0.0f, std::cos(body_yaw)};
}

// The answer is the current weapon's IsFiringBurst; a soldier without a weapon counts as not
// running.
bool CAISoldier::IsWeaponTimerRunning() const {
  const CWeapon* weapon = GetCurrentWeapon();
  return weapon != nullptr && weapon->IsFiringBurst();
}

// Clear means the ray hits nothing in the sight layer between the plain eye and the point. It
// starts at the eye, where IsShotClear by default starts at the fire point.
bool CAISoldier::HasLineOfFire(const Vector3& point) const {
  const Vector3 eye = GetEyePoint(false);
  const Vector4 from{eye.x, eye.y, eye.z, 1.0f};
  const Vector4 to{point.x, point.y, point.z, 1.0f};
  RayHit hit;
  return !CPhysicsManager::Get().CastRay(&from, &to, &hit, kRayLayerSight, 0);
}

CAIActor* CAISoldier::GetTeamActor() const { return CActorHandle::Resolve(team_handle); }

void CAISoldier::SetFacingOverride(bool on, const Vector3* point, const Vector3* direction) {
  // Read before the base call, so a change of the bit made there cannot hide that the state
  // switched.
  const bool was_on = (actor_flags & kActorFacingOverride) != 0;
  CAIActor::SetFacingOverride(on, point, direction);
  // The view position and direction are stored here only when the override switches; a repeated
  // call with the same state leaves both as they were.
  if (was_on == on) return;
  if (point != nullptr) view_position = *point;
  if (direction != nullptr) view_direction = *direction;
}

// Each near shot adds to the count and the suppression, whoever fired it. Stress and the record of
// the attacker have their own conditions below.
void CAISoldier::OnBulletNear(const NearShotNotice& notice) {
  ++near_shots;
  near_shot_suppression += notice.value2;
  if (notice.shooter != nullptr && CanTarget(notice.shooter) && CAIManager::Get().stress_switch) {
    // The rise is the tuned amount scaled by the notice's value1: with a tuning of 10 and a value1
    // of 0.5 it is 5, and a stress of 97 then stops at 100.
    const float rise = CAITuning::Get().Float(kAITuningVoStressBulletDetected) * notice.value1;
    stress = std::clamp(stress + rise, 0.0f, 100.0f);
  }
  // Not the same test as CanTarget: a hostile shooter out of sight can fail that one yet is
  // recorded here, while a soldier that targets anyone can be stressed by a shooter it is not
  // hostile to.
  if (notice.shooter != nullptr && IsHostileTo(notice.shooter)) {
    flag_a |= kSoldierBulletNear;
    // Kept as an id and looked up again by RecordedAttacker, so no pointer is held that could
    // outlive the unit.
    if (const CGameObject* unit = notice.shooter->GetUnit()) recorded_attacker_id = CSerializable::GetId(unit);
  }
}

// Id 0 stands for no attacker. An id that finds nothing, or an object that is not a game object,
// also ends as null through the cast.
CGameObject* CAISoldier::RecordedAttacker() const {
  if (recorded_attacker_id == 0) return nullptr;
  return dynamic_cast<CGameObject*>(CSerializable::FindById(recorded_attacker_id));
}

// When the sight flag is set, a blocked eye-to-eye line rules the actor out before hostility is
// looked at, so kSoldierTargetsAnyone does not override it. With the flag clear no sight test is
// made.
bool CAISoldier::CanTarget(const CAIActor* actor) const {
  if (actor == nullptr) return false;
  if ((flag_a & kSoldierTargetNeedsSight) != 0) {
    const Vector3 a = GetEyePosition();
    const Vector3 b = actor->GetEyePosition();
    const Vector4 from{a.x, a.y, a.z, 1.0f};
    const Vector4 to{b.x, b.y, b.z, 1.0f};
    if (!CheckLineOfSight(&from, CSideRelations::Get(), &to)) return false;
  }
  return IsHostileTo(actor) || (flag_a & kSoldierTargetsAnyone) != 0;
}

// A linked object lowers the point from 1.9 to 0.5 above the position, so at y = 2 the soldier
// fires from 2.5 instead of 3.9. Under the override the view position is used and the offset is
// not added, even when asked for.
Vector3 CAISoldier::GetFirePoint(bool add_offset) const {
  if ((actor_flags & kActorFacingOverride) != 0) return view_position;
  Vector3 point = GetPosition();
  point.y += linked_object != nullptr ? 0.5f : 1.9f;
  if (add_offset) {
    point.x += fire_point_offset.x;
    point.y += fire_point_offset.y;
    point.z += fire_point_offset.z;
  }
  return point;
}

bool CAISoldier::IsShotClear(const Vector3& target, const Vector3* from, bool three_rays) const {
  const Vector3 origin = from != nullptr ? *from : GetFirePoint(false);
  auto clear = [&](const Vector3& start) {
    const Vector4 a{start.x, start.y, start.z, 1.0f};
    const Vector4 b{target.x, target.y, target.z, 1.0f};
    RayHit hit;
    return !CPhysicsManager::Get().CastRay(&a, &b, &hit, kRayLayerSight, 0);
  };
  if (!clear(origin)) return false;
  if (!three_rays) return true;
  float dx = target.x - origin.x;
  float dz = target.z - origin.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  // A target straight above or below has no horizontal direction; dx and dz then stay 0, which
  // avoids a division by zero and makes both side rays start at the origin.
  if (length > 0.0f) {
    dx = dx / length;
    dz = dz / length;
  }
  // The side step is the horizontal direction turned a quarter: for a target along +z (dx 0, dz 1)
  // and an origin at x = 5, the rays start at x = 4.7 and x = 5.3.
  const Vector3 left{origin.x - 0.3f * dz, origin.y, origin.z + 0.3f * dx};
  const Vector3 right{origin.x + 0.3f * dz, origin.y, origin.z - 0.3f * dx};
  return clear(left) && clear(right);
}

// Prefers the eye, but only when a viewer point is given and both the rules' line of sight and the
// physics ray from the eye reach it. In every other case the shot leaves from the fire point with
// its offset.
Vector3 CAISoldier::GetShotOrigin(const Vector3* viewer, bool* eye_clear) const {
  const Vector3 eye = GetEyePosition();
  // Cleared first, so the caller gets a defined answer on each path that falls back to the fire
  // point.
  if (eye_clear != nullptr) *eye_clear = false;
  if (viewer != nullptr) {
    const Vector4 a{eye.x, eye.y, eye.z, 1.0f};
    const Vector4 b{viewer->x, viewer->y, viewer->z, 1.0f};
    if (CheckLineOfSight(&a, CSideRelations::Get(), &b) && IsShotClear(*viewer, &eye, false)) {
      if (eye_clear != nullptr) *eye_clear = true;
      return eye;
    }
  }
  return GetFirePoint(true);
}

// Brings the soldier to its starting values; the unit should be attached before, since the view
// cone's viewer, the stand point and the fire zone are taken from it here. A slot outside 0 to 5
// is clamped, so 7 becomes 5 and -1 becomes 0.
void CAISoldier::InitSoldier(uint32_t new_side, int32_t slot) {
  Init(new_side);
  actor_flags &= ~0x10u;
  fire_team_slot = std::clamp(slot, 0, 5);
  nav_region = nullptr;
  nav_cell = nullptr;
  order_delay_timer = 0.0f;
  pending_health_timer = 0.0f;
  pending_health_state = 0;
  saved_health_state = 0;
  pending_attacker_id = 0;
  team_distance_timer = 0.0f;
  urgent_grenade = 0;
  linked_object = nullptr;
  health_cause = 7;
  // A keeps bits 10 and 23 to 26; B keeps 6 and 11 to 31.
  flag_a =
      (flag_a & 0x07800400u) | kSoldierSelfPreservationAllowed | kSoldierSettleAllowed | kSoldierIdleAllowed;
  // Of the bits cleared in B, 0, 1, 4 and 8 are set again by 0x113.
  flag_b = (flag_b & 0xFFFFF840u) | 0x113u;
  const CAITuning& tuning = CAITuning::Get();
  reload_timer = tuning.Float(kAITuningTacticalReloadTime);
  // GetStaggerDelay reads the slot and, without a team, flag A, so both must be set before this
  // line. With staggering on, slot 1 gets 0.75 more than the bored time and slot 4 gets nothing
  // extra.
  idle_timer = GetStaggerDelay() + tuning.Float(kAITuningBoredTime);
  incapacitated_time = 0.0f;
  laziness_timer = 0.0f;
  wall_distance = 0.0f;
  end_distance = 0.0f;
  nav_offset = Vector3{0.0f, 0.0f, 0.0f};
  action_vector = Vector3{0.0f, 0.0f, 0.0f};
  reaction_timer = 1000.0f;
  // A point no place in a level can equal, which the origin used for the other vectors could not
  // promise.
  last_lookup = Vector3{FLT_MAX, FLT_MAX, FLT_MAX};
  aim_target = Vector3{0.0f, 0.0f, 0.0f};
  view_direction = Vector3{0.0f, 0.0f, 0.0f};
  view_position = Vector3{0.0f, 0.0f, 0.0f};
  stack_index = 0;
  stress = 0.0f;
  self_preservation = 5;
  posture_override = -1;
  point_class = 2;
  recorded_pose = 2;
  panic_threshold = tuning.Float(kAITuningVoStressPanicLevel);
  cover_state = 0;
  action_floats[0] = 0.0f;
  action_floats[1] = 0.0f;
  fire_point_offset = Vector3{0.0f, 0.0f, 0.0f};
  countdown = 0.0f;
  sight.viewer = GetUnit();
  reaction_counter = 0;
  for (uint32_t& word : action_words) word = 0;
  scanner.Init();
  const Vector3 eye = GetEyePosition();
  // Only the horizontal place is kept; the height is set to 0.
  stand_point = Vector3{eye.x, 0.0f, eye.z};
  // Made once: a soldier set up again keeps the zone it has, with its old position and reach. When
  // the allocation fails the soldier goes on without one, which is why the checksum and the save
  // test for null.
  if (fire_zone == nullptr) {
    void* block = MemAlloc(sizeof(AIFireZone));
    if (block != nullptr) {
      fire_zone = new (block) AIFireZone();
      fire_zone->position = GetPosition();
      const Vector3 look = GetFacing();
      const float length = tuning.Float(kAITuningPointFireFireZoneLen);
      // The reach is an offset from the position, not an end point: a length of 20 at yaw 0 gives
      // (0, 0, 20).
      fire_zone->reach = Vector3{look.x * length, look.y * length, look.z * length};
    }
  }
  CAIActionManager& table = CAIActionManager::Get();
  // The action manager numbers these lists from 1, the array from 0, so list 1 files its ticket in
  // entry 0 and list 4 in entry 3.
  for (int list = 1; list <= 4; ++list) turn_tickets[list - 1] = table.TakeTicket(list);
  laziness_timer = tuning.Float(kAITuningXpLazyTime);
}

CAITeam* CAISoldier::GetTeam() const { return CActorHandle::Resolve(team_handle); }

uint32_t CAISoldier::GetCurrentRegion() const { return nav_region != nullptr ? nav_region->GetId() : 0; }

// Joining a team forgets the former one, while a handle of 0 leaves former_team_handle alone so
// BelongsTo can still use it. The distance timer restarts either way.
void CAISoldier::SetTeamHandle(uint32_t handle) {
  team_handle = handle;
  if (handle != 0) former_team_handle = 0;
  team_distance_timer = 0.0f;
}

// The former team counts only while the soldier has no team handle at all; once it has joined
// another team, the old one no longer matches.
bool CAISoldier::BelongsTo(const CAITeam* team) const {
  if (team == nullptr) return false;
  if (GetTeam() == team) return true;
  return team_handle == 0 && former_team_handle != 0 && CActorHandle::Resolve(former_team_handle) == team;
}

// Ranks the slots for the split into halves: slot 4 comes first (0), then 3, 2, 1 and last 5 (4).
// Slot 0 has no rank and gives -1, as does a slot out of range.
int CAISoldier::SlotOrderIndex(int32_t slot) { return slot >= 0 && slot < 6 ? kSlotOrderIndex[slot] : -1; }

// The team's flags decide when there is a team, the soldier's own flag A when there is none. Both
// are tested with kTeamNoStagger, so that bit must keep the same meaning in the two words.
float CAISoldier::GetStaggerDelay() const {
  const CAITeam* team = GetTeam();
  const uint32_t flags = team != nullptr ? team->team_flags : flag_a;
  if ((flags & kTeamNoStagger) != 0) return 0.0f;
  return fire_team_slot >= 0 && fire_team_slot < 6 ? kStaggerDelay[fire_team_slot] : 0.0f;
}

// Gives 0 or 1 for the half of the fire team the soldier is in, or -1 for none, which covers
// having no team, being incapacitated and a slot without a rank. A soldier already in a buddy team
// is placed by that team's position in its fire team; otherwise its rank is compared with a
// threshold.
int CAISoldier::GetBuddyTeamIndex() const {
  CAITeam* team = GetTeam();
  if (team == nullptr || IsIncapacitated()) return -1;
  CAITeam* fire_team = team->GetFireTeam();
  if (team->IsBuddyTeam()) {
    // A buddy team whose fire team is missing or is itself has no parent to be placed in.
    if (fire_team == nullptr || fire_team == team) return -1;
    return fire_team->buddy_teams[0] == team ? 0 : 1;
  }
  const int index = SlotOrderIndex(GetTeamSlot());
  if (index < 0) return -1;
  int threshold = 0;
  if ((team->team_flags & kTeamSplit) != 0) {
    // In a split team the first buddy team's size is the border: with two members there, ranks 0
    // and 1 fall in half 0 and the later ranks in half 1.
    threshold = team->buddy_teams[0] != nullptr ? team->buddy_teams[0]->members.Count() : 0;
  } else {
    const int count = team->members.Count();
    // Unsplit, the border follows the head count. With four members it is 2, so slots 4 and 3
    // (ranks 0 and 1) make half 0 and slots 2 and 1 half 1. With three only slot 4 is in half 0,
    // and with two or fewer every ranked slot is in half 1.
    threshold = count <= 2 ? 0 : (count == 3 ? 1 : 2);
  }
  return index >= threshold ? 1 : 0;
}

CAITeam* CAISoldier::GetBuddyTeam() const {
  const int index = GetBuddyTeamIndex();
  if (index < 0) return nullptr;
  // Not null here, because an index of 0 or more is only given to a soldier with a team.
  CAITeam* team = GetTeam();
  if (team->IsBuddyTeam()) return team;
  // Can be null while the team has no such buddy team, so callers must test the result.
  return team->buddy_teams[index];
}

// Slot 5 goes by the team's head count alone, below 3, and its health is not looked at; without a
// team it takes no orders. The other slots need a health state below 2.
bool CAISoldier::CanTakeOrder() const {
  if (fire_team_slot == 5) {
    CAITeam* team = GetTeam();
    return team != nullptr && team->CountMembers(true) < 3;
  }
  return health_state < 2;
}

// A soldier without a team counts as its own leader, but in a team that has no leader nobody does.
// The leader is held as a unit, so its AI actor is what gets compared.
bool CAISoldier::IsTeamLeader() const {
  CAITeam* team = GetTeam();
  if (team == nullptr) return true;
  return team->leader != nullptr && team->leader->GetAIActor() == this;
}

void CAISoldier::ResetLazinessTimer() { laziness_timer = CAITuning::Get().Float(kAITuningXpLazyTime); }

// Stops at 0 and 255 instead of wrapping, which also keeps the value within the 8 bits it is saved
// in.
void CAISoldier::AdjustReactionCounter(bool up) {
  if (up) {
    if (reaction_counter < 0xFF) ++reaction_counter;
  } else if (reaction_counter > 0) {
    --reaction_counter;
  }
}

// The tuned time is scaled by 0.5 plus the draw, so a draw of 0.25 gives three quarters of it.
// Every call takes a number from generator 2 and so shifts the draws that follow.
float CAISoldier::RandomShotDecayTime() const {
  const float u = CGameRandom::Get().Generator(2).NextFloat();
  return CAITuning::Get().Float(kAITuningPointFireShotDecayTime) * (0.5f + u);
}

// Everything is combined by XOR, so the order of the terms does not matter. Regions, cells and the
// team enter by id or name hash and never by address, which would differ between two runs in the
// same state.
uint32_t CAISoldier::GetSyncChecksum() const {
  uint32_t sum = CAIActor::GetSyncChecksum();
  // Flag B bits 2 and 3 stay out.
  sum ^= flag_a ^ (flag_b & ~0xCu);
  sum ^= voice.GetChecksum();
  sum ^= VectorSumBits(last_lookup) ^ VectorSumBits(nav_offset) ^ VectorSumBits(action_vector) ^
         VectorSumBits(stand_point) ^ VectorSumBits(aim_target) ^ VectorSumBits(fire_point_offset) ^
         VectorSumBits(view_direction) ^ VectorSumBits(view_position);
  sum ^= (nav_region != nullptr ? nav_region->GetId() : 0u) ^ (nav_cell != nullptr ? nav_cell->Id() : 0u);
  if (const CAITeam* team = GetTeam()) sum ^= team->name_hash;
  if (fire_zone != nullptr) {
    sum ^= fire_zone->word ^ VectorSumBits(fire_zone->position) ^ VectorSumBits(fire_zone->reach) ^
           FloatBits(fire_zone->spread);
    for (uint32_t word : fire_zone->words) sum ^= word;
  }
  sum ^= sight.Checksum();
  sum ^= scanner.Checksum();
  sum ^= hand_signals.GetSyncChecksum();
  // The stack index goes through 16 bits unsigned so that a negative value is not sign-extended:
  // -1 adds 0xFFFF and leaves the upper half alone.
  sum ^= FloatBits(wall_distance) ^ FloatBits(end_distance) ^ static_cast<uint32_t>(point_class) ^
         static_cast<uint16_t>(stack_index) ^ static_cast<uint32_t>(cover_state) ^
         FloatBits(action_floats[0]) ^ FloatBits(action_floats[1]) ^ FloatBits(reaction_timer) ^
         static_cast<uint32_t>(posture_override) ^ static_cast<uint32_t>(recorded_pose) ^
         static_cast<uint32_t>(fire_team_slot) ^ order_word;
  for (uint32_t word : action_words) sum ^= word;
  for (float value :
       {order_delay_timer, laziness_timer, stress, reload_timer, panic_threshold, team_distance_timer,
        idle_timer, fidget_timer, pending_health_timer, incapacitated_time, countdown})
    sum ^= FloatBits(value);
  sum ^= static_cast<uint32_t>(pending_health_state) ^ static_cast<uint32_t>(saved_health_state) ^
         urgent_grenade ^ health_cause ^ static_cast<uint32_t>(self_preservation) ^ reaction_counter ^
         recorded_attacker_id ^ state_word;
  for (uint32_t ticket : turn_tickets) sum ^= ticket;
  return sum;
}

// In each pass the base class and the four embedded parts go first and the soldier's own fields
// last; this order is part of the stream's layout. The first part that fails ends the pass.
bool CAISoldier::SerializeActor(CBitStream& stream, int pass) {
  if (!CAIActor::SerializeActor(stream, pass)) return false;
  if (!sight.Serialize(stream, pass)) return false;
  if (!scanner.Serialize(stream, pass)) return false;
  if (!hand_signals.Serialize(stream, pass)) return false;
  if (!voice.Serialize(stream, pass)) return false;
  if (pass == 2) {
    CActorHandle::Write(stream, team_handle);
    WriteObjectRef(stream, linked_object);
    // The attacker is kept as an id but written as an object reference, and pass 3 takes a new id
    // from the object it gets, or 0 for none.
    WriteObjectRef(stream, dynamic_cast<CGameObject*>(CSerializable::FindById(pending_attacker_id)));
    CActorHandle::Write(stream, former_team_handle);
  } else if (pass == 3) {
    // Zeroed first, so a read that stores nothing leaves the soldier without a team rather than
    // with the old one.
    team_handle = 0;
    CActorHandle::Read(stream, team_handle);
    // The threat list shares with the team again (its link is not saved).
    threat_list.SetSharedTeam(team_handle);
    linked_object = ReadObjectRefAs<CGameObject>(stream);
    const CGameObject* attacker = ReadObjectRefAs<CGameObject>(stream);
    pending_attacker_id = attacker != nullptr ? CSerializable::GetId(attacker) : 0;
    former_team_handle = 0;
    CActorHandle::Read(stream, former_team_handle);
  } else if (pass == 4) {
    stream.WriteBits(flag_a, 32);
    stream.WriteBits(flag_b, 32);
    WritePoint(stream, last_lookup);
    // A presence bit comes before each id, so the record's length varies by 32 bits for each and
    // ReadValues has to measure again after them.
    stream.WriteBool(nav_region != nullptr);
    if (nav_region != nullptr) stream.WriteBits(nav_region->GetId(), 32);
    stream.WriteBool(nav_cell != nullptr);
    if (nav_cell != nullptr) stream.WriteBits(nav_cell->Id(), 32);
    stream.WriteFloat(wall_distance);
    stream.WriteFloat(end_distance);
    WritePoint(stream, nav_offset);
    WritePoint(stream, action_vector);
    stream.WriteBits(static_cast<uint32_t>(point_class), 4);
    stream.WriteBits(static_cast<uint16_t>(stack_index), 16);
    WritePoint(stream, stand_point);
    WritePoint(stream, aim_target);
    stream.WriteBits(static_cast<uint32_t>(cover_state), 32);
    stream.WriteFloat(action_floats[0]);
    stream.WriteFloat(action_floats[1]);
    stream.WriteFloat(reaction_timer);
    WritePoint(stream, fire_point_offset);
    stream.WriteBits(static_cast<uint32_t>(posture_override), 32);
    stream.WriteBits(static_cast<uint32_t>(recorded_pose), 32);
    WritePoint(stream, view_direction);
    WritePoint(stream, view_position);
    // Three bits can hold 0 to 7; InitSoldier's clamp keeps the slot within 0 to 5, and the reader
    // refuses 6 and 7.
    stream.WriteBits(static_cast<uint32_t>(fire_team_slot), 3);
    for (float value : {order_delay_timer, laziness_timer, reload_timer, panic_threshold, team_distance_timer,
                        idle_timer, fidget_timer, pending_health_timer})
      stream.WriteFloat(value);
    stream.WriteBits(static_cast<uint32_t>(pending_health_state), 3);
    stream.WriteBits(static_cast<uint32_t>(saved_health_state), 3);
    stream.WriteFloat(incapacitated_time);
    stream.WriteBits(urgent_grenade, 32);
    for (uint32_t ticket : turn_tickets) stream.WriteBits(ticket, 32);
    stream.WriteBits(health_cause, 4);
    stream.WriteBits(static_cast<uint32_t>(self_preservation), 32);
    stream.WriteFloat(countdown);
    stream.WriteBits(reaction_counter, 8);
    // What the checksum covers is saved: the action words, the order word,
    // the health as the AI sees it, and the fire zone.
    for (uint32_t word : action_words) stream.WriteBits(word, 32);
    stream.WriteBits(order_word, 16);
    stream.WriteBool(dead);
    stream.WriteBool(down);
    stream.WriteBits(static_cast<uint32_t>(health_state), 32);
    stream.WriteFloat(stress);
    stream.WriteBool(fire_zone != nullptr);
    if (fire_zone != nullptr) {
      stream.WriteBits(fire_zone->word, 32);
      WritePoint(stream, fire_zone->position);
      WritePoint(stream, fire_zone->reach);
      stream.WriteFloat(fire_zone->spread);
      for (uint32_t word : fire_zone->words) stream.WriteBits(word, 32);
    }
    stream.WriteBits(near_shots, 32);
    stream.WriteFloat(near_shot_suppression);
    // The walk the soldier's actions started.
    stream.WriteBits(static_cast<uint32_t>(movement_state), 32);
    stream.WriteBits(static_cast<uint32_t>(previous_movement_state), 32);
    WritePoint(stream, facing_target);
    stream.WriteBool(walking_path);
    stream.WriteBool(carry_flag);
    stream.WriteFloat(scan_factor);
    // The view cone has written this value in its own record already. It stands in the stream
    // twice, and ReadValues must take this second one to stay in step.
    stream.WriteFloat(sight.fov_cosine);
    stream.WriteBool(has_stance_value);
    if (has_stance_value) stream.WriteFloat(stance_value);
    // The claimed character by the id it has in the stream.
    stream.WriteBits(IdToWrite(claim_id), 32);
    // The unit that last fired on the soldier, the same way.
    stream.WriteBits(IdToWrite(recorded_attacker_id), 32);
    // The body's yaw, which the view cone's facing is made from.
    stream.WriteFloat(body_yaw);
    // The state word: the fire marks (fire mark, engaged, at a corner), the
    // cover posture and the marks the running actions keep.
    stream.WriteBits(state_word, 32);
    // The aimers the last update found, which the leader record counts
    // before the next update finds them again; by their ids in the stream.
    const int32_t aimers = std::min<int32_t>(aimers_.Count(), kMaxSavedAimers);
    // The count is written before the ids and is capped, so the loop below must write exactly that
    // many.
    stream.WriteBits(static_cast<uint32_t>(aimers), 16);
    int32_t written = 0;
    for (uint32_t id : aimers_) {
      // Tested before the write: with a count of 2, the ids at 0 and 1 are written and the third
      // ends the loop.
      if (written++ == aimers) break;
      stream.WriteBits(IdToWrite(id), 32);
    }
  } else if (pass == 5) {
    return ReadValues(stream);
  }
  return true;
}

// Reads what pass 4 wrote, field by field in the same order. Most fields are stored as they are
// read, so after a refusal the soldier is partly overwritten and must not be used further.
bool CAISoldier::ReadValues(CBitStream& stream) {
  // The record's least size is checked before anything is taken; a value
  // out of its range refuses the load, which then discards the level.
  auto refuse = [](const char* what) {
    NoteAILoadFault(what);
    return false;
  };
  // The fixed part is 1885 bits. The optional ids, the fire zone and all that follows it are not
  // in that sum and are checked when their turn comes.
  if (StreamBitsLeft(stream) < kSoldierValueBits) return refuse("a soldier's values");
  const uint32_t a = stream.ReadBits(32);
  const uint32_t b = stream.ReadBits(32);
  const Vector3 lookup = ReadPoint(stream);
  CNavRegion* region = nullptr;
  CNavCell* cell = nullptr;
  if (stream.ReadBool()) {
    const uint32_t id = stream.ReadBits(32);
    // The id is looked up in the current navigation world, which therefore has to be in place
    // before pass 5.
    region = CNavWorld::FindRegionById(CNavWorld::Get(), id);
  }
  if (stream.ReadBool()) {
    const uint32_t id = stream.ReadBits(32);
    cell = CNavWorld::FindCellById(CNavWorld::Get(), id);
  }
  // The two optional ids may have used up to 64 bits the first check did not count. Less the flags
  // (64), the look-up point (96) and the presence bits (2), 1723 bits of the fixed part must still
  // be there.
  if (StreamBitsLeft(stream) < kSoldierValueBits - 64 - 96 - 2) return refuse("a soldier's values");
  flag_a = a;
  flag_b = b;
  last_lookup = lookup;
  nav_region = region;
  nav_cell = cell;
  wall_distance = stream.ReadFloat();
  end_distance = stream.ReadFloat();
  nav_offset = ReadPoint(stream);
  action_vector = ReadPoint(stream);
  point_class = static_cast<int32_t>(stream.ReadBits(4));
  // The cast to 16 bits signed brings a negative index back: 0xFFFF becomes -1.
  stack_index = static_cast<int16_t>(stream.ReadBits(16));
  stand_point = ReadPoint(stream);
  aim_target = ReadPoint(stream);
  cover_state = static_cast<int32_t>(stream.ReadBits(32));
  action_floats[0] = stream.ReadFloat();
  action_floats[1] = stream.ReadFloat();
  reaction_timer = stream.ReadFloat();
  fire_point_offset = ReadPoint(stream);
  posture_override = static_cast<int32_t>(stream.ReadBits(32));
  recorded_pose = static_cast<int32_t>(stream.ReadBits(32));
  view_direction = ReadPoint(stream);
  view_position = ReadPoint(stream);
  const uint32_t slot = stream.ReadBits(3);
  if (slot > 5) return refuse("a soldier's fire-team slot");
  fire_team_slot = static_cast<int32_t>(slot);
  for (float* value : {&order_delay_timer, &laziness_timer, &reload_timer, &panic_threshold,
                       &team_distance_timer, &idle_timer, &fidget_timer, &pending_health_timer})
    *value = stream.ReadFloat();
  const uint32_t pending = stream.ReadBits(3);
  const uint32_t saved = stream.ReadBits(3);
  // Three bits reach to 7, so both need a limit, and the limits differ: a pending state ends at 4,
  // a saved one at 5.
  if (pending > 4 || saved > 5) return refuse("a soldier's health states");
  pending_health_state = static_cast<int32_t>(pending);
  saved_health_state = static_cast<int32_t>(saved);
  incapacitated_time = stream.ReadFloat();
  urgent_grenade = stream.ReadBits(32);
  for (uint32_t& ticket : turn_tickets) ticket = stream.ReadBits(32);
  health_cause = stream.ReadBits(4);
  self_preservation = static_cast<int32_t>(stream.ReadBits(32));
  countdown = stream.ReadFloat();
  reaction_counter = static_cast<uint8_t>(stream.ReadBits(8));
  for (uint32_t& word : action_words) word = stream.ReadBits(32);
  order_word = static_cast<uint16_t>(stream.ReadBits(16));
  dead = stream.ReadBool();
  down = stream.ReadBool();
  const uint32_t health = stream.ReadBits(32);
  if (health > 5) return refuse("a soldier's health state");
  health_state = static_cast<int32_t>(health);
  stress = stream.ReadFloat();
  if (stream.ReadBool()) {
    // The zone itself takes 416 bits; the further 64 are the near-shot count and suppression that
    // follow it.
    if (StreamBitsLeft(stream) < 32 + 2 * 96 + 32 + 5 * 32 + 64) return refuse("a soldier's fire zone");
    // A zone left from InitSoldier is filled again in place; only a soldier without one allocates.
    if (fire_zone == nullptr) {
      void* block = MemAlloc(sizeof(AIFireZone));
      if (block == nullptr) return refuse("a soldier's fire zone");
      fire_zone = new (block) AIFireZone();
    }
    fire_zone->word = stream.ReadBits(32);
    fire_zone->position = ReadPoint(stream);
    fire_zone->reach = ReadPoint(stream);
    fire_zone->spread = stream.ReadFloat();
    for (uint32_t& word : fire_zone->words) word = stream.ReadBits(32);
  } else if (fire_zone != nullptr) {
    // The saved soldier had no zone, so one made since is destroyed here to match it.
    fire_zone->~AIFireZone();
    MemFree(fire_zone);
    fire_zone = nullptr;
  }
  if (StreamBitsLeft(stream) < 64) return refuse("a soldier's near shots");
  near_shots = stream.ReadBits(32);
  near_shot_suppression = stream.ReadFloat();
  if (StreamBitsLeft(stream) < 2 * 32 + 96 + 2 + 2 * 32) return refuse("a soldier's walk");
  movement_state = static_cast<int32_t>(stream.ReadBits(32));
  previous_movement_state = static_cast<int32_t>(stream.ReadBits(32));
  facing_target = ReadPoint(stream);
  walking_path = stream.ReadBool();
  carry_flag = stream.ReadBool();
  scan_factor = stream.ReadFloat();
  sight.fov_cosine = stream.ReadFloat();
  if (StreamBitsLeft(stream) < 1) return refuse("a soldier's stance value");
  has_stance_value = stream.ReadBool();
  // Reset first, so a record without a stance value does not leave an older one behind.
  stance_value = 0.0f;
  if (has_stance_value) {
    if (StreamBitsLeft(stream) < 32) return refuse("a soldier's stance value");
    stance_value = stream.ReadFloat();
    if (!std::isfinite(stance_value)) return refuse("a soldier's stance value");
  }
  if (StreamBitsLeft(stream) < 32) return refuse("a soldier's claim");
  // Taken as it stands, because the writer already turned it into the id used in the stream; the
  // recorded attacker and the aimers are handled the same way.
  claim_id = stream.ReadBits(32);
  if (StreamBitsLeft(stream) < 32) return refuse("a soldier's recorded attacker");
  recorded_attacker_id = stream.ReadBits(32);
  if (StreamBitsLeft(stream) < 32) return refuse("a soldier's body yaw");
  const float yaw = stream.ReadFloat();
  // An infinite or NaN yaw would pass through the sine and cosine into every facing made from it,
  // so it is refused before body_yaw changes.
  if (!std::isfinite(yaw)) return refuse("a soldier's body yaw");
  body_yaw = yaw;
  if (StreamBitsLeft(stream) < 32) return refuse("a soldier's state word");
  state_word = stream.ReadBits(32);
  if (StreamBitsLeft(stream) < 16) return refuse("a soldier's aimers");
  const uint32_t aimers = stream.ReadBits(16);
  // Both the limit and the bits left are tested before the list is cleared, so a refused count
  // leaves the old aimers in place.
  if (aimers > static_cast<uint32_t>(kMaxSavedAimers) || StreamBitsLeft(stream) < 32ull * aimers)
    return refuse("a soldier's aimers");
  aimers_.Clear();
  for (uint32_t i = 0; i < aimers; ++i) aimers_.PushBack(stream.ReadBits(32));
  return true;
}

// Null passes through each step: no unit, an object that is not a game object, or one without an
// AI actor all end as null.
CAISoldier* GetUnitAISoldier(const CSerializable* unit) {
  const auto* object = dynamic_cast<const CGameObject*>(unit);
  CAIActor* actor = object != nullptr ? object->GetAIActor() : nullptr;
  return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
}

CSerializable* GetAISoldierUnit(const CAISoldier* soldier) {
  return soldier != nullptr ? soldier->GetUnit() : nullptr;
}
