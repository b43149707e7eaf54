// The fire team's per-frame update: its own actions, its members' updates,
// the view records, the shared threat list, contacts with other teams and
// rejoining the faction's fire teams, the step back of the nearest able
// soldier after a teammate falls, and the ammunition split.
#include <vector>

#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/soldier_voice_events.h"
#include "audio/audio_services.h"
#include "audio/voice_over_events.h"
#include "core/debug/log.h"
#include "core/time/clock.h"
#include "core/math/vector3_arith.h"
#include "rules/faction_manager.h"
#include "world/game_object.h"

namespace {

// Queuing a fall restarts this wait, so the reaction comes 2 seconds after the latest call, even
// when older positions are already waiting.
constexpr float kCasualtyDelay = 2.0f;
constexpr float kNextCasualtyDelay = 0.25f;
constexpr float kContactPeriod = 2.0f;
// Squared so that no root has to be taken: 100 stands for a distance of 10 units.
constexpr float kContactDistanceSquared = 100.0f;
constexpr float kRejoinAfter = 60.0f;
constexpr int kMaxMemberCores = 128;

void PostTeamVO(CAITeam& team, uint32_t event) {
  team.last_voice_event = event;
  VOEventPayload payload;
  payload.event = event;
  payload.actor = CActorHandle::FromActor(&team);
  PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
  LOG_DEBUG("ai", "team %08X reports %08X", team.name_hash, event);
}

using vec3::DistanceSquared;

}  // namespace

void CAITeam::Update(float dt) {
  // 1.
  CAIActor::Update(dt);
  if (shared_idle_timer > 0.0f) shared_idle_timer -= dt;
  // 2. The members by id, each looked up when its turn comes: one that
  // left the team during an earlier member's step is skipped.
  std::vector<uint32_t> ids;
  ids.reserve(static_cast<size_t>(members.Count()));
  for (CGameObject* unit : members) ids.push_back(unit != nullptr ? CSerializable::GetId(unit) : 0);
  for (uint32_t id : ids) {
    // The member that is the object of the id, if any still is (compared as
    // objects of the id table, without a run-time cast).
    const CSerializable* object = CSerializable::FindById(id);
    CGameObject* unit = nullptr;
    for (CGameObject* member : members) {
      // The null test matters: when the id finds no object any more, `object` is null and would
      // otherwise match an empty member slot.
      if (member != nullptr && static_cast<const CSerializable*>(member) == object) {
        unit = member;
        break;
      }
    }
    if (unit == nullptr) continue;
    if (CAIActor* soldier = MemberSoldier(unit)) soldier->Update(dt);
  }
  // 3.
  RefreshMemberRecords();
  // 4. The changed mark stays only while it is to be kept.
  shared_threats.flags |= CAITeamThreatList::kChanged;
  shared_threats.ClearChanged();
  // 5.-7.
  UpdateContacts(dt);
  UpdateCasualtyReactions(dt);
  UpdateAmmoSharing();
  // The order is done once the team's own actions are.
  if (GetFireTeam() == this && current_order.kind != AITeamOrder::kNone && !RunsTeamAction()) {
    LOG_DEBUG("ai", "team %08X: its order (kind %d) is done", name_hash, current_order.kind);
    ClearCurrentOrder();
  }
}

// Whichever team is asked, the order goes into the fire team's record, where HasCurrentOrder and
// Update look for it. A new order overwrites the one before it.
void CAITeam::SetCurrentOrder(int32_t kind, const Vector3& point) {
  CAITeam* fire_team = GetFireTeam();
  fire_team->current_order.kind = kind;
  fire_team->current_order.point = point;
  fire_team->current_order.time = CClock::GetGameClock().GetTotalSeconds();
}

void CAITeam::ClearCurrentOrder() { GetFireTeam()->current_order = AITeamOrder(); }

bool CAITeam::HasCurrentOrder() const {
  const CAITeam* fire_team = const_cast<CAITeam*>(this)->GetFireTeam();
  return fire_team->current_order.kind != AITeamOrder::kNone;
}

void CAITeam::RefreshMemberRecords() {
  for (AIViewCone& record : member_records) record.flags &= ~0x1u;
  CAITeam* source = this;
  CAITeam* fire_team = GetFireTeam();
  // A member team of a split fire team that is not on hold takes its records from all the fire
  // team's soldiers; otherwise from its own units.
  if (fire_team != this && (fire_team->team_flags & kTeamSplit) != 0 &&
      (fire_team->team_flags & kTeamHold) == 0)
    source = fire_team;
  CList<CGameObject*> units;
  source->CollectSoldierUnits(units, false);
  int count = 0;
  for (CGameObject* unit : units) {
    // Every collected unit counts towards the limit, also one without a soldier; the walk stops at
    // the 129th.
    if (++count > kMaxMemberCores) break;
    if (const auto* soldier = static_cast<const CAISoldier*>(MemberSoldier(unit))) member_records[0] = soldier->sight;
  }
  units.Clear();
}

