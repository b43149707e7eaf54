/*
 * Turns the player's squad commands into messages for the current network turn. An order typically
 * finds the controlled soldier and the team concerned, stops if that team runs an action no order
 * may cancel, gathers its aim or destination from the cursors and the view camera, and passes all
 * of it to a numbered SendGameMessage function. Log lines, sound cues and marks on the HUD's team
 * record follow where the order has them. IssueMoveOrderToTeams builds on IssueMoveOrder for
 * grouped units. The file's one variable of its own limits grenade aim messages to one a turn.
 */
#include "input/squad_orders.h"

#include <cmath>
#include <cstring>

#include "ai/actions/ray_probe.h"
#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/threat_list.h"
#include "cinematics/camera_geometry.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "hud/hud_controller.h"
#include "hud/hud_sprite.h"
#include "hud/hud_team_records.h"
#include "hud/unit_roster.h"
#include "hud/unit_selection.h"
#include "core/containers/list.h"
#include "input/order_cursors.h"
#include "net/game_messages.h"
#include "net/game_order_messages.h"
#include "net/net_session.h"
#include "net/turn_stamps.h"
#include "render/vorn_camera.h"
#include "rules/combat_tuning.h"
#include "rules/side_relations.h"
#include "script/npc/recruitment.h"
#include "characters/human.h"
#include "world/core.h"
#include "ai/core_registry.h"

namespace {

// How far the view's ray looks for the leader's aim point.
constexpr float kFireOrderRayLength = 100.0f;

// Null when there is no controlled unit, when it has no AI actor or when that actor is not a
// soldier, so callers need a single test.
CAISoldier* SquadControlledSoldier() {
  CCore* unit = CHUDController::Get().ControlledUnit();
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
}

// The view camera's forward direction and position; (1, 0, 0) and the
// origin without a camera.
Vector3 ViewForward() {
  const Matrix44* view = CursorSteeringMatrix();
  // Row 0 of the camera matrix is the forward axis and row 3, read by ViewPosition, its place in
  // the world.
  return view != nullptr ? MatrixRow(*view, 0) : Vector3{1.0f, 0.0f, 0.0f};
}
Vector3 ViewPosition() {
  const Matrix44* view = CursorSteeringMatrix();
  return view != nullptr ? MatrixRow(*view, 3) : Vector3{0.0f, 0.0f, 0.0f};
}

// A refusal of the order: the deny cue, nothing else changes.
bool Deny(const char* order, const char* why) {
  LOG_INFO(logcat::kInput, "order %s refused: %s", order, why);
  PlayOrderCue(kCueDeny);
  return false;
}

// A record that did not fit the turn's block: the order did not go out.
// The fire team's member who takes the team target order.
constexpr int32_t kTeamTargetRole = 2;

// Always answers false, so that an order can return it directly and skip the marks and the confirm
// cue that follow a successful send.
bool Dropped(const char* order) {
  LOG_WARN(logcat::kInput, "order %s: the turn's block is full, the order is dropped", order);
  PlayOrderCue(kCueDeny);
  return false;
}

// `kind` is the number in the name of the SendGameMessage function that was called.
void Appended(const char* order, int kind) {
  LOG_INFO(logcat::kInput, "order %s: kind %d appended at turn %u", order, kind, CNetSession::CurrentTurn());
}

// Flag 1 set (an order runs), flag 2 set or cleared (the team waits for it).
void MarkOrder(CAITeam* team, bool idle) {
  // A team without a HUD record is passed over; the order itself does not depend on the mark.
  CHUDTeamRecord* record = HUDTeamRecordOf(team);
  if (record == nullptr) return;
  record->order_flags |= kTeamRecordBusy;
  if (idle) {
    record->order_flags |= kTeamRecordNewOrder;
    // Back to zero with every new order, so a repeated order does not take over the time of the
    // one before.
    record->new_order_timer = 0.0f;
  } else {
    record->order_flags &= ~kTeamRecordNewOrder;
  }
}

// The controlled soldier's team and its fire team, when both exist.
bool OrderReady(CAISoldier** soldier, CAITeam** team, CAITeam** fire_team) {
  *soldier = SquadControlledSoldier();
  *team = *soldier != nullptr ? (*soldier)->GetTeam() : nullptr;
  *fire_team = *team != nullptr ? (*team)->GetFireTeam() : nullptr;
  // True implies that all three pointers are set, since each is looked up only through the one
  // before. On false the later ones are null, and callers must not go on.
  return *fire_team != nullptr;
}

// The buddy index of take cover and cancel: the controlled soldier's buddy
// team when it is in one and the selected team's buddy teams act apart.
int32_t SeparateBuddyIndex(CAISoldier* soldier, CAITeam* team, const CAITeam* selected) {
  // -1 stands for the whole team. `selected` is read without a test, so it must not be null;
  // SelectedTeamOrder checks it before the call.
  if (team != nullptr && team->IsBuddyTeam() && (selected->team_flags & kTeamHold) != 0)
    return soldier->GetBuddyTeamIndex();
  return -1;
}

// Walks the whole core registry, whose entries may be null or have no AI actor, and answers the
// first match or null.
CAIActor* ActorByUniqueId(uint32_t id) {
  for (int32_t i = 0; i < CCoreRegistry::Count(); ++i) {
    const CCore* core = CCoreRegistry::At(i);
    CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
    if (actor != nullptr && actor->unique_id == id) return actor;
  }
  return nullptr;
}

}  // namespace

