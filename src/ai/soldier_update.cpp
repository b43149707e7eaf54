// The AI soldier's per-frame update and its steps: the view cone, the
// navigation look-up, grenades, the hostile soldiers aiming at it, panic
// draws and self-preservation. Every random draw is on the AI's generator
// of the game random, whose state the consoles of a network game compare,
// so the order and number of draws are fixed.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_action_requests.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/core_registry.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "ai/soldier_voice_events.h"
#include "audio/audio_services.h"
#include "audio/voice_over_events.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/time/game_random.h"
#include "rules/cover_evaluation.h"
#include "rules/side_relations.h"
#include "script/npc/group_member_script.h"
#include "ui/ui_manager.h"
#include "world/ammo_pool.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/projectile.h"
#include "world/weapon.h"
#include "world/weapon_record.h"
#include "world/world_services.h"

namespace {

// The aiming weapon narrows the cone to this cosine.
constexpr float kAimingConeCosine = 0.96f;
constexpr float kRejoinDistance = 15.0f;
constexpr float kGrenadeRadius = 10.0f;
constexpr float kFriendGrenadeRadius = 7.0f;
constexpr float kFriendGrenadeFuse = 2.0f;
// Size of the stack array that RefreshWatchers has filled with team handles. It is also passed as
// the limit, so the two must stay equal.
constexpr int kMaxWatcherTeams = 64;

// A missing core gives id 0, so 0 in a payload or a watcher list stands for a soldier without a
// core.
uint32_t CoreId(const CCore* core) { return core != nullptr ? CSerializable::GetId(core) : 0; }

// The log argument silences the debug line only; the event is posted either way.
void PostSoldierVO(const CAISoldier& soldier, uint32_t event, uint32_t sender, bool log = true) {
  soldier.PostVOEvent(event, sender, soldier.team_handle, 0);
  if (log) LOG_DEBUG("ai", "soldier %08X reports %08X", soldier.name_hash, event);
}

float Clamp100(float value) { return std::clamp(value, 0.0f, 100.0f); }

}  // namespace

// The payload's actor field carries the team handle passed in, while the soldier himself is named
// by his core's id in the subject field.
void CAISoldier::PostVOEvent(uint32_t event, uint32_t sender, uint32_t team, uint32_t object_id) const {
  VOEventPayload payload;
  payload.event = event;
  const Vector3 at = GetPosition();
  payload.position[0] = at.x;
  payload.position[1] = at.y;
  payload.position[2] = at.z;
  payload.actor = team;
  payload.subject = CoreId(core);
  payload.object = object_id;
  PostVOMessage(CVOManager::Get().GetListenerId(), sender, payload);
}

// Works on a percentage rounded to the nearest whole number by adding half the size before
// dividing. With a size of 30, 5 rounds give (500 + 15) / 30 = 17, which reports low ammo, and 6
// give 20, which reports nothing. A size of zero or less returns before the division and leaves
// percent_out unwritten. Counts above the size are capped at 100.
uint32_t AIAmmoReportEvent(int64_t count, int32_t size, bool usable_weapon, int32_t* percent_out) {
  if (size <= 0) return kVOOutOfAmmo.hash;
  int64_t percent = (count * 100 + size / 2) / size;
  if (percent_out != nullptr) *percent_out = static_cast<int32_t>(std::clamp<int64_t>(percent, 0, 100));
  if (percent <= 0) return kVOOutOfAmmo.hash;
  percent = std::min<int64_t>(percent, 100);
  // The low warning is withheld when usable_weapon is set, so such a caller hears of an empty pool
  // only.
  return !usable_weapon && percent < 20 ? kVOLowAmmo.hash : 0;
}

void CAISoldier::UpdateVOLineTimers(uint32_t line, float dt) {
  timed_line = line;
  timed_line_seconds += dt;
  CVOManager::Get().UpdateVOLineTimers(core, line);
}

bool CAISoldier::IsSpeaking() const { return voice.IsSpeaking(FLT_MAX); }

