// The group member's ways in and out of play: spawning at a placement,
// despawning at a spawn node, capturing a node, scoring, and being killed
// off; with the member's saved state.
#include <cmath>

#include "ai/actor_handle.h"
#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "audio/vo_manager.h"
#include "audio/voice_over_events.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_services.h"
#include "hud/team_death_panel.h"
#include "rules/score_keeper.h"
#include "script/logical_expressions.h"
#include "script/manual_trigger.h"
#include "script/npc/group_manager.h"
#include "script/npc/group_member_script.h"
#include "script/npc/npc_routines.h"
#include "script/script_manager.h"
#include "script/timer_trigger.h"
#include "script/unit_state_triggers.h"
#include "script/waypoint_path.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/spawn_encounter.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

// Takes a group member through spawning, despawning and node capture as chains of callbacks: a
// step starts a walk where one is needed, then queues the next step behind a trigger. Despawning
// runs through OnPreDespawn and OnDespawn, capture through OnCaptureNode and OnDoneCapturing. A
// refused despawn and a finished capture both reach OnDoneScoring, which walks the member out of
// the node and queues OnSpawn again. The steps share spawn_node_ and the flags bound_, despawned_
// and spawning_. Old entries must be cancelled before a new step is queued, or the cancel would
// drop that step too.
SCRIPT_MEMBER_CALLBACK(CGroupMemberScript, OnSpawn);
SCRIPT_MEMBER_CALLBACK(CGroupMemberScript, OnPreDespawn);
SCRIPT_MEMBER_CALLBACK(CGroupMemberScript, OnDespawn);
SCRIPT_MEMBER_CALLBACK(CGroupMemberScript, OnCaptureNode);
SCRIPT_MEMBER_CALLBACK(CGroupMemberScript, OnDoneScoring);
SCRIPT_MEMBER_CALLBACK(CGroupMemberScript, OnDoneCapturing);

namespace {

// The horizontal unit vector from `from` toward `to`; the null vector when
// the two stand on one vertical.
Vector3 FlatDirection(const Vector3& from, const Vector3& to) {
  const float dx = to.x - from.x;
  const float dz = to.z - from.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  // Written as a negated comparison so that a NaN length also yields the null vector and never
  // reaches the division. From (0, 0, 0) to (3, 5, 4) the length is 5, the height being ignored,
  // and the result is (0.6, 0, 0.8).
  if (!(length > 0.0f)) return Vector3{0.0f, 0.0f, 0.0f};
  return Vector3{dx / length, 0.0f, dz / length};
}

const CWaypoint* NodePoint(const CSpawnNode* node, int index) {
  // The count test also covers an empty path: for index 0 a count of 0 gives null. The index must
  // not be negative, as it is cast to size_t below.
  if (node == nullptr || node->path == nullptr || node->path->WaypointCount() <= index) return nullptr;
  return &node->path->waypoints[static_cast<size_t>(index)];
}

// A node the member can walk into: its path has at least one point. The
// level's data may give a node an empty path; such a node is refused before
// anything about the member changes.
bool NodeCanBeWalkedInto(const CSpawnNode* node, const char* what, uint32_t member) {
  if (NodePoint(node, 0) != nullptr) return true;
  LOG_WARN(logcat::kScript, "group member %08X: spawn node %08X has no path point; no %s there", member,
           node->name_hash, what);
  return false;
}

// False when the message could not be posted (no dispatcher).
bool PostMemberCue(uint32_t cue, const CCore* unit) {
  VOEventPayload payload;
  InitVOEventPayload(payload);
  payload.event = cue;
  // Filled in after InitVOEventPayload, which prepares the whole payload; a missing unit is sent
  // as subject 0.
  payload.subject = unit != nullptr ? CSerializable::GetId(unit) : 0;
  return PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
}

}  // namespace

bool CGroupMemberScript::IsMemberEnabled() const {
  const CAIActor* actor = GetActor();
  return CScript::IsEnabled() && actor != nullptr && !actor->IsDead();
}

// Leaves announce_spawn_ and spawn_node_ alone, so a pending announcement outlives the reset and
// callers clear the node themselves.
void CGroupMemberScript::ResetSpawnFlags() {
  bound_ = false;
  despawned_ = false;
  spawning_ = false;
}