Vector3 OrderViewPosition() { return ViewPosition(); }

void PlayOrderCue(const char* cue) {
  LOG_INFO(logcat::kInput, "cue %s", cue);
  PlayHUDSoundCue(CrcString(0, cue));
}

// A null team counts as not blocked, so a false answer does not prove that there is a team;
// callers test the pointer separately.
bool IsTeamOrderBlocked(const CAITeam* team) { return team != nullptr && team->HasNoCancelAction(true); }

// Orders a fire team (`buddy` -1) or one of its two buddy teams (0 or 1) to the command cursor's
// committed point. A bad handle, an empty buddy team or a blocked team ends it silently, while a
// cursor off the navigation data or a missing soldier plays the deny cue.
bool IssueMoveOrder(int32_t buddy, uint32_t team_handle, uint32_t mode) {
  CAITeam* team = CActorHandle::Resolve(team_handle);
  if (team == nullptr) return false;
  CAITeam* fire_team = team->GetFireTeam();
  CAITeam* ordered = fire_team;
  // Only 0 and 1 index buddy_teams, and the chosen one needs at least one member; a value such as
  // 2 is turned away before the array is touched.
  if (buddy != -1) {
    if (buddy < 0 || buddy > 1 || fire_team->GetBuddyTeamSize(buddy) < 1) return false;
    ordered = fire_team->buddy_teams[buddy];
  }
  if (ordered == nullptr || IsTeamOrderBlocked(ordered)) return false;
  CCommandCursor& cursor = CCommandCursor::Get();
  CAISoldier* soldier = SquadControlledSoldier();
  if (cursor.on_navigation == 0) return Deny("move", "the cursor is off the navigation data");
  if (soldier == nullptr) return Deny("move", "no controlled soldier");
  // A unit to talk to takes precedence over moving: message 11 goes out in place of the move, with
  // no mark on the team record and no confirm cue.
  if (cursor.talk_unit_id != 0) {
    if (!SendGameMessage11(ActorByUniqueId(cursor.talk_unit_id))) return Dropped("talk");
    Appended("talk", 11);
    return true;
  }
  // Reached only after the refusals and the talk case, so those leave the pending path uncopied.
  cursor.CopyPendingPath(team_handle, buddy);
  Vector3 forward = ViewForward();
  // The direction is flattened but not brought back to length 1: (0.8, -0.6, 0) goes out as (0.8,
  // 0, 0).
  forward.y = 0.0f;
  // A special move goes to the best special-action target under the cursor
  // for the reference soldier: the controlled soldier, or the ordered team's
  // leader when the fire team is not the selected one.
  int32_t special_index = -1;
  // `special` and special_index tell the message two different things: an evacuation or drop hover
  // sets the flag and has no index, a target object has an index and no flag.
  bool special = false;
  if (mode == kMoveSpecial) {
    const CAIActor* reference = soldier;
    CAITeam* selected = GetSelectedTeam();
    if (selected == nullptr || selected->GetFireTeam() != fire_team) reference = ordered->GetLeaderSoldier();
    special_index = cursor.FindBestTarget(cursor.committed_position, reference);
    const CCursorTargetOwner* entry = cursor.FindTargetObject(special_index);
    // Only without a target of kind 14 or above is the hover looked at. Kind 14 keeps its index
    // whatever the hover is; kind 13 keeps it too unless the hover lies in the drop range, where
    // the index becomes -1 and `special` true. The range test relies on the order of the kHover
    // values.
    if (entry == nullptr || entry->TargetKind() < 14) {
      if (cursor.hover_kind >= CCommandCursor::kHoverEvacuationDrop &&
          cursor.hover_kind <= CCommandCursor::kHoverDropBoth) {
        special_index = -1;
        special = true;
      }
    }
    LOG_INFO(logcat::kInput, "order move: special index %d", special_index);
  }
  // The team is named by the fire team's hash even when a buddy team is ordered; `buddy` tells
  // which part is meant. An index of -1 travels as the unsigned value 4294967295.
  if (!SendGameMessage1(forward, cursor.facing_direction, soldier, fire_team->GetNameHash(), mode, buddy,
                        cursor.committed_position, cursor.facing_chosen != 0, special, nullptr,
                        static_cast<uint32_t>(special_index)))
    return Dropped("move");
  Appended("move", 1);
  // The mark also goes to the whole fire team, not to `ordered`.
  MarkOrder(fire_team, true);
  PlayOrderCue(kCueConfirm);
  return true;
}

