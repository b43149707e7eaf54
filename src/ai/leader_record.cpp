/*
 * Keeps the combat state of one AI actor: a strength between 0 and 1, a normal, engaged or
 * suppressed state, short timers and at most one postponed fire order. A shot enters through
 * OnShotAt, which computes a loss and passes it to AddStrengthDelta; that holds one pending change
 * until ApplyStrengthDelta folds it into the strength. Update advances timers, engagement level
 * and state, then sends the postponed order and regenerates a soldier. Several tests read the
 * record that the owner's GetLeaderRecord returns, which need not be this one. Serialize splits
 * references and values into separate passes.
 */
#include "ai/leader_record.h"

#include <cmath>
#include <cstring>

#include "ai/actions/soldier_fire_action.h"
#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_messages.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/core_registry.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_flags.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "ai/threat_voice_events.h"
#include "app/cheat_codes.h"
#include "app/profile/campaign_list.h"
#include "audio/audio_services.h"
#include "audio/voice_over_events.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "rules/cover_evaluation.h"
#include "rules/faction_manager.h"
#include "rules/line_of_sight.h"
#include "rules/side_relations.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

// Shared by the alert, suppression and hold timers; a repeated request sets the timer back to this
// value instead of adding to it.
constexpr float kStateSeconds = 0.5f;
// The cheat that softens the fire taken by the player's faction.
constexpr uint32_t kCheatSoftFire = 4;
// A strength loss that takes all of it.
constexpr float kWholeStrength = -1000.0f;
// The stored fire order's values in passes 4 / 5.
constexpr uint32_t kStoredOrderBits =
    3 * 32 + FireOrderRequest::kTargets * (6 * 32 + 32) + 32 + 8;

CAISoldier* SoldierOf(CAIActor* actor) {
  return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
}

const CNavRegion* RegionOf(const CAISoldier* soldier) { return soldier != nullptr ? soldier->nav_region : nullptr; }

// The easy figures apply only while the current campaign is not flagged, whatever the difficulty
// setting says.
bool Easy() {
  return CSideRelations::Get().difficulty == CSideRelations::kEasy && !CCampaignList::Get().IsCurrentCampaignFlagged();
}

const char* StateName(int32_t state) {
  switch (state) {
    case kCommandNormal:
      return "normal";
    case kCommandEngaged:
      return "engaged";
    case kCommandSuppressed:
      return "suppressed";
    default:
      return "?";
  }
}

// Changes the state and nothing else: callers set suppressed_timer themselves, also when the state
// was suppressed already. The early return keeps the log to real changes.
void EnterState(CAILeaderRecord& record, int32_t state) {
  if (record.state == state) return;
  if (record.owner != nullptr && record.owner->AsTeam() != nullptr)
    LOG_DEBUG("ai", "team %08X is %s", record.owner->name_hash, StateName(state));
  record.state = state;
}

// The call-out of one aimer, by its core's id: a vehicle's, or a soldier's
// whose weapon warns the soldier it aims at (a scoped weapon); 0 for none.
uint32_t AimedAtEvent(uint32_t core_id) {
  // Aimers are kept as ids, so each is looked up again; an id that does not resolve to a core with
  // an AI actor gives 0.
  const CCore* core = dynamic_cast<const CCore*>(CSerializable::FindById(core_id));
  CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
  if (actor == nullptr) return 0;
  if (actor->AsVehicle() != nullptr) return kVOAimedAtByVehicle;
  const CWeapon* weapon = actor->AsSoldier() != nullptr ? actor->GetCurrentWeapon() : nullptr;
  if (weapon != nullptr && weapon->record != nullptr && weapon->record->isScoped != 0)
    return kVOAimedAtBySoldier;
  return 0;
}

// An aimed-at call-out with the soldier's core as its first soldier word,
// no team and no point.
void PostAimedAtVO(uint32_t event, const CCore* own) {
  VOEventPayload payload;
  payload.event = event;
  payload.subject = own != nullptr ? CSerializable::GetId(own) : 0;
  PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
}

}  // namespace

// Assigns a freshly constructed record, so only the owner survives; a loss_factor or window_length
// set from outside goes back to the constructor's value too.
void CAILeaderRecord::Reset() {
  CAIActor* kept = owner;
  *this = CAILeaderRecord(kept);
}