void CGroupMemberScript::MoveMember(const Vector3& point, const Vector3& facing) {
  NPCMoveToPathPoint(NPCMovePoint{point, facing}, this, -1.0f, -1, 0);
}

// The callback waits on the negated busy test of the unit, widened to its team when include_team
// is set. This is what makes a step follow the end of the walk before it.
void CGroupMemberScript::ScheduleWhenNotBusy(uint32_t callback, bool include_team, float delay) {
  ScheduleCallback(callback, CTrigger(MakeNotExpression(CBusyTrigger::Create(GetUnit(), include_team))), delay);
}

// Also removes the callbacks queued for this member, so callers run it before they schedule their
// next step.
void CGroupMemberScript::CancelEverything() {
  FinishActions();
  FinishTeamActions();
  CScriptManager::Get().CancelEntriesFor(this);
}

// --- Spawning ---

void CGroupMemberScript::SpawnAt(const Vector3& position, const Vector3& direction, bool announce) {
  WalkToPlacement(position, direction, announce, true);
}

void CGroupMemberScript::WalkToPlacement(const Vector3& position, const Vector3& direction, bool announce,
                                         bool finish_team_actions) {
  // A despawn or capture step still queued from before would otherwise run in the middle of the
  // new spawn.
  CScriptManager::Get().CancelEntriesFor(this);
  if (CAIActor* actor = GetActor()) actor->CancelActions(true, nullptr, false, 0, 1);
  if (finish_team_actions) FinishTeamActions();
  announce_spawn_ = announce;
  ResetSpawnFlags();
  // Must follow the reset, which clears this flag; it stays set until OnSpawn.
  spawning_ = true;
  const Vector3 at = GetPosition();
  const float dx = position.x - at.x;
  const float dz = position.z - at.z;
  // Only the horizontal distance counts. An offset of (0.03, 0.04) is 0.05 away and the member
  // just turns; (0.3, 0.4) is 0.5 away and he walks.
  if (std::sqrt(dx * dx + dz * dz) > 0.1f)
    MoveMember(position, direction);
  else
    SetLookDirection(direction);
  const CCore* unit = GetUnit();
  // Counted when the walk begins, not on arrival; without a unit it goes to faction 0.
  CScoreKeeper::Get().AddStat(kStatUnitsSpawned, 1, unit != nullptr ? unit->GetFaction() : 0);
  ScheduleWhenNotBusy(kOnSpawnCallback, false, 0.0f);
}

void CGroupMemberScript::OnSpawned(const CWaypoint* start, const CWaypoint* destination, bool player,
                                   bool announce) {
  player_spawn_ = player;
  // A unit placed where the level put it is in play from the start: it has
  // nowhere to walk, and its hand-over makes nothing that the level's start
  // would not make again.
  if (start != nullptr && destination == start) {
    ResetSpawnFlags();
    const CCore* unit = GetUnit();
    CScoreKeeper::Get().AddStat(kStatUnitsSpawned, 1, unit != nullptr ? unit->GetFaction() : 0);
    // A civilian's own AI waits for its spawn: where the level placed him,
    // that is now.
    if (AsCivilianScript() != nullptr) OnSpawn();
    return;
  }
  // The unit stands at the node's entry; its placement is the stand point
  // the spawn chose for it. A unit just made still sits in the holding team
  // every new soldier enters: only his own actions stop, never those of the
  // others waiting there (a placed guard walking his beat among them).
  const CWaypoint* placement = destination != nullptr ? destination : start;
  if (placement != nullptr) WalkToPlacement(placement->position, placement->direction, announce, false);
}

bool CGroupMemberScript::OnSpawn() {
  // Undoes the move into his own team that DespawnAtNode and StartCapture make, so a member who
  // comes back out of a node rejoins his fire team here.
  JoinTeam(GetFireTeamKey());
  spawning_ = false;
  SetControlMode(kControlOwnAI);
  CCore* unit = GetUnit();
  if (unit != nullptr) AddPlayerUnitToHUD(unit, IsLocalPlayersUnit(unit), 0);
  if (announce_spawn_) {
    if (PostMemberCue(kSpawnAnnounceCue, unit))
      LOG_INFO(logcat::kScript, "group member %08X: announces his arrival (voice-over event %08X)", NameHash(),
               kSpawnAnnounceCue);
    // Cleared even when the message could not be posted, so the arrival is tried once and not
    // repeated if OnSpawn runs again.
    announce_spawn_ = false;
  }
  LOG_INFO(logcat::kScript, "group member %08X: in play", NameHash());
  return false;
}