namespace {

// The team that fires: the selected fire team, or its buddy team of the
// given index.
CAITeam* FiringTeam(CAITeam* fire_team, int32_t buddy) {
  // An index outside 0 and 1, such as the -1 for the whole team, and a missing buddy team both
  // fall back to the fire team, so the answer is null only if `fire_team` is.
  if (buddy < 0 || buddy > 1) return fire_team;
  CAITeam* buddy_team = fire_team->buddy_teams[buddy];
  return buddy_team != nullptr ? buddy_team : fire_team;
}

// When the team that fires is not the controlled soldier's own and takes
// its orders apart from it (another squad, or split and holding), its
// leader fires instead: the aim goes to the leader's unit, seen from where
// the leader stands as the view stands from the controlled soldier, at the
// controlled soldier's first threat inside the sector or where the view's
// ray ends.
void LeaderFiresInstead(CAISoldier* soldier, CAITeam* fire_team, int32_t buddy, float cosine, FireTargetEntry& aim) {
  // Expects `aim` already filled with the view's position and the fire cone's direction. The early
  // returns up to the order value test leave it untouched, and the controlled soldier then fires.
  CAITeam* own = soldier->GetTeam();
  if (own == nullptr) return;
  CAITeam* firing = FiringTeam(fire_team, buddy);
  CAISoldier* leader = firing->GetLeaderSoldier();
  if (leader == nullptr || firing == own) return;
  const bool split_and_holding =
      (fire_team->team_flags & kTeamSplit) != 0 && (fire_team->team_flags & kTeamHold) != 0;
  // With equal order values the two teams act together, so the controlled soldier's aim serves for
  // both unless the fire team is split and holding.
  if (firing->GetOrderValue() == own->GetOrderValue() && !split_and_holding) return;
  CGameObject* unit = leader->GetUnit();
  aim.unit = unit;
  if (unit == nullptr || unit->GetAIActor() == nullptr) return;
  const Vector3 view = aim.position;
  const Vector3 direction = aim.direction;
  const Vector3 from = soldier->GetPosition();
  Vector3 target;
  // The search starts from the soldier's own position, along the view's direction and within the
  // sector given by `cosine`.
  if (const CAIThreatEntry* entry = soldier->threat_list.FindBestTarget(cosine, &direction, &from, true, false)) {
    target = entry->position;
  } else {
    CastRayAlongDirection(view, direction, kFireOrderRayLength, target, nullptr, true, false);
  }
  // The view's offset from the soldier is carried over to the leader. With the soldier at (2, 0,
  // 0), the view at (2, 1.5, -3) and the leader at (10, 0, 0), the offset is (0, 1.5, -3) and the
  // aim starts at (10, 1.5, -3). A target at (10, 1.5, 37) is then 40 away, in direction (0, 0,
  // 1).
  aim.position = vec3::Add(leader->GetPosition(), vec3::Sub(view, from));
  const Vector3 to_target = vec3::Sub(target, aim.position);
  const float length = vec3::Length(to_target);
  // A target exactly at the aim's start has no direction; the old one stays and the division by
  // zero is avoided.
  if (length > 0.0f) aim.direction = Vector3{to_target.x / length, to_target.y / length, to_target.z / length};
  LOG_INFO(logcat::kInput, "order fire: the leader of team %08X fires instead", firing->GetNameHash());
}

}  // namespace