// Folds the pending change into the strength and clears it. With strength 0.3 and a pending -1000
// the sum is clamped to 0 and the record becomes exhausted. Nothing here clears that flag;
// AddStrengthDelta and Update do.
void CAILeaderRecord::ApplyStrengthDelta() {
  if (pending_strength == 0.0f) return;
  strength += pending_strength;
  if (strength < 0.0f) strength = 0.0f;
  if (strength > 1.0f) strength = 1.0f;
  pending_strength = 0.0f;
  if (strength <= 0.0f) flags |= kRecordExhausted;
}

void CAILeaderRecord::AddStrengthDelta(float delta, bool forced) {
  // The averaging window counts the change even when the next line refuses it.
  window_change += delta;
  if ((flags & kRecordWearsUnderFire) == 0 && !forced) return;
  // This reads kRecordForcedChange as the previous change left it, so it must run before the flag
  // is rewritten below.
  if (delta > 0.0f && (flags & kRecordForcedChange) == 0) flags &= ~kRecordExhausted;
  if (forced) {
    flags |= kRecordForcedChange;
  } else {
    flags &= ~kRecordForcedChange;
  }
  // Changes are not summed: the one with the greatest magnitude wins, and a tie keeps the first.
  // With -0.2 pending, +0.05 is ignored and -0.3 replaces it.
  if (std::fabs(pending_strength) < std::fabs(delta)) pending_strength = delta;
}