void CAISoldier::Update(float dt) {
  // 1.
  if (!IsActive()) return;
  // 2. A downed soldier's team leader keeps the faction's "man down" line
  // timed.
  if (IsIncapacitated()) {
    if (CAITeam* team = GetTeam()) {
      if (CAISoldier* leader = team->GetLeaderSoldier(); leader != nullptr && leader != this) {
        if (leader->GetFactionFlag()) leader->UpdateVOLineTimers(kVOFactionDownLine.hash, dt);
      }
    }
  }
  // 3.
  if (countdown > 0.0f) countdown -= dt;
  // 4. A soldier out of action only counts, speaks and ends what it runs.
  if (IsIncapacitated()) {
    // The return below keeps the rest of the frame from a downed soldier: his pending health
    // timer, stress, navigation data and list of aimers stay as they were. The base update runs
    // only while an action list is still occupied.
    incapacitated_time += dt;
    UpdateVoice(dt);
    if (HasActiveAction()) CAIActor::Update(dt);
    return;
  }
  // 5. The cone's target is the scanner's scan direction.
  SetViewCone(-2.0f, scanner.scan_direction, false);
  // 6.
  CAIActor::Update(dt);
  hand_signals.Update();
  // 7.
  UpdateNavRegion(false);
  // 8.
  reaction_timer += dt;
  // 9. Scanner, formation member record, voice record.
  StepScanner(dt);
  UpdateVoice(dt);
  // 10. A pending change of health ends the frame's update.
  if (pending_health_timer > 0.0f) {
    // The timer is zeroed before SetHealthState is called, so a delay set inside that call would
    // not be overwritten here. The attacker is kept as an id and looked up only now; the cast
    // gives null if the id belongs to something that is not a game object.
    pending_health_timer -= dt;
    if (pending_health_timer <= 0.0f) {
      pending_health_timer = 0.0f;
      CGameObject* attacker = dynamic_cast<CGameObject*>(CSerializable::FindById(pending_attacker_id));
      SetHealthState(pending_health_state, attacker, false, health_cause);
      return;
    }
  }
  // 11.
  const CAITuning& tuning = CAITuning::Get();
  // The decay comes before the panic test, so stress that falls below the threshold in this frame
  // makes no random draw.
  stress = Clamp100(stress - tuning.Float(kAITuningVoStressDecay) * dt);
  // 12.
  if (stress >= panic_threshold) CheckPanic();
  // 13.
  UpdateIdleBehaviour(dt);
  // 14. A soldier that wandered from its fire team rejoins within 15 m.
  CAITeam* team = GetTeam();
  // The distance is measured on the ground plane; height is ignored. The rejoin flag is cleared
  // before the move so that it happens once, and team is read again afterwards because the
  // ammunition and reload steps below must use the team the soldier is now in.
  if (team != nullptr) {
    team_distance_timer += dt;
    CAITeam* fire_team = team->GetFireTeam();
    if ((flag_a & kSoldierRejoin) != 0 && fire_team->members.Find(GetUnit()) == nullptr &&
        (fire_team->team_flags & kTeamSplit) == 0 && team->leader != nullptr) {
      const Vector3 here = GetPosition();
      const Vector3 there = team->leader->GetPosition();
      const float dx = here.x - there.x;
      const float dz = here.z - there.z;
      if (std::sqrt(dx * dx + dz * dz) <= kRejoinDistance) {
        flag_a &= ~kSoldierRejoin;
        LOG_DEBUG("ai", "soldier %08X rejoins %08X", name_hash, fire_team->name_hash);
        CAIManager::Get().AddSoldierToTeam(this, fire_team->name_hash, true, false, false);
        team = GetTeam();
      }
    }
  }
  // 15. The cover report on the soldier's turn.
  const uint32_t sender = CAIManager::Get().GetListenerId();
  // The turn ticket is tested first, so the cover evaluation is made only on the soldier's turn
  // and only if the cheaper conditions hold.
  if (CAIActionManager::Get().IsCurrent(1, turn_tickets[0]) && cover_state != 1 && !IsPlayingActionKind4to7() &&
      GetSoldierCoverLevel(CSideRelations::Get(), this, nullptr, nullptr, false) == 1) {
    PostSoldierVO(*this, kVOInCover.hash, sender);
  }
  // 16. The ammunition report.
  const CWeapon* weapon = GetCurrentWeapon();
  if (team != nullptr && weapon != nullptr && weapon->record != nullptr) {
    // The same flag picks the ammunition kind and is passed to the report, so a weapon with
    // launcher ammunition is counted by that kind and gets no low warning. A team without a pool
    // for the weapon reports nothing, unless the kind or magazine size already means out of
    // ammunition.
    const bool usable = HasUsableWeapon();
    const int32_t kind = GetAmmoKind(weapon->weaponId, usable);
    const int32_t size = weapon->record->magazineSize;
    const CAmmoPool* pool = team->GetWeaponAmmoPool(weapon);
    uint32_t event = 0;
    if (kind == -1 || size <= 0) {
      event = kVOOutOfAmmo.hash;
    } else if (pool != nullptr) {
      event = AIAmmoReportEvent(pool->GetCount(kind), size, usable, &ammo_percent);
    }
    // Reported every frame; the log tells of a change only.
    if (event != 0) PostSoldierVO(*this, event, unique_id, event != last_ammo_event);
    // Stored even when it is 0, so a shortage that ends and comes back is logged again.
    last_ammo_event = event;
  }
  // 17. Settle the weapon.
  if (ShouldSettleWeapon()) SettleWeapon(true);
  // 18.
  if (order_delay_timer > 0.0f) order_delay_timer = std::max(order_delay_timer - dt, 0.0f);
  // 19. Reload when idle.
  CWeapon* held = GetCurrentWeapon();
  // Fire mode 3 reads the second loaded count and the matching ammunition kind; the other modes
  // read the first. While rounds are loaded the timer is held at its full value, so the delay
  // starts when an idle soldier's weapon is empty.
  if (!HasActiveAction() && IsAnimationFrontIdle() && !HasAttachmentKind10() && held != nullptr) {
    const int32_t loaded = held->fireMode == 3 ? held->GetLoaded(1) : held->GetLoaded(0);
    if (loaded > 0) {
      reload_timer = tuning.Float(kAITuningTacticalReloadTime);
    } else {
      const CAmmoPool* pool = team != nullptr ? team->GetAmmoPool() : nullptr;
      const int32_t kind = held->record != nullptr ? GetAmmoKind(held->weaponId, held->fireMode == 3) : -1;
      // Without a team or a pool there is no count to consult, and the reload goes ahead. Only a
      // pool that is known to be empty holds it back.
      if (team == nullptr || pool == nullptr || pool->GetCount(kind) > 0) {
        reload_timer -= dt;
        // A running burst leaves the timer at or below zero, so the reload is tried again on the
        // next idle frame. Once tried, the full delay starts over, whether or not the character
        // accepted it.
        if (reload_timer <= 0.0f && !held->IsBurstRunning()) {
          reload_timer = tuning.Float(kAITuningTacticalReloadTime);
          CSoldier* character = SoldierCharacter();
          if (character != nullptr && character->StartReload()) LOG_DEBUG("ai", "soldier %08X reloads", name_hash);
        }
      }
    }
  }
  // 20.
  UpdateSelfPreservation();
  // 21. Carrying a friend keeps its line timed.
  if (IsCarrying() && (flag_b & 0x2u) != 0) {
    const CAIActor* carried = linked_object->GetAIActor();
    if (carried != nullptr && !carried->IsHostileTo(this)) UpdateVOLineTimers(kVOCarrying.hash, dt);
  }
}