// Fills a request whose entry 0 is the real aim and whose other entries are neutral, then sends it
// as message 2. The order goes to the selected team's fire team, though the controlled soldier
// must have a fire team too. Success is only logged: no confirm cue and no mark.
bool IssueFireOrder(int32_t buddy, bool suppress) {
  CAISoldier* soldier = nullptr;
  CAITeam* team = nullptr;
  CAITeam* fire_team = nullptr;
  if (!OrderReady(&soldier, &team, &fire_team)) return false;
  CAITeam* selected = GetSelectedTeam();
  if (selected == nullptr || IsTeamOrderBlocked(selected->GetFireTeam())) return false;
  CAITeam* selected_fire = selected->GetFireTeam();
  FireOrderRequest request;
  request.suppress = suppress ? 1 : 0;
  request.word = 1;
  request.team_handle = CActorHandle::FromActor(selected_fire);
  // The request carries a handle and not a pointer, so a team that does not resolve back from its
  // handle stops here, before its flags are read below.
  if (CActorHandle::Resolve(request.team_handle) == nullptr) return false;
  request.buddy = buddy;
  // 1 only when the team is both split and holding, the same pair that LeaderFiresInstead tests.
  request.suppress_marking =
      (selected_fire->team_flags & kTeamSplit) != 0 && (selected_fire->team_flags & kTeamHold) != 0 ? 1 : 0;
  for (int i = 1; i < FireOrderRequest::kTargets; ++i)
    request.targets[i] = FireTargetEntry{nullptr, Vector3{0.0f, 0.0f, 0.0f}, Vector3{1.0f, 0.0f, 0.0f}, 0};
  FireCone cone;
  CTargetCursor::Get().GetFireCone(&cone);
  FireTargetEntry& aim = request.targets[0];
  aim.unit = soldier->core != nullptr ? soldier->core->GetHuman() : nullptr;
  aim.position = ViewPosition();
  aim.direction = cone.direction;
  const float cosine = CSideRelations::Get().rules.firing_sectordot;
  // The float's bits are copied, not its value converted: 1.0 is kept as 0x3F800000, where an
  // assignment to an integer word would give 1 and turn 0.5 into 0.
  std::memcpy(&aim.word, &cosine, sizeof cosine);
  for (int i = 1; i < FireOrderRequest::kTargets; ++i) {
    const float one = 1.0f;
    // A cosine of 1 is a sector of zero width, for entries that name no unit.
    std::memcpy(&request.targets[i].word, &one, sizeof one);
  }
  // Has to follow the filling of entry 0, which it reads as the view and may overwrite, and to
  // precede the send.
  LeaderFiresInstead(soldier, selected_fire, buddy, cosine, aim);
  if (!SendGameMessage2(request)) return Dropped("fire");
  Appended("fire", 2);
  return true;
}