// --- Despawning at a node ---

void CGroupMemberScript::DespawnAtNode(CSpawnNode* node) {
  if (GetActor() == nullptr || !IsMemberEnabled() || IsDead() || despawned_) return;
  // A node without a path point is treated as no node: spawn_node_ becomes null and the method
  // returns before the team, behaviour or actions are touched.
  if (node != nullptr && !NodeCanBeWalkedInto(node, "despawn", NameHash())) node = nullptr;
  spawn_node_ = node;
  if (node == nullptr) return;
  // Comes before CancelEverything, which finishes team actions: by then the team is his own and
  // not the squad he leaves.
  JoinTeam(OwnTeamKey());
  AttachBehavior(nullptr);
  if (AsCivilianScript() != nullptr) SetBehavior(nullptr);
  CancelEverything();
  OnAISuspended();
  // Bound only once the AI is suspended: a member kind's suspension clears
  // the spawn flags, and the walk to the node must carry the flag.
  bound_ = true;
  const CWaypoint* stand = node->PickPathPoint(0);
  const CWaypoint* entry = NodePoint(node, 0);
  // He faces the path's first point, where OnPreDespawn sends him next. Standing at (10, 0, 4)
  // with the entry at (10, 0, 8) gives (0, 0, 1); if the stand point is the entry itself the
  // direction is null.
  MoveMember(stand->position, FlatDirection(stand->position, entry->position));
  ScheduleWhenNotBusy(kOnPreDespawnCallback, true, 0.0f);
  const Vector3 from = GetPosition();
  LOG_INFO(
      logcat::kScript,
      "group member %08X: leaving through spawn node %08X, walks from (%.2f, %.2f, %.2f) to its stand point "
      "(%.2f, %.2f, %.2f)",
      NameHash(), node->name_hash, from.x, from.y, from.z, stand->position.x, stand->position.y,
      stand->position.z);
}

void CGroupMemberScript::DespawnAtNearestNode() {
  // Tested here as well as in DespawnAtNode because spawn_node_ is overwritten below, and a member
  // already despawning still needs the node he chose.
  if (GetActor() == nullptr || !IsMemberEnabled() || IsDead() || despawned_) return;
  const CCore* unit = GetUnit();
  CSpawnNode* node =
      CSpawnManager::Get().FindNearestSpawnNode(GetPosition(), unit != nullptr ? unit->GetFaction() : 0);
  spawn_node_ = node;
  if (node != nullptr) DespawnAtNode(node);
}

bool CGroupMemberScript::OnPreDespawn() {
  // A member killed or disabled during the walk ends the chain here: the flags are cleared and no
  // further step is queued.
  if (!IsMemberEnabled()) {
    ResetSpawnFlags();
    return false;
  }
  // From here on DespawnAtNode turns away further requests; during the first walk a new request
  // could still replace the node.
  despawned_ = true;
  CHUDController& hud = CHUDController::Get();
  // The player's control is released before the unit steps into the node, so the HUD does not keep
  // a unit that is about to leave play.
  if (CCore* unit = GetUnit(); unit != nullptr && hud.ControlledUnit() == unit) {
    hud.SetControlledUnit(nullptr, 0, true, true, false);
    CTeamDeathPanel::Get().SetState(CTeamDeathPanel::kReinforcements);
  }
  CancelEverything();
  if (const CWaypoint* entry = NodePoint(spawn_node_, 0)) {
    const Vector3 at = GetPosition();
    LOG_INFO(logcat::kScript,
             "group member %08X: at (%.2f, %.2f, %.2f), steps into spawn node %08X at (%.2f, %.2f, %.2f)",
             NameHash(), at.x, at.y, at.z, spawn_node_->name_hash, entry->position.x, entry->position.y,
             entry->position.z);
    MoveMember(entry->position, Vector3{0.0f, 0.0f, 1.0f});
  }
  ScheduleWhenNotBusy(kOnDespawnCallback, true, 0.0f);
  return false;
}