// One occupied list is enough to count as active; the soldier is free only when all kListCount
// lists are available.
bool CAISoldier::HasActiveAction() const {
  for (int list = 0; list < kListCount; ++list)
    if (!IsListAvailable(list)) return true;
  return false;
}

// The test is narrower than the name: it is true only when the current weapon's record has a
// launcher ammunition kind other than -1. A weapon without one gives false even if it is loaded.
bool CAISoldier::HasUsableWeapon() const {
  const CWeapon* weapon = GetCurrentWeapon();
  return weapon != nullptr && weapon->record != nullptr && weapon->record->launcherAmmoKind != -1;
}

// The tests up to the running action and flag 0x40 can only refuse; those after them can only
// approve. A new refusal must therefore go above the first line that returns true, or a soldier
// could settle before it is asked.
bool CAISoldier::ShouldSettleWeapon() const {
  // Civilians do not settle.
  const auto* human = SoldierCharacter();
  if (human == nullptr) return false;
  const CAITeam* team = GetTeam();
  if (team != nullptr && (team->team_flags & 0x2u) != 0) return false;
  if (!IsAnimationFrontIdle() || (flag_a & kSoldierBusy) != 0) return false;
  const int32_t pose = CharacterPose();
  if (IsInShiftPose(false) || pose == 12 || pose == 13) return false;
  if (IsCharacterInCoverSight() || IsCharacterInPassPose() || pose == 31 || IsCharacterInActivityPose()) return false;
  if ((flag_a & kSoldierSettleAllowed) == 0) return false;
  const CWeapon* weapon = GetCurrentWeapon();
  if (weapon == nullptr || weapon->IsBurstRunning()) return false;
  if (human->IsPlayingAction() || (flag_b & 0x40u) != 0) return false;
  if ((flag_a & (1u << 13)) != 0 && human->IsPlayingClip(pose)) return true;
  if (ShouldLowerWeapon(true)) return true;
  // A soldier that does not stand when idle settles from here on whatever
  // else holds (with or without an active action), so the obstruction test
  // and its ray are asked only of one that stands.
  if ((flag_b & kSoldierStandsWhenIdle) == 0) return true;
  return IsWeaponObstructed();
}