namespace {
// Take cover and cancel: an order-ready controlled soldier, the selected
// team not blocked, and the buddy index they name.
bool SelectedTeamOrder(CAITeam** selected, int32_t* buddy) {
  CAISoldier* soldier = nullptr;
  CAITeam* team = nullptr;
  CAITeam* fire_team = nullptr;
  // The outputs are meant for use only after a true answer; on this return neither has been
  // written.
  if (!OrderReady(&soldier, &team, &fire_team)) return false;
  *selected = GetSelectedTeam();
  if (*selected == nullptr || IsTeamOrderBlocked(*selected)) return false;
  *buddy = SeparateBuddyIndex(soldier, team, *selected);
  return true;
}
}  // namespace

bool IssueTakeCoverOrder() {
  CAITeam* selected = nullptr;
  int32_t buddy = -1;
  if (!SelectedTeamOrder(&selected, &buddy)) return false;
  if (!SendGameMessage5(selected->GetNameHash(), buddy)) return Dropped("take cover");
  Appended("take cover", 5);
  PlayOrderCue(kCueConfirm);
  // Marked busy but not waiting, unlike a move order, so an earlier new-order flag is cleared.
  MarkOrder(selected, false);
  return true;
}

bool IssueCancelOrder() {
  CAITeam* selected = nullptr;
  int32_t buddy = -1;
  if (!SelectedTeamOrder(&selected, &buddy)) return false;
  if (!SendGameMessage6(selected->GetNameHash(), buddy, nullptr)) return Dropped("cancel");
  Appended("cancel", 6);
  MarkOrder(selected, false);
  PlayOrderCue(kCueConfirm);
  // Set only after the send succeeded, so a refused or dropped cancel leaves the display timer
  // alone.
  CHUDController::Get().cancel_display_timer = 2.0f;
  return true;
}

// Acts on the controlled soldier's own team, not on the selected one, and sends the view's
// direction with its vertical part, which the move order removes. Refusals here are logged without
// a cue, and success has no confirm cue either.
bool IssueFaceDirectionOrder() {
  CAISoldier* soldier = SquadControlledSoldier();
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  if (team == nullptr) {
    LOG_INFO(logcat::kInput, "order face: no controlled soldier in a team");
    return false;
  }
  if (IsTeamOrderBlocked(team)) {
    LOG_INFO(logcat::kInput, "order face: team %08X runs an action no order cancels", team->GetNameHash());
    return false;
  }
  if (!SendGameMessage9(team->GetNameHash(), ViewForward())) return Dropped("face");
  Appended("face", 9);
  MarkOrder(team, false);
  return true;
}

bool IssueTeamTargetOrder() {
  CAISoldier* soldier = nullptr;
  CAITeam* team = nullptr;
  CAITeam* fire_team = nullptr;
  if (!OrderReady(&soldier, &team, &fire_team) || IsTeamOrderBlocked(fire_team)) return false;
  CCore* member = GetControlledTeamMemberByRole(kTeamTargetRole);
  // A missing member gives a null actor, and dynamic_cast turns both null and an actor of another
  // type into null, so one test covers all cases.
  auto* shooter = dynamic_cast<CAISoldier*>(member != nullptr ? member->GetAIActor() : nullptr);
  if (shooter == nullptr) {
    LOG_INFO(logcat::kInput, "order team target: no soldier of role %d in the fire team", kTeamTargetRole);
    PlayOrderCue(kCueDeny);
    return false;
  }
  FireCone cone;
  CTargetCursor::Get().GetFireCone(&cone);
  if (!SendGameMessage19(shooter, cone)) return Dropped("team target");
  Appended("team target", 19);
  PlayOrderCue(kCueConfirm);
  return true;
}