bool CGroupMemberScript::OnDespawn() {
  if (!IsMemberEnabled()) {
    ResetSpawnFlags();
    return false;
  }
  CCore* unit = GetUnit();
  // When the node refuses the unit, spawn_node_ is kept and OnDoneScoring follows on a 5.0 timer,
  // which uses it to bring him back out. Without a node the test is skipped and he is despawned at
  // once.
  if (spawn_node_ != nullptr && !spawn_node_->ReceiveUnit(unit)) {
    CancelEverything();
    ScheduleCallback(kOnDoneScoringCallback, CTimerTrigger::Create(5.0f, false, true, false), 0.0f);
    return false;
  }
  if (spawn_node_ != nullptr) {
    const Vector3 at = GetPosition();
    LOG_INFO(logcat::kScript, "group member %08X: leaves play in spawn node %08X at (%.2f, %.2f, %.2f)",
             NameHash(), spawn_node_->name_hash, at.x, at.y, at.z);
  }
  CSpawnManager::Get().DespawnCore(unit);
  Kill();
  spawn_node_ = nullptr;
  ResetSpawnFlags();
  return false;
}

bool CGroupMemberScript::OnDoneScoring() {
  if (spawn_node_ != nullptr) {
    CancelEverything();
    // With no free path point he stays where he is, and OnSpawn is still queued.
    if (const CWaypoint* stand = spawn_node_->PickFreePathPoint(GetUnit(), -1))
      MoveMember(stand->position, Vector3{0.0f, 0.0f, 1.0f});
    ScheduleWhenNotBusy(kOnSpawnCallback, true, 0.0f);
  }
  spawn_node_ = nullptr;
  ResetSpawnFlags();
  // Set after the reset, which would clear it. The reset also drops despawned_, so the member can
  // be sent to a node again.
  spawning_ = true;
  return false;
}

void CGroupMemberScript::Kill() {
  // Goes first so that no queued spawn, despawn or capture step can run for the dead member.
  CScriptManager::Get().CancelEntriesFor(this);
  if (CAIActor* actor = GetActor()) {
    actor->CancelActions(true, nullptr, false, 0, 1);
    SetDeadFlag(true);
    if (auto* soldier = static_cast<CAISoldier*>(actor->AsSoldier()))
      soldier->SetHealthState(4, nullptr, true, 7);
    actor->CancelActions(true, nullptr, true, 0, 1);
    // The zero-length update runs while kActorActive is still set; the next line clears that bit
    // alone and keeps the other flags.
    actor->Update(0.0f);
    actor->actor_flags &= ~kActorActive;
  }
  // Done even without an actor, so IsMemberEnabled is false afterwards in either case.
  SetEnabled(false);
}

void CGroupMemberScript::MarkDespawned() {
  if (AsCivilianScript() != nullptr) OnAISuspended();
  // Set last, because a member kind's suspension may clear the spawn flags.
  despawned_ = true;
}

// --- Capturing a node ---