// A cosine below -1 asks for the soldier's own field of view, held to at least 0.001: a field
// cosine of 0.5 is used as it is, while -0.3 becomes 0.001. A scoped weapon whose timer runs
// replaces either choice with 0.96, about 16 degrees from the axis.
void CAISoldier::SetViewCone(float cosine, const Vector3& target, bool caller_flag) {
  float cone = cosine;
  if (cone < -1.0f) cone = std::max(sight.fov_cosine, 0.001f);
  const CWeapon* weapon = GetCurrentWeapon();
  if (weapon != nullptr && weapon->record != nullptr && weapon->record->isScoped != 0 && IsWeaponTimerRunning())
    cone = kAimingConeCosine;
  sight.viewer = GetUnit();
  sight.target = target;
  // Rewrites the two lowest bits and keeps the others: the first marks the cone as set, the second
  // carries the caller's flag.
  sight.flags = (sight.flags & ~0x3u) | 0x1u | (caller_flag ? 0x2u : 0u);
  sight.direction = GetFacing();
  sight.cone_cosine = cone;
  sight.eye = GetEyePosition();
}

// The look-up is repeated when forced, when the eye has moved on the ground plane, or while no
// region is known. The projectile and aimer checks at the end run on every call, even when the
// look-up is skipped.
void CAISoldier::UpdateNavRegion(bool force) {
  const Vector3 eye = GetEyePosition();
  const Vector3 flat{eye.x, 0.0f, eye.z};
  // Both points have height 0, so a purely vertical move does not start a new look-up.
  const bool moved = std::fabs(flat.x - last_lookup.x) > 0.0001f || std::fabs(flat.y - last_lookup.y) > 0.0001f ||
                     std::fabs(flat.z - last_lookup.z) > 0.0001f;
  if (force || moved || nav_region == nullptr) {
    last_lookup = flat;
    const Vector3 at = GetPosition();
    // The eye only triggers the look-up; the search itself starts from the body's position plus
    // nav_offset.
    Vector4 query{at.x + nav_offset.x, at.y + nav_offset.y, at.z + nav_offset.z, 1.0f};
    CNavWorld* world = CNavWorld::Get();
    CNavRegion* region = world != nullptr ? CNavWorld::FindRegionAtPoint(world, &query, nullptr, 2.0f) : nullptr;
    // During these actions the point itself may lie in no region, so a second try is made 0.1
    // units ahead along the facing.
    if (region == nullptr && world != nullptr && IsPlayingActionKind4to7()) {
      const Vector3 facing = GetFacing();
      Vector4 ahead{query.x + 0.1f * facing.x, query.y, query.z + 0.1f * facing.z, 1.0f};
      region = CNavWorld::FindRegionAtPoint(world, &ahead, nullptr, 2.0f);
    }
    nav_region = region;
    // The cell is dropped before the search so that it cannot belong to an earlier region. The
    // distances and point class go through local copies, so a failed search leaves their last good
    // values in place.
    nav_cell = nullptr;
    if (region != nullptr) {
      CNavCell* cell = nullptr;
      int point_class_out = point_class;
      float distance = wall_distance;
      float end = end_distance;
      if (CNavWorld::FindNearestPoint(world, region, &query, &end, nullptr, nullptr, &distance, &cell,
                                      &point_class_out, nullptr, nullptr)) {
        nav_cell = cell;
        wall_distance = distance;
        end_distance = end;
        point_class = point_class_out;
      }
    }
  }
  ReactToProjectiles();
  RefreshWatchers(true, false);
}