// Splits the selected team into its buddy teams or joins them again. The block is tested on the
// controlled soldier's fire team, while the message names the selected team.
bool IssueRegroupOrder(bool split) {
  CAISoldier* soldier = nullptr;
  CAITeam* team = nullptr;
  CAITeam* fire_team = nullptr;
  if (!OrderReady(&soldier, &team, &fire_team) || IsTeamOrderBlocked(fire_team)) return false;
  CAITeam* selected = GetSelectedTeam();
  if (selected == nullptr) return false;
  const bool is_split = (selected->team_flags & kTeamSplit) != 0;
  // A team already in the wanted state needs no message: asking for a split with kTeamSplit set
  // ends here, asking for a regroup goes on. The flag is only read in this function.
  if (split == is_split) return false;
  if (!SendGameMessage24(selected->GetNameHash(), split)) return Dropped(split ? "split" : "regroup");
  Appended(split ? "split" : "regroup", 24);
  return true;
}

bool IssueGrenadeThrowOrder(int32_t grenade_type) {
  CAISoldier* soldier = nullptr;
  CAITeam* team = nullptr;
  CAITeam* fire_team = nullptr;
  CAITeam* selected = GetSelectedTeam();
  // OrderReady has to come first in the chain, as it fills the pointers that the later conditions
  // follow.
  if (!OrderReady(&soldier, &team, &fire_team) || IsTeamOrderBlocked(fire_team) || selected == nullptr ||
      soldier->core == nullptr || soldier->core->GetHuman() == nullptr) {
    LOG_INFO(logcat::kInput, "order grenade: no soldier able to throw");
    PlayOrderCue(kCueDeny);
    return false;
  }
  const CGrenadeCursor& cursor = CGrenadeCursor::Get();
  const Vector3 target{cursor.target[0], cursor.target[1], cursor.target[2]};
  // The throw is described by the grenade cursor's release point and launch velocity, with the
  // resting point as the target. The thrower goes as a slot number next to the selected team's
  // hash, not as a pointer.
  SendGameMessage8(selected->GetNameHash(), static_cast<uint32_t>(soldier->GetTeamSlot()), cursor.release_point,
                   cursor.launch_velocity, target, cursor.standard_release != 0, cursor.release_side, grenade_type);
  LOG_INFO(logcat::kInput,
           "order grenade: type %d from (%.2f, %.2f, %.2f) at (%.2f, %.2f, %.2f), side %d; the preview rests at "
           "(%.2f, %.2f, %.2f) after %d points",
           grenade_type, static_cast<double>(cursor.release_point.x), static_cast<double>(cursor.release_point.y),
           static_cast<double>(cursor.release_point.z), static_cast<double>(cursor.launch_velocity.x),
           static_cast<double>(cursor.launch_velocity.y), static_cast<double>(cursor.launch_velocity.z),
           cursor.release_side, static_cast<double>(target.x), static_cast<double>(target.y),
           static_cast<double>(target.z), cursor.path_count);
  Appended("grenade", 8);
  PlayOrderCue(kCueConfirm);
  return true;
}

bool IssuePosseMoveOrder(const CCore* unit, const Vector3& destination, bool flag) {
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  // The order of the tests matters: the actor must exist before it is asked for a soldier or a
  // unit. All three failures share one log text.
  if (actor == nullptr || actor->AsSoldier() == nullptr || !CRecruitment::IsUnitRecruited(actor->GetUnit())) {
    LOG_INFO(logcat::kInput, "order posse move: the unit is not recruited");
    return false;
  }
  SendGameMessage37(actor->GetUnit(), flag, &destination);
  Appended("posse move", 37);
  return true;
}

namespace {
// The turn of the last aim sent, one value shared by all units; kNoTurn when there is none.
uint32_t g_last_aim_turn = kNoTurn;
}  // namespace