// Copies the positions to the back of the team's queue for UpdateCasualtyReactions. The timer
// restarts even if `positions` is empty or the queue is full.
void CAITeam::QueueCasualtyPosition(CAITeam* team, const CList<Vector3>& positions) {
  if (team == nullptr) return;
  team->casualty_timer = kCasualtyDelay;
  for (const Vector3& position : positions) {
    // At the limit the newest positions are dropped and those already waiting stay.
    if (static_cast<uint32_t>(team->casualty_positions.Count()) >= kMaxCasualtyPositions) break;
    team->casualty_positions.PushBack(position);
  }
}

void CAITeam::UpdateCasualtyReactions(float dt) {
  // A timer at zero or below means that no reaction is pending; -1 is set below once it has run
  // out.
  if (!(casualty_timer > 0.0f)) return;
  // 1.
  casualty_timer -= dt;
  if (casualty_timer > 0.0f) return;
  // 2.
  casualty_timer = -1.0f;
  if (casualty_positions.Count() == 0) return;
  // The head is the oldest fall, as new ones are pushed to the back. Each run of this method
  // handles one.
  const Vector3 fallen = casualty_positions.Head()->value;
  // 3.
  CList<CGameObject*> units;
  GetFireTeam()->CollectSoldierUnits(units, false);
  std::vector<CAISoldier*> tried;
  // 4. Nearest first, until one steps back.
  for (;;) {
    // Each round picks the nearest able soldier not yet tried. A failed one goes into `tried`, so
    // the loop ends after at most one round per soldier plus a last one that finds nobody.
    CAISoldier* nearest = nullptr;
    float best = 1e20f;
    for (CGameObject* unit : units) {
      CAISoldier* soldier = GetUnitAISoldier(unit);
      if (soldier == nullptr || soldier->IsIncapacitated()) continue;
      bool done = false;
      for (CAISoldier* seen : tried) done = done || seen == soldier;
      if (done) continue;
      const float d = DistanceSquared(soldier->GetPosition(), fallen);
      // Strictly less, so of two soldiers at the same distance the earlier one in the list is
      // taken.
      if (d < best) {
        best = d;
        nearest = soldier;
      }
    }
    if (nearest == nullptr) break;
    if (nearest->StepAwayFromLowWall(fallen)) {
      ++step_backs;
      LOG_DEBUG("ai", "team %08X: soldier %08X steps back after a fall", name_hash, nearest->name_hash);
      break;
    }
    tried.push_back(nearest);
  }
  units.Clear();
  // 5.
  casualty_positions.RemoveNode(casualty_positions.Head());
  // Three falls queued together are handled about 2.0, 2.25 and 2.5 seconds later.
  if (casualty_positions.Count() > 0) casualty_timer = kNextCasualtyDelay;
}

// Every 2 seconds compares the leader's position with those of other teams' leaders. Without an
// own leader nothing runs, and the timer stands still.
void CAITeam::UpdateContacts(float dt) {
  CAISoldier* own_leader = GetLeaderSoldier();
  if (own_leader == nullptr) return;
  // 1.
  contact_timer -= dt;
  if (contact_timer > 0.0f) return;
  contact_timer = kContactPeriod;
  CAIManager& ai = CAIManager::Get();
  const uint32_t own_handle = CActorHandle::FromActor(this);
  const Vector3 here = own_leader->GetPosition();
  // 2. First contacts.
  CList<uint32_t> handles;
  ai.CollectTeamHandles(handles);
  for (uint32_t handle : handles) {
    CAITeam* other = CActorHandle::Resolve(handle);
    if (other == nullptr || other == this || handle == own_handle) continue;
    CAISoldier* other_leader = other->GetLeaderSoldier();
    if (other_leader == nullptr || own_leader->IsHostileTo(other_leader)) continue;
    // A met team's handle stays in `met_teams`, so its contact is announced once and not again on
    // every pass.
    if (met_teams.Find(handle) != nullptr) continue;
    if (DistanceSquared(here, other_leader->GetPosition()) > kContactDistanceSquared) continue;
    if (own_leader->core != nullptr && own_leader->core == other_leader->core) continue;
    // Tested before the message is posted: a team that could not be remembered would be announced
    // again every 2 seconds.
    if (static_cast<uint32_t>(met_teams.Count()) >= kMaxMetTeams) break;
    PostTeamVO(*this, kVOFirstContact.hash);
    met_teams.PushBack(handle);
    ++contacts_posted;
  }
  handles.Clear();
  // 3. Rejoining the faction's fire teams.
  const CFaction* faction = CFactionManager::Get().GetDefaultFaction();
  for (int k = 0; k < 4; ++k) {
    // The slot this team itself fills is skipped, as it cannot be apart from itself.
    if (IsFactionTeam(k)) continue;
    // Without a faction, or with no team or leader in the slot, the slot counts as apart and its
    // time grows.
    CAITeam* team = faction != nullptr ? ai.FindTeamByName(faction->fire_teams[k]) : nullptr;
    CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
    if (leader != nullptr && DistanceSquared(here, leader->GetPosition()) < kContactDistanceSquared) {
      // The time grows in steps of 2 and must exceed 60: after 30 passes apart (60) coming back is
      // silent, after 31 (62) it is announced with the slot's own line.
      if (apart_time[k] > kRejoinAfter) PostTeamVO(*this, kVORejoined[k].hash);
      apart_time[k] = 0.0f;
    } else {
      apart_time[k] += kContactPeriod;
    }
  }
}