void CAISoldier::ReactToProjectiles() {
  const Vector3 eye = GetEyePosition();
  const float explosion = CAITuning::Get().Float(kAITuningVoStressExplosion);
  for (CProjectile* projectile : CProjectileManager::Get().live) {
    if (projectile == nullptr || projectile->Has(CProjectile::kFlagDetonated)) continue;
    // 1. A friend's grenade only counts in its last two seconds, and nearer.
    float radius = kGrenadeRadius;
    CAIActor* owner = projectile->holder != nullptr ? projectile->holder->GetAIActor() : nullptr;
    // A grenade from a soldier this one cannot target is ignored altogether while more than 2
    // seconds of life remain. After that it counts within 7 m instead of 10: at 8 m, 64 exceeds 49
    // and it is passed over, while one from an enemy gives 64 against 100 and is acted on.
    if (owner != nullptr && owner->AsSoldier() != nullptr && !CanTarget(owner)) {
      if (projectile->life > kFriendGrenadeFuse) continue;
      radius = kFriendGrenadeRadius;
    }
    // 2.
    if (CAIManager::Get().stress_switch) stress = Clamp100(stress + explosion);
    // 3.
    const float dx = projectile->position.x - eye.x;
    const float dy = projectile->position.y - eye.y;
    const float dz = projectile->position.z - eye.z;
    if (dx * dx + dy * dy + dz * dz > radius * radius) continue;
    const int32_t kind = projectile->kind;
    // Kind 5 is reported as smoke and goes no further, so it neither becomes the urgent grenade
    // nor ends actions. The kinds skipped below are not even reported.
    if (kind == 5) {
      PostSoldierVO(*this, kVOSmokeNear.hash, CAIManager::Get().GetListenerId());
      continue;
    }
    if (kind == 2 || (kind >= 6 && kind <= 9)) continue;
    // A projectile without an owner is treated like an enemy's. A friend's gets no warning line
    // but still goes through the steps below.
    if (owner == nullptr || owner->IsHostileTo(this)) {
      PostSoldierVO(*this, kVOGrenadeNear.hash, CAIManager::Get().GetListenerId());
    }
    const CHuman* human = Character();
    if (!CCinematicManager::Get().kill_cam.IsShowing() && (human == nullptr || !human->IsActionKind11())) {
      // Keeps the id of the projectile with the least life left, for UpdateSelfPreservation later
      // in the frame. An id that no longer finds a projectile is simply replaced.
      const CProjectile* current = urgent_grenade != 0 ? CProjectileManager::Get().FindById(urgent_grenade) : nullptr;
      if (current == nullptr || projectile->life < current->life) urgent_grenade = projectile->id;
    }
    // Ends the soldier's and the team's actions to make room for a reaction. Each is tested for a
    // locked action separately, so a locked team does not keep the soldier's own actions running.
    if ((flag_a & kSoldierBusy) == 0 && !IsMultiplayerGame()) {
      if (!HasLockedAction(false)) FinishActions(false, nullptr, false, 0, 1);
      if (CAITeam* team = GetTeam(); team != nullptr && !team->HasLockedAction(false)) {
        team->FinishActions(false, nullptr, false, 0, 1);
        team->ClearFlag10();
      }
    }
  }
}