// Works out what one shot costs this record. The loss is a product of factors for range, cover,
// the state of the target and the state of the shooter, which certain cases at the end replace by
// the whole strength.
void CAILeaderRecord::OnShotAt(float weight, CAIActor* shooter, bool forced) {
  CAISoldier* attacker = SoldierOf(shooter);
  CAISoldier* soldier = SoldierOf(owner);
  const CNavRegion* attacker_region = RegionOf(attacker);
  const CNavRegion* region = RegionOf(soldier);
  const bool attacker_indoor = attacker_region != nullptr && attacker_region->IsIndoor();
  const bool indoor = region != nullptr && region->IsIndoor();
  const bool region_exposes = region != nullptr && (region->Flags() & nav_region_flag::kFlag3) != 0;
  const CSideRelations& relations = CSideRelations::Get();
  bool sight = false;
  if (soldier != nullptr && shooter != nullptr) {
    const Vector3 a = soldier->GetPosition(), b = shooter->GetPosition();
    const Vector4 from{a.x, a.y, a.z, 1.0f}, to{b.x, b.y, b.z, 1.0f};
    // A true result matters three times below: it lets the shot count without
    // kRecordWearsUnderFire, takes the whole strength and marks the change as forced.
    sight = CheckLineOfSight(&from, relations, &to);
  }
  const CWeapon* weapon = attacker != nullptr ? attacker->GetCurrentWeapon() : nullptr;
  const bool usable = weapon != nullptr && weapon->IsUsable();
  const bool easy = Easy();
  // Done before the early return, so the shooter becomes a current target even when the shot costs
  // no strength.
  if (owner != nullptr && shooter != nullptr) owner->threat_list.SetCurrentTarget(CCoreRegistry::FindByActor(shooter), 1.0f);
  if ((flags & kRecordWearsUnderFire) == 0 && !sight && !forced) return;

  const CombatTuning& rules = relations.rules;
  float d = 0.0f;
  if (owner != nullptr && shooter != nullptr) {
    const Vector3 a = owner->GetEyePosition(), b = shooter->GetEyePosition();
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    d = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  // Each band excludes its upper limit. Without an owner or a shooter d stays 0, which selects the
  // short band whenever that range is above 0.
  const float range_damage = d < rules.shield_range_short    ? rules.shield_damage_short
                             : d < rules.shield_range_medium ? rules.shield_damage_medium
                                                             : rules.shield_damage_long;
  float cover = 1.0f;
  if (soldier != nullptr && EvaluateUnitCover(relations, soldier, shooter, nullptr, false, false) == kCoverPartial)
    cover = easy ? rules.shield_damage_partialcover_easy : rules.shield_damage_partialcover;
  // The state multiplier comes from the record the owner goes by, while the loss is booked on this
  // one.
  const CAILeaderRecord& in_use = owner != nullptr ? owner->GetLeaderRecord() : *this;
  float mult = rules.shield_damage_mult_normal;
  if (in_use.state == kCommandEngaged && in_use.engaged_level > 0) {
    // Levels 1 to 3 use entries 0 to 2 and anything higher uses entry 3: two aimers give index 1,
    // six give index 3.
    const int level = in_use.engaged_level <= 3 ? in_use.engaged_level - 1 : 3;
    mult = easy ? rules.shield_damage_mult_engaged_easy[level] : rules.shield_damage_mult_engaged[level];
  } else if (in_use.state == kCommandSuppressed) {
    mult = easy ? rules.shield_damage_mult_suppressed_easy : rules.shield_damage_mult_suppressed;
  }
  if (shooter != nullptr) {
    const CAILeaderRecord& theirs = shooter->GetLeaderRecord();
    // A shooter who is suppressed, or about to be, replaces the multiplier chosen above: 0 with a
    // usable weapon or the pinning flag, else the potshot figure.
    if ((theirs.flags & kRecordSuppressionPending) != 0 || theirs.state == kCommandSuppressed) {
      mult = usable || (attacker != nullptr && (attacker->flag_a & kSoldierPinsEnemy) != 0)
                 ? 0.0f
                 : rules.shield_damage_mult_potshot;
    }
  }
  shot_marker = 1.0f;
  // With loss_factor 1, mult 0.5, cover 0.5, range damage 0.2 and weight 1 the change is -0.05;
  // the cheat below would make it -0.0125.
  float delta = -(loss_factor * mult * cover * range_damage * weight);
  if (CCheatCodeManager::Get().IsCheatActive(kCheatSoftFire) && owner != nullptr) {
    const CCore* core = CCoreRegistry::FindByActor(owner);
    const CFaction* faction = core != nullptr ? CFactionManager::Get().FindFaction(core->GetFaction()) : nullptr;
    if (faction != nullptr && faction->squad_interface != 0) delta = delta * 0.25f;
  }
  // Comes last so that no multiplier, not even a 0 or the cheat's quarter, softens it. The large
  // magnitude also displaces an ordinary pending change in AddStrengthDelta.
  if (sight || (attacker_indoor && indoor) || region_exposes) delta = kWholeStrength;
  // The two region cases are not forced by themselves, so they still need kRecordWearsUnderFire to
  // take effect.
  AddStrengthDelta(delta, sight || forced);
}

void CAILeaderRecord::RequestSuppression(bool alert, bool direct) {
  // The alert is set first because IsPinnedDown, called below, requires that flag on this record
  // or on the team's.
  if (alert) {
    flags |= kRecordAlerted;
    alert_timer = kStateSeconds;
  }
  if (state < kCommandNormal || state > kCommandSuppressed) return;
  // A direct request is ignored while a suppression is pending, since OnFire will complete that
  // one; being pinned down suppresses regardless. Repeated requests restart the timer.
  if ((direct && (flags & kRecordSuppressionPending) == 0) || IsPinnedDown()) {
    EnterState(*this, kCommandSuppressed);
    suppressed_timer = kStateSeconds;
  }
}

// Can be true only for a team's own record: with another kind of owner AsTeam gives null, no
// leader is found and the answer is false.
bool CAILeaderRecord::IsPinnedDown() const {
  if (!AILeaderRecordFlag1(*this) || owner == nullptr) return false;
  const CAITeam* team = owner->AsTeam();
  const CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  return leader != nullptr && (leader->flag_a & kSoldierPinsEnemy) != 0;
}

bool CAILeaderRecord::IsSuppressed(bool include_pending) const {
  return state == kCommandSuppressed || (include_pending && (flags & kRecordSuppressionPending) != 0);
}

// Firing turns a pending suppression into a real one. The potshot time is refilled on every call,
// but Update runs it down only in the suppressed state.
void CAILeaderRecord::OnFire() {
  if ((flags & kRecordSuppressionPending) != 0) {
    flags &= ~kRecordSuppressionPending;
    EnterState(*this, kCommandSuppressed);
    suppressed_timer = kStateSeconds;
  }
  potshot_time = CSideRelations::Get().rules.firing_suppression_potshottime;
}

// Despite its name this does not look at kRecordHeld, the flag Hold sets. A pending suppression
// holds everyone but the leader.
bool CAILeaderRecord::IsHeld(bool not_leader) const {
  return state == kCommandSuppressed || ((flags & kRecordSuppressionPending) != 0 && not_leader);
}

void CAILeaderRecord::ShareTeamMinimum() {
  CAITeam* team = owner != nullptr ? owner->AsTeam() : nullptr;
  if (team == nullptr) return;
  // A start value above any clamped strength, so the first member replaces it; with no members it
  // is never written. Strengths 0.9, 0.4 and 0.7 all become 0.4. Pending changes are not shared.
  float lowest = 1e36f;
  team->ForEachMemberSoldier([&](CAIActor* soldier) {
    if (soldier->record.strength < lowest) lowest = soldier->record.strength;
  });
  team->ForEachMemberSoldier([&](CAIActor* soldier) { soldier->record.strength = lowest; });
}

// Object pointers become ids, with 0 for null, so an order that waits holds no pointer to an
// object that may go away meanwhile.
AIStoredFireOrder AIStoredFireOrder::From(const AIFireOrder& order) {
  AIStoredFireOrder stored;
  stored.suppress = order.suppress;
  stored.word = order.word;
  stored.team_handle = order.team_handle;
  stored.unit = order.unit != nullptr ? CSerializable::GetId(order.unit) : 0;
  stored.station_core = order.station_core != nullptr ? CSerializable::GetId(order.station_core) : 0;
  for (int i = 0; i < FireOrderRequest::kTargets; ++i) {
    const FireTargetEntry& from = order.targets[i];
    Target& to = stored.targets[i];
    to.unit = from.unit != nullptr ? CSerializable::GetId(from.unit) : 0;
    to.position = from.position;
    to.direction = from.direction;
    to.word = from.word;
  }
  stored.buddy = order.buddy;
  stored.suppress_marking = order.suppress_marking;
  return stored;
}

// The reverse of From, to be called when the order is used: an id that finds no object of the
// expected type becomes a null pointer, so the receiver can get fewer units than were stored.
AIFireOrder AIStoredFireOrder::Resolve() const {
  AIFireOrder order;
  order.suppress = suppress;
  order.word = word;
  order.team_handle = team_handle;
  order.unit = dynamic_cast<CGameObject*>(CSerializable::FindById(unit));
  order.station_core = dynamic_cast<CCore*>(CSerializable::FindById(station_core));
  for (int i = 0; i < FireOrderRequest::kTargets; ++i) {
    const Target& from = targets[i];
    FireTargetEntry& to = order.targets[i];
    to.unit = dynamic_cast<CGameObject*>(CSerializable::FindById(from.unit));
    to.position = from.position;
    to.direction = from.direction;
    to.word = from.word;
  }
  order.buddy = buddy;
  order.suppress_marking = suppress_marking;
  return order;
}

// There is one slot: a later order replaces the one still waiting. Update sends it once the state
// is normal or engaged.
void CAILeaderRecord::StoreLayout(const AIFireOrder& order) {
  stored_order = AIStoredFireOrder::From(order);
  flags |= kRecordFireOrderStored;
}

// The aim lasts until Update finds the soldier no longer within `value` of the point.
void CAILeaderRecord::SetAim(const Vector3& point, float value) {
  aim.point[0] = point.x;
  aim.point[1] = point.y;
  aim.point[2] = point.z;
  aim.value = value;
  aim.present = 1;
}

void CAILeaderRecord::Hold() {
  flags |= kRecordHeld;
  hold_timer = kStateSeconds;
}

bool CAILeaderRecord::AcceptsFireOrder(const Vector3&, bool forced, bool skip_goal_check, const Vector3&) const {
  // A team with a member at its running move goal refuses unless the caller
  // has already looked at the goal.
  CAITeam* team = owner != nullptr ? owner->AsTeam() : nullptr;
  if (team != nullptr && !skip_goal_check && team->IsAnyMemberNearMoveGoal()) return false;
  // Being forced overrides the state only; the move goal test above still refuses.
  return forced || state == kCommandNormal || state == kCommandEngaged;
}

namespace {

// The next wall cell along the contour from the corner fire's cell, on the
// side it fires round.
const CNavCell* NextWallOfCornerFire(const CAISoldierFireAction& fire) {
  CNavCell* cell = fire.GetRequest().corner_cell;
  if (cell == nullptr) return nullptr;
  // A clear kEdgeSide bit steps forward along the contour, a set one backward.
  const bool forward = (fire.GetRequest().options & CAISoldierFireActionRequest::kEdgeSide) == 0;
  return CNavCell::StepEdge(CNavWorld::Get(), forward, cell->Region(), cell);
}

// A corner fire past its waiting states (0 and 1) with a wall cell.
const CAISoldierFireAction* FiringRoundCorner(const CAIActor* soldier) {
  const CAISoldierFireAction* fire = AIFindCornerFireAction(soldier);
  if (fire == nullptr || fire->state == 0 || fire->state == 1 || fire->GetRequest().corner_cell == nullptr)
    return nullptr;
  return fire;
}

}  // namespace

// Looks only at the leader and his primary target, who must be a soldier; both must be firing
// round a corner. The walls they step to must both carry kMark8 and have the same neighbour.
bool CAILeaderRecord::IsCloseFight(const CAITeam* team) {
  CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  if (leader == nullptr) return false;
  const CAIThreatEntry* primary = leader->threat_list.GetPrimaryTarget();
  const CAIActor* target = primary != nullptr ? primary->TargetActor() : nullptr;
  if (target == nullptr || target->AsSoldier() == nullptr) return false;
  const CAISoldierFireAction* own = FiringRoundCorner(leader);
  const CAISoldierFireAction* theirs = FiringRoundCorner(target);
  if (own == nullptr || theirs == nullptr) return false;
  const CNavCell* a = NextWallOfCornerFire(*own);
  const CNavCell* b = NextWallOfCornerFire(*theirs);
  return a != nullptr && b != nullptr && (a->CellFlags() & nav_cell_flag::kMark8) != 0 &&
         (b->CellFlags() & nav_cell_flag::kMark8) != 0 && a->Neighbour() == b->Neighbour();
}

void CAILeaderRecord::Update(float dt) {
  CAITeam* own_team = owner != nullptr ? owner->AsTeam() : nullptr;
  const bool team_or_squad = owner != nullptr && (own_team != nullptr || owner->AsSquad() != nullptr);
  const CAILeaderRecord& in_use = owner != nullptr ? owner->GetLeaderRecord() : *this;
  // 1. The averaging window.
  window_countdown -= dt;
  if (window_countdown <= 0.0f) {
    window_countdown = window_length;
    // A rate per second: a change of -0.6 over a window of 3 gives -0.2. The countdown restarts at
    // the full length, so an overshoot is not carried over.
    change_rate = window_change / window_length;
    window_change = 0.0f;
  }
  // 2. Voice lines.
  if (owner != nullptr && !team_or_squad) {
    const CCore* core = CCoreRegistry::FindByActor(owner);
    // Voice lines follow the record in use, so a soldier speaks for the state of the record he
    // goes by rather than his own.
    if (in_use.state == kCommandSuppressed) CVOManager::Get().UpdateVOLineTimers(core, kVOSuppressed);
    if ((in_use.flags & kRecordAlerted) != 0) CVOManager::Get().UpdateVOLineTimers(core, kVOAlerted);
  }
  // 3. Timers.
  if (suppressed_timer > 0.0f) suppressed_timer -= dt;
  // The timer is tested before it is reduced, so the flag outlives it by one update: from 0.5 with
  // steps of 0.25 it reaches 0 on the second update and the third clears the flag. The hold timer
  // works the same way.
  if (alert_timer <= 0.0f) {
    flags &= ~kRecordAlerted;
  } else {
    alert_timer -= dt;
  }
  if (hold_timer <= 0.0f) {
    flags &= ~kRecordHeld;
  } else {
    hold_timer -= dt;
  }
  // 4. The engagement level: a soldier's aimers, a team's highest member.
  const int32_t level_before = engaged_level;
  // Starts from 0 each update, so a soldier whose watcher refresh returns false counts as aimed at
  // by nobody.
  engaged_level = 0;
  CAISoldier* soldier = SoldierOf(owner);
  if (soldier != nullptr) {
    // The hostile soldiers aiming at the soldier, as its last update found
    // them: each one counts, and a vehicle or a warning weapon is called out.
    if (soldier->RefreshWatchers(false, false)) {
      const CList<uint32_t>& aimers = soldier->Aimers();
      engaged_level = aimers.Count();
      const CCore* own = CCoreRegistry::FindByActor(soldier);
      // The log names the call-outs when the count changes, not every frame.
      const bool changed = engaged_level != level_before;
      if (changed) LOG_DEBUG("ai", "soldier %08X is aimed at by %d", soldier->name_hash, engaged_level);
      for (uint32_t id : aimers) {
        const uint32_t event = AimedAtEvent(id);
        if (event == 0) continue;
        PostAimedAtVO(event, own);
        if (changed) LOG_DEBUG("ai", "soldier %08X is aimed at: report %08X", soldier->name_hash, event);
      }
    }
  } else if (own_team != nullptr) {
    // Takes the level each member's record holds at this moment; the team itself computes no
    // aimers.
    own_team->ForEachMemberSoldier([&](CAIActor* member) {
      if (member->record.engaged_level > engaged_level) engaged_level = member->record.engaged_level;
    });
  }
  // 5. The close fight: the team's leader and his primary target fire at
  // each other round the two ends of one marked opening.
  const bool close_fight = own_team != nullptr && IsCloseFight(own_team);
  // 6. The state.
  const bool alerted = (flags & kRecordAlerted) != 0 || (in_use.flags & kRecordAlerted) != 0;
  switch (state) {
    case kCommandNormal:
      // From normal the state rises one step per update: even a close fight passes through engaged
      // first and is suppressed on a later update at the earliest.
      if (alerted || close_fight) {
        EnterState(*this, kCommandEngaged);
        break;
      }
      // A suppression still pending is forgotten once the record is normal with neither alert nor
      // close fight.
      flags &= ~kRecordSuppressionPending;
      break;
    case kCommandEngaged:
      if (!alerted && !close_fight) EnterState(*this, kCommandNormal);
      // Also tested right after the line above has returned to normal: with five aimers and the
      // alert just lapsed, the state ends this update suppressed. A pending suppression blocks
      // this and is left to OnFire.
      if ((engaged_level > 4 || close_fight) && (flags & kRecordSuppressionPending) == 0) {
        EnterState(*this, kCommandSuppressed);
        suppressed_timer = kStateSeconds;
      }
      break;
    case kCommandSuppressed: {
      CAISoldier* leader = own_team != nullptr ? own_team->GetLeaderSoldier() : nullptr;
      // A leader on a mounted weapon ends the suppression at once, whatever the timer or the
      // aimers say.
      if (leader != nullptr && leader->IsOnMountedWeapon()) {
        EnterState(*this, kCommandNormal);
        break;
      }
      // The limit matches the entry test above: five aimers suppress, and it takes four or fewer
      // to leave. The timer and the close fight must be over as well.
      if (suppressed_timer <= 0.0f && engaged_level < 5 && !close_fight) EnterState(*this, kCommandNormal);
      if (leader != nullptr) {
        const CAIThreatEntry* primary = leader->threat_list.GetPrimaryTarget();
        const CAIActor* target = primary != nullptr ? primary->TargetActor() : nullptr;
        // An exhausted primary target ends the potshot time immediately.
        if (target != nullptr && (target->GetLeaderRecord().flags & kRecordExhausted) != 0) potshot_time = 0.0f;
      }
      if (potshot_time > 0.0f) potshot_time -= dt;
      break;
    }
    default:
      break;
  }
  // 7. A stored fire order is carried out once orders are accepted again.
  if ((flags & kRecordFireOrderStored) != 0 && (state == kCommandNormal || state == kCommandEngaged)) {
    // Cleared before the message goes out, so an order stored again while it is handled keeps its
    // flag.
    flags &= ~kRecordFireOrderStored;
    AIFireOrder order = stored_order.Resolve();
    SendAIManagerMessage(order);
  }
  // 8. A soldier's cover and regeneration.
  if (soldier == nullptr) return;
  const CSideRelations& relations = CSideRelations::Get();
  const int32_t level = GetSoldierCoverLevel(relations, soldier, nullptr, nullptr, false);
  // Levels 1 to 3 let ordinary shots wear the strength; 0 and 4 regenerate it below. Any other
  // level does neither.
  if (level >= 1 && level <= 3) {
    flags |= kRecordWearsUnderFire;
  } else {
    flags &= ~kRecordWearsUnderFire;
  }
  cover_level = level;
  if (level == 4 || level == 0) {
    const float rate = Easy() ? relations.rules.shield_regeneration_easy : relations.rules.shield_regeneration;
    // The steps below match a forced AddStrengthDelta. At a rate of 0.2 and a dt of 0.05 the gain
    // is 0.01, which a pending loss of 0.1 outweighs, so regeneration does not offset a hit taken
    // in the same step.
    const float delta = rate * dt;
    window_change += delta;
    if (delta > 0.0f && (flags & kRecordForcedChange) == 0) flags &= ~kRecordExhausted;
    flags |= kRecordForcedChange;
    if (std::fabs(pending_strength) < std::fabs(delta)) pending_strength = delta;
  }
  // 9. The aim record.
  if (aim.present != 0) {
    const Vector3 point{aim.point[0], aim.point[1], aim.point[2]};
    // Once the point is out of reach the aim ends and both action values go back to 0.
    if (!AIIsWithinReach(soldier->GetPosition(), point, aim.value)) {
      soldier->action_floats[0] = 0.0f;
      soldier->action_floats[1] = 0.0f;
      aim.present = 0;
    }
  }
}

uint32_t CAILeaderRecord::Checksum() const {
  // Float addition depends on its order down to the last bit, and the bits enter the sum, so keep
  // z, y, x.
  const float aim_sum = aim.point[2] + aim.point[1] + aim.point[0];
  return aim.present ^ flags ^ FloatBits(aim_sum) ^ FloatBits(aim.value) ^
         (owner != nullptr ? owner->name_hash : 0) ^ static_cast<uint32_t>(state) ^
         FloatBits(suppressed_timer) ^ FloatBits(alert_timer) ^ FloatBits(hold_timer) ^ FloatBits(strength);
}

bool CAILeaderRecord::Serialize(CBitStream& stream, int pass) {
  const bool stored = (flags & kRecordFireOrderStored) != 0;
  switch (pass) {
    case 2:
      WriteObjectRef(stream, owner);
      // The stored fire order names its units by reference.
      stream.WriteBool(stored);
      if (stored) {
        // Written as the references of the objects still there.
        const AIFireOrder order = stored_order.Resolve();
        WriteObjectRef(stream, order.unit);
        WriteObjectRef(stream, order.station_core);
        for (const FireTargetEntry& target : order.targets) WriteObjectRef(stream, target.unit);
      }
      break;
    case 3:
      // The record belongs to the actor that embeds it, whatever was saved.
      ReadObjectRef(stream);
      if (StreamBitsLeft(stream) < 1) return false;
      // The record's flags arrive only in pass 5, so pass 2 writes this separate bit to say
      // whether order references follow.
      if (stream.ReadBool()) {
        AIFireOrder order;
        order.unit = ReadObjectRefAs<CGameObject>(stream);
        order.station_core = ReadObjectRefAs<CCore>(stream);
        for (FireTargetEntry& target : order.targets) target.unit = ReadObjectRefAs<CGameObject>(stream);
        // From serves here to turn pointers into ids. Only the ids are copied over, since the
        // order's plain values follow in pass 5.
        const AIStoredFireOrder ids = AIStoredFireOrder::From(order);
        stored_order.unit = ids.unit;
        stored_order.station_core = ids.station_core;
        for (int i = 0; i < FireOrderRequest::kTargets; ++i) stored_order.targets[i].unit = ids.targets[i].unit;
      }
      break;
    case 4:
      // Two bits can hold 0 to 3, which is why pass 5 still checks the upper limit.
      stream.WriteBits(static_cast<uint32_t>(state), 2);
      for (float value : {suppressed_timer, alert_timer, hold_timer, strength, loss_factor}) stream.WriteFloat(value);
      stream.WriteBits(static_cast<uint32_t>(cover_level), 32);
      stream.WriteBits(static_cast<uint32_t>(engaged_level), 32);
      stream.WriteBits(flags, 32);
      for (float value : {window_change, change_rate, window_length, window_countdown}) stream.WriteFloat(value);
      if (stored) {
        stream.WriteBits(stored_order.suppress, 32);
        stream.WriteBits(stored_order.word, 32);
        stream.WriteBits(stored_order.team_handle, 32);
        for (const AIStoredFireOrder::Target& target : stored_order.targets) {
          stream.WriteVector3(&target.position.x);
          stream.WriteVector3(&target.direction.x);
          stream.WriteBits(target.word, 32);
        }
        stream.WriteBits(static_cast<uint32_t>(stored_order.buddy), 32);
        stream.WriteBits(stored_order.suppress_marking, 8);
      }
      break;
    case 5: {
      // The twelve words are five floats, two levels, the flags and four window floats; a field
      // added to pass 4 must be counted here.
      if (StreamBitsLeft(stream) < 2 + 12 * 32) return false;
      const uint32_t read_state = stream.ReadBits(2);
      if (read_state > static_cast<uint32_t>(kCommandSuppressed)) return false;
      state = static_cast<int32_t>(read_state);
      for (float* value : {&suppressed_timer, &alert_timer, &hold_timer, &strength, &loss_factor})
        *value = stream.ReadFloat();
      cover_level = static_cast<int32_t>(stream.ReadBits(32));
      engaged_level = static_cast<int32_t>(stream.ReadBits(32));
      flags = stream.ReadBits(32);
      for (float* value : {&window_change, &change_rate, &window_length, &window_countdown})
        *value = stream.ReadFloat();
      if ((flags & kRecordFireOrderStored) != 0) {
        // Three words, then seven words per target (two vectors and a word), then 32 and 8 bits. A
        // refusal here leaves the fields read above already replaced.
        if (StreamBitsLeft(stream) < kStoredOrderBits) return false;
        stored_order.suppress = stream.ReadBits(32);
        stored_order.word = stream.ReadBits(32);
        stored_order.team_handle = stream.ReadBits(32);
        for (AIStoredFireOrder::Target& target : stored_order.targets) {
          stream.ReadVector3(&target.position.x);
          stream.ReadVector3(&target.direction.x);
          target.word = stream.ReadBits(32);
        }
        stored_order.buddy = static_cast<int32_t>(stream.ReadBits(32));
        stored_order.suppress_marking = static_cast<uint8_t>(stream.ReadBits(8));
      }
      break;
    }
    default:
      break;
  }
  if (pass == 4) {
    // The aim follows the optional order in both directions, so its place in the stream depends on
    // the flags read before it.
    for (float value : aim.point) stream.WriteFloat(value);
    stream.WriteFloat(aim.value);
    stream.WriteBool(aim.present != 0);
  } else if (pass == 5) {
    if (StreamBitsLeft(stream) < 4 * 32 + 1) return false;
    for (float& value : aim.point) value = stream.ReadFloat();
    aim.value = stream.ReadFloat();
    aim.present = stream.ReadBool() ? 1 : 0;
  }
  return true;
}

// An alert alone can make the state engaged; with nobody aiming the level is 0 and this is false.
bool AILeaderRecordIsEngaged(const CAILeaderRecord& record) {
  return record.state == kCommandEngaged && record.engaged_level > 0;
}

// Checks the record's own alert first, then the one on the team actor's embedded record, so
// alerting a team counts for its members.
bool AILeaderRecordFlag1(const CAILeaderRecord& record) {
  if ((record.flags & kRecordAlerted) != 0) return true;
  if (record.owner == nullptr) return false;
  const CAIActor* team = record.owner->GetTeamActor();
  return team != nullptr && (team->record.flags & kRecordAlerted) != 0;
}