void CGroupMemberScript::StartCapture(CSpawnNode* node) {
  if (node == nullptr || !NodeCanBeWalkedInto(node, "capture", NameHash())) return;
  CHUDController& hud = CHUDController::Get();
  CCore* controlled = hud.ControlledUnit();
  CCore* unit = GetUnit();
  bool hand_over = false;
  uint32_t team_handle = 0;
  if (controlled != nullptr && unit != nullptr && controlled->GetAISoldier() != nullptr &&
      unit->GetAISoldier() != nullptr) {
    CAITeam* own = static_cast<CAISoldier*>(unit->GetAISoldier())->GetTeam();
    CAITeam* theirs = static_cast<CAISoldier*>(controlled->GetAISoldier())->GetTeam();
    // True when the member shares the controlled unit's team, which includes being that unit. The
    // teams must be compared before JoinTeam below moves him out.
    if (own != nullptr && own == theirs) {
      hand_over = true;
      // A handle is carried across JoinTeam and resolved afterwards, so a team that is gone by
      // then gives null. If he is the only one counted, the handle stays 0.
      if (own->CountMembers(true) > 1) team_handle = CActorHandle::FromActor(own);
    }
  }
  JoinTeam(OwnTeamKey());
  if (hand_over) {
    CCore* leader = nullptr;
    if (CAITeam* team = CActorHandle::Resolve(team_handle))
      if (CAISoldier* led = team->GetLeaderSoldier(); led != nullptr && led->core != nullptr) leader = led->core;
    // Control passes to the leader of the team he left, or to nobody when no leader with a core is
    // found.
    hud.SetControlledUnit(leader, 0, true, true, false);
  }
  spawn_node_ = node;
  CancelEverything();
  OnAISuspended();
  // Set at the start of the walk, unlike in DespawnAtNode, so a despawn request cannot interrupt
  // the capture. Both flags follow OnAISuspended, which may clear them.
  despawned_ = true;
  bound_ = true;
  const CWaypoint* stand = node->PickPathPoint(0);
  const CWaypoint* entry = NodePoint(node, 0);
  MoveMember(stand->position, FlatDirection(stand->position, entry->position));
  ScheduleWhenNotBusy(kOnCaptureNodeCallback, true, 0.0f);
}

bool CGroupMemberScript::OnCaptureNode() {
  if (!IsMemberEnabled()) {
    ResetSpawnFlags();
    return false;
  }
  despawned_ = true;
  CancelEverything();
  if (const CWaypoint* entry = NodePoint(spawn_node_, 0)) MoveMember(entry->position, Vector3{0.0f, 0.0f, 1.0f});
  ScheduleWhenNotBusy(kOnDoneCapturingCallback, true, 5.0f);
  ResetSpawnFlags();
  // The reset above cleared this flag too; it is set again so that despawn requests stay refused
  // until OnDoneScoring.
  despawned_ = true;
  return false;
}

bool CGroupMemberScript::OnDoneCapturing() {
  const CCore* unit = GetUnit();
  PostMemberCue(kNodeCapturedCue, unit);
  if (spawn_node_ != nullptr) {
    // Without a unit the node is captured for its present owner, so its faction stays the same.
    spawn_node_->Capture(unit != nullptr ? unit->GetFaction() : spawn_node_->owner_faction);
  }
  // spawn_node_ must still be set here, as OnDoneScoring picks the way out from it and then clears
  // it.
  return OnDoneScoring();
}

// --- Saved state ---

void CGroupMemberScript::Serialize(CBitStream& stream, int pass) {
  CNPCScript::Serialize(stream, pass);
  switch (pass) {
    case 2:
      // The flag tells pass 3 whether a name hash follows; the node is saved by name and looked up
      // again on load.
      stream.WriteBool(spawn_node_ != nullptr);
      if (spawn_node_ != nullptr) stream.WriteBits(spawn_node_->name_hash, 32);
      break;
    case 3:
      spawn_node_ = stream.ReadBool() ? CSpawnManager::Get().FindSpawnNode(stream.ReadBits(32)) : nullptr;
      break;
    case 4:
      // Pass 5 must read these fields in exactly this order and width, or everything after the
      // first difference is misread.
      stream.WriteVector3(&destination_.x);
      stream.WriteBits(word_a_, 32);
      stream.WriteBits(word_b_, 32);
      stream.WriteBool(bound_);
      stream.WriteBool(despawned_);
      stream.WriteBool(spawning_);
      stream.WriteBool(officer_);
      stream.WriteBool(announce_spawn_);
      break;
    case 5:
      stream.ReadVector3(&destination_.x);
      word_a_ = stream.ReadBits(32);
      word_b_ = stream.ReadBits(32);
      bound_ = stream.ReadBool();
      despawned_ = stream.ReadBool();
      spawning_ = stream.ReadBool();
      officer_ = stream.ReadBool();
      announce_spawn_ = stream.ReadBool();
      // A member still on his way in is left out, since OnSpawn adds him to the HUD on arrival.
      // The test relies on spawning_ having just been read.
      if (!spawning_)
        if (CCore* unit = GetUnit()) AddPlayerUnitToHUD(unit, IsLocalPlayersUnit(unit), 0);
      break;
    default:
      break;
  }
}