// Rebuilds the list of hostile soldiers who have this one in their cone with a clear shot, either
// those who see him or those who fire at him. Flag and list are cleared and filled together, so
// the flag is set exactly when the list has entries. Without recompute the flag from the last
// rebuild is returned.
bool CAISoldier::RefreshWatchers(bool recompute, bool sight_mode) {
  const uint32_t flag = sight_mode ? kSoldierSeen : kSoldierAimedAt;
  CList<uint32_t>& list = sight_mode ? watchers_ : aimers_;
  if (!recompute) return (flag_b & flag) != 0;
  flag_b &= ~flag;
  list.Clear();
  uint32_t handles[kMaxWatcherTeams];
  const int count = CAIManager::Get().GetTeamHandles(handles, kMaxWatcherTeams);
  const Vector3 fire_point = GetFirePoint(false);
  for (int i = 0; i < count; ++i) {
    CAITeam* team = CActorHandle::Resolve(handles[i]);
    if (team == nullptr || team->IsBuddyTeam()) continue;
    CAISoldier* leader = team->GetLeaderSoldier();
    // Hostility is asked once per team, of its leader, so a team without a leader adds no
    // watchers.
    if (leader == nullptr || !leader->IsHostileTo(this)) continue;
    team->ForEachMemberSoldier([&](CAIActor* member_actor) {
      auto* member = static_cast<CAISoldier*>(member_actor);
      if (member == this || member->IsIncapacitated() || (member->sight.flags & 0x1u) == 0) return;
      if (!sight_mode) {
        // An aimer fires: its weapon is in a burst and its record is not
        // holding fire.
        if (!member->IsWeaponTimerRunning() || member->GetLeaderRecord().state == 2) return;
      }
      const Vector3 from = member->GetEyePosition();
      float dx = fire_point.x - from.x;
      float dy = fire_point.y - from.y;
      float dz = fire_point.z - from.z;
      const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
      // Two points in the same place have no direction. Written this way, the test stops a zero
      // length, and a NaN as well, before the divisions.
      if (!(length > 0.0f)) return;
      dx /= length;
      dy /= length;
      dz /= length;
      const Vector3& scan = member->sight.direction;
      const float dot = dx * scan.x + dy * scan.y + dz * scan.z;
      // Sight is judged by the member's full field of view, aim by the cone SetViewCone last
      // stored for him. A member updated later in the frame is therefore judged by his previous
      // cone.
      const float limit = sight_mode ? member->sight.fov_cosine : member->sight.cone_cosine;
      // The dot product comes first, so the shot test is made only for members whose cone holds
      // the point.
      if (dot < limit || !member->IsShotClear(fire_point, &from, false)) return;
      flag_b |= flag;
      list.PushBack(CoreId(member->core));
    });
  }
  return (flag_b & flag) != 0;
}