bool SendGrenadeAimDirection(const CCore* unit, const Vector3& direction) {
  if (unit == nullptr || unit->GetAIActor() == nullptr || unit->GetAIActor()->GetUnit() == nullptr) return false;
  const uint32_t ms = CClock::GetGameClock().GetTotal();
  // Lets one aim through per turn, and only at a turn boundary. After an aim in turn 40, further
  // calls in turn 40 answer false, and the boundary of turn 41 opens it again.
  if (!IsTurnBoundaryTime(ms) || TurnOfTime(ms) == g_last_aim_turn) return false;
  g_last_aim_turn = TurnOfTime(ms);
  SendGameMessage38(unit->GetAIActor()->GetUnit(), direction);
  Appended("grenade aim", 38);
  return true;
}

// For use when turn numbers may start over: a stored 40 would otherwise hold back the aim of a new
// turn 40.
void ForgetGrenadeAimTurn() { g_last_aim_turn = kNoTurn; }

// Takes the spread as the tangent of the cone's half angle and gives that angle's cosine, with no
// trigonometric call: 0 gives 1, 0.75 gives 1 / sqrt(1.5625) = 0.8. The root is never below 1, so
// the division cannot fail.
float PrecisionShotCosine(float spread) { return 1.0f / std::sqrt(1.0f + spread * spread); }

bool SendPrecisionShotOrder(int32_t shot_kind, const Vector3& aim) {
  CAISoldier* soldier = SquadControlledSoldier();
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  // Both cases end without a log line or a cue.
  if (team == nullptr || IsTeamOrderBlocked(team)) return false;
  // No zoom level carries a spread of its own yet; the precision state keeps
  // no shot value beyond its reset 0.
  if (!SendGameMessage30(ViewPosition(), aim, soldier, static_cast<uint32_t>(shot_kind),
                         PrecisionShotCosine(kDefaultPrecisionSpread), 0.0f)) {
    // The aim goes out again with the next change; no cue for a lost one.
    LOG_WARN(logcat::kInput, "order precision shot: the turn's block is full, the order is dropped");
    return false;
  }
  Appended("precision shot", 30);
  return true;
}

// Sends one team order when the leader's unit is not in the roster's group. Otherwise it walks the
// group: the controlled unit gives the normal team order, and each other soldier fit for action
// gets a move message of its own.
bool IssueMoveOrderToTeams(uint32_t team_handle, uint32_t mode) {
  CAITeam* team = CActorHandle::Resolve(team_handle);
  CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  CCore* leader_unit = leader != nullptr ? FindCoreOfActor(leader) : nullptr;
  // A null leader_unit also covers a handle that does not resolve and a team without a leader.
  if (leader_unit == nullptr || IsTeamOrderBlocked(team)) return false;
  CUnitRoster& roster = CUnitRoster::Get();
  if (!roster.IsInGroup(leader_unit)) return IssueMoveOrder(-1, team_handle, mode);
  CList<CCore*> grouped;
  roster.CollectGroupedUnits(grouped);
  const CCore* controlled = CHUDController::Get().ControlledUnit();
  const CCommandCursor& cursor = CCommandCursor::Get();
  Vector3 forward = ViewForward();
  forward.y = 0.0f;
  // True once any order went out. A full turn block ends the walk with false, even after units
  // already served.
  bool sent = false;
  for (CListNode<CCore*>* node = grouped.Head(); node != nullptr; node = node->next) {
    CCore* unit = node->value;
    if (unit == controlled) {
      // The call stands before `|| sent` on purpose: the other way round, a unit served earlier
      // would short-circuit it and the team order would not be issued. A refusal here does not
      // stop the walk.
      sent = IssueMoveOrder(-1, team_handle, mode) || sent;
      continue;
    }
    CAIActor* actor = unit->GetAIActor();
    CAIActor* soldier = actor != nullptr ? actor->AsSoldier() : nullptr;
    if (soldier == nullptr || soldier->IsOutOfAction()) continue;
    // A grouped unit alone to the cursor's point.
    if (!SendGameMessage1(forward, cursor.facing_direction, soldier, 0, kMoveGroupMember, -1,
                          cursor.committed_position, cursor.facing_chosen != 0, false, nullptr,
                          static_cast<uint32_t>(-1)))
      return Dropped("group move");
    Appended("group move", 1);
    sent = true;
  }
  return sent;
}