// The number of draws depends on the state: none while the soldier is busy or not idle, one when
// the chance fails or there is no primary target, otherwise two. The second value is not used, but
// drawing it advances the shared generator, so dropping it would shift every later AI draw.
void CAISoldier::CheckPanic() {
  if (HasActiveAction() || !IsAnimationFrontIdle()) return;
  CRandom& random = CGameRandom::Get().Generator(CGameRandom::kAI);
  const float first = random.NextFloat();
  if (100.0f * first <= CAITuning::Get().Float(kAITuningVoStressPanicActionChance) &&
      threat_list.GetPrimaryTarget() != nullptr) {
    (void)GetPosition();
    (void)random.NextFloat();
  }
}

void CAISoldier::UpdateSelfPreservation() {
  // 1. A member script that holds the soldier (a cinematic, a vehicle's
  // get-in) keeps his own reactions out.
  if (core != nullptr && core->GetGroupMemberScriptChecked() != nullptr) return;
  // 2.
  const bool bullet_near = (flag_a & kSoldierBulletNear) != 0;
  // The mark is read and cleared before the remaining exits, so a near bullet counts for this one
  // pass. Only the member script exit above leaves it set.
  flag_a &= ~kSoldierBulletNear;
  // 3. Seen by an enemy: the team's running actions end.
  if (core != nullptr && CCoreRegistry::IsSeenByEnemy(core)) {
    // The team's yielding actions end; an order it runs stands.
    if (CAITeam* team = GetTeam(); team != nullptr && !team->HasLockedAction(false) && team->leader != nullptr)
      team->FinishYieldingActions();
    CCinematicManager::Get().StopEventsForActor(this);
  }
  // 4. Only a soldier whose script has no command of its own for him.
  if (!IsUnitReady() || (flag_a & kSoldierNoSelfPreservation) != 0 || (flag_a & kSoldierBusy) != 0 ||
      (flag_a & kSoldierSelfPreservationAllowed) == 0)
    return;
  // A soldier linked to an object reacts only if he is on a mounted weapon.
  if (linked_object != nullptr && !IsOnMountedWeapon()) return;
  CAIThreatEntry* entry = threat_list.FindFirstHostile();
  // With no hostile entry an urgent grenade is reason enough, but not in a multiplayer game. Past
  // this line entry may therefore still be null.
  if (entry == nullptr && (urgent_grenade == 0 || IsMultiplayerGame())) return;
  CAITeam* team = GetTeam();
  if (team == nullptr) return;
  const CSideRelations& rules = CSideRelations::Get();
  if ((team->team_flags & kTeamFireReacted) != 0 && GetSoldierCoverLevel(rules, this, nullptr, nullptr, false) != 1)
    return;
  // A soldier whose cover against this threat is rated 3 or more, with a segment found and his
  // cell flagged and at least 10 high, stays where he is.
  if (entry != nullptr) {
    CCoverSegment* segment = nullptr;
    if (EvaluateUnitCover(rules, this, entry->TargetActor(), &segment, false, false) >= 3 && segment != nullptr &&
        nav_cell != nullptr && (nav_cell->CellFlags() & 0x40u) != 0 && nav_cell->HeightValue() >= 10.0f)
      return;
    if ((entry->flags & 0x4u) == 0 && bullet_near) entry->flags |= 0x4u;
  }
  // A running action sets the count back to 5, so the reaction waits for five passes that reach
  // this point without one: four bring it down to 1 and return, the fifth reaches 0 and queues the
  // action. Passes that leave earlier do not change the count.
  if (HasActiveAction()) {
    self_preservation = 5;
    return;
  }
  if (--self_preservation > 0) return;
  self_preservation = 5;
  // The soldier's own reaction ends with its cover cycle, or once no threat
  // is left.
  CAISoldierSelfPreservationActionRequest request(this, 0, 1, 0, 0, nullptr);
  const CAIActionHandle handle = CAISoldierSelfPreservationAction::Queue(request);
  AddAction(handle, kChannelKindCode, nullptr, false);
  LOG_DEBUG("ai", "soldier %08X protects itself", name_hash);
}
