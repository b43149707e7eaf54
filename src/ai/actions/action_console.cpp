// Debug-console commands of the team actions (refused in a multiplayer game,
// where every console must give the same orders):
//
//   AI.TeamFire NAME X Y Z      the fire team fires at the point, its corner
//                               pair from a wall corner when one is near
//   AI.BuddyMove NAME X Y Z     the fire team moves to the point behind its
//                               point man, firing round a corner there
//   AI.Portal NAME X Y Z        the fire team covers the doorway or stair
//                               opening nearest the point (within 2): a
//                               move order onto that portal, sent as the
//                               pad's order goes, whose doorway step queues
//                               the cover
//   AI.TakeCover NAME [X Y Z]   the team takes cover (round the point)
//   AI.Halt NAME                the team halts
//   AI.TeamReload NAME          the fire team reloads, member by member
//   AI.Path NAME SLOT X Y Z     the team's soldier in the slot walks to the
//                               point along a planned path
//   AI.Peek NAME SLOT X Y Z     that soldier peeks past the wall near the
//                               point
//   AI.Combat NAME SLOT         lists that soldier's running combat actions
//                               (self-preservation, use of cover, end of
//                               fire, grenade, map, cover window) and
//                               their states
//   AI.LOS UNIT X Y Z           the soldier of the unit (its object id) gets a
//                               line of sight to the point: where he fires
//                               from, his stance, and the candidates tried
//   AI.Drop UNIT                the soldier of the unit puts down the man
//                               he carries
//   AI.Probe X Y Z DX DY DZ [LENGTH]
//                               probes a ray from the point along the
//                               direction (length 100) and prints the point
//                               it finds and whether the way was clear
//
// NAME is a team name or a hash written as 0x and eight hex digits.
#include <cstdio>
#include <string>

#include "ai/actions/action_geometry.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/actions/ray_probe.h"
#include "ai/actions/segment_probe.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/actor_handle.h"
#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_flags.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/math/segment_tests.h"
#include "net/game_messages.h"
#include "net/net_session.h"
#include "world/console_name_hash.h"
#include "world/game_object.h"

namespace {

bool Refused(CConsole& console, const char* command) {
  if (!CNetSession::IsNetworkedType(CNetSession::Get().GameType())) return false;
  console.Print("%s: not in a multiplayer game", command);
  return true;
}

CAITeam* TeamArg(CConsole& console, const char* command) {
  std::string name;
  if (console.GetArgCount() < 2 || !console.GetArgString(1, name)) {
    console.Print("%s: name a team", command);
    return nullptr;
  }
  CAITeam* team = CAIManager::Get().FindTeamByName(ConsoleNameHash(name));
  if (team == nullptr) console.Print("%s: no team %s", command, name.c_str());
  return team;
}

bool PointArg(CConsole& console, int first, Vector3& out) {
  return console.GetArgCount() > first + 2 && console.GetArgFloat(first, out.x) &&
         console.GetArgFloat(first + 1, out.y) && console.GetArgFloat(first + 2, out.z);
}

void Report(CConsole& console, const char* command, const CAITeam* team, CAIActionHandle handle, int list) {
  if (handle.IsNone()) {
    console.Print("%s: team %08X refused the action", command, team->name_hash);
    LOG_INFO("ai", "%s: team %08X refused the action", command, team->name_hash);
    return;
  }
  const CAIAction* action = CAIActionManager::Get().Find(handle);
  const char* name = action != nullptr ? action->GetClassName() : "(gone)";
  console.Print("%s: team %08X queued %s as {%d, %u} in list %d", command, team->name_hash, name, handle.slot,
                handle.id, list);
  LOG_INFO("ai", "%s: team %08X queued %s as {%d, %u} in list %d", command, team->name_hash, name, handle.slot,
           handle.id, list);
}

void TeamFire(CConsole& console, uint32_t) {
  if (Refused(console, "AI.TeamFire")) return;
  CAITeam* team = TeamArg(console, "AI.TeamFire");
  Vector3 point;
  if (team == nullptr) return;
  if (!PointArg(console, 2, point)) {
    console.Print("usage: AI.TeamFire NAME X Y Z");
    return;
  }
  CAIPositionRecord slots[CAITeamFireActionRequest::kRecords];
  team->ForEachMemberSoldier([&](CAIActor* actor) {
    auto* member = static_cast<CAISoldier*>(actor);
    const int slot = member->GetTeamSlot();
    if (slot < 0 || slot >= CAITeamFireActionRequest::kRecords) return;
    const Vector3 eye = member->GetEyePosition();
    slots[slot].position = eye;
    slots[slot].facing = AIUnit(Vector3{point.x - eye.x, point.y - eye.y, point.z - eye.z});
    slots[slot].object = member->GetUnit();
    slots[slot].flags = kFireSlotData | kFireSlotFires;
  });
  CAITarget goal;
  goal.point = point;
  CAITeamFireActionRequest request(team, goal, nullptr, nullptr, nullptr, nullptr, 0, slots, kTeamFireCorner);
  const CAIActionHandle handle = CAITeamFireAction::Queue(request);
  Report(console, "AI.TeamFire", team, handle, team->AddAction(handle, kChannelKindCode, nullptr, false));
}

void BuddyMove(CConsole& console, uint32_t) {
  if (Refused(console, "AI.BuddyMove")) return;
  CAITeam* team = TeamArg(console, "AI.BuddyMove");
  Vector3 point;
  if (team == nullptr) return;
  if (!PointArg(console, 2, point)) {
    console.Print("usage: AI.BuddyMove NAME X Y Z");
    return;
  }
  CAITarget goal;
  goal.word_a = 1;
  goal.point = point;
  goal.index = -1;
  CAIBuddyTeamMoveActionRequest request(team, goal, 2, true, true, 0.0f, true);
  const CAIActionHandle handle = CAIBuddyTeamMoveAction::Queue(request);
  Report(console, "AI.BuddyMove", team, handle, team->AddAction(handle, kChannelKindCode, nullptr, false));
}

// The doorway-marked portal (0x100, a neighbour beyond it) of the region at
// the point nearest to it within the move order's wall reach (2.0); null
// when there is none.
CNavCell* PortalNear(const Vector3& point) {
  constexpr float kPortalReach = 2.0f;
  CNavWorld* world = CNavWorld::Get();
  if (world == nullptr) return nullptr;
  const Vector4 at{point.x, point.y, point.z, 1.0f};
  CNavRegion* region = CNavWorld::FindRegionAtPoint(world, &at, nullptr, kNavRegionTolerance);
  if (region == nullptr) return nullptr;
  CNavCell* best = nullptr;
  float best_distance = kPortalReach;
  for (int i = 0; i < region->GetCellCount(); ++i) {
    CNavCell* cell = region->GetCell(i);
    if (cell == nullptr || cell->Neighbour() == nullptr || (cell->CellFlags() & nav_cell_flag::kMark8) == 0) continue;
    const float distance = CNavCell::DistanceToPoint(&at, cell, nullptr);
    if (distance < best_distance) {
      best_distance = distance;
      best = cell;
    }
  }
  return best;
}

void Portal(CConsole& console, uint32_t) {
  if (Refused(console, "AI.Portal")) return;
  CAITeam* team = TeamArg(console, "AI.Portal");
  Vector3 point;
  if (team == nullptr) return;
  if (!PointArg(console, 2, point)) {
    console.Print("usage: AI.Portal NAME X Y Z");
    return;
  }
  CNavCell* cell = PortalNear(point);
  if (cell == nullptr) {
    console.Print("AI.Portal: no doorway or stair opening near (%.2f, %.2f, %.2f)", point.x, point.y, point.z);
    return;
  }
  // The order goes to the point of the portal nearest the given one, a
  // little way back into the region, so that the move order's wall snap
  // lands on that portal.
  constexpr float kIntoRegion = 0.2f;
  const Vector4 at{point.x, point.y, point.z, 1.0f};
  const Vector4 a{cell->A().x, cell->A().y, cell->A().z, 1.0f};
  const Vector4 b{cell->B().x, cell->B().y, cell->B().z, 1.0f};
  Vector4 on{};
  ClosestPointOnSegment(&on, &a, &at, &b);
  const Vector3 side = SegmentSideDirection(cell);
  const Vector3 destination{on.x + kIntoRegion * side.x, point.y, on.z + kIntoRegion * side.z};
  const Vector3 none{0.0f, 0.0f, 0.0f};
  constexpr uint32_t kPlainMove = 0;
  constexpr uint32_t kNoCursorZone = 0xFFFFFFFFu;
  const bool sent = SendGameMessage1(none, none, nullptr, team->name_hash, kPlainMove, -1, destination, false, false,
                                     nullptr, kNoCursorZone);
  console.Print("AI.Portal: order for team %08X onto portal %u at (%.2f, %.2f, %.2f) %s", team->name_hash, cell->Id(),
                destination.x, destination.y, destination.z, sent ? "sent" : "not sent");
  LOG_INFO("ai", "AI.Portal: order for team %08X onto portal %u at (%.2f, %.2f, %.2f) %s", team->name_hash,
           cell->Id(), destination.x, destination.y, destination.z, sent ? "sent" : "not sent");
}

void TakeCover(CConsole& console, uint32_t) {
  if (Refused(console, "AI.TakeCover")) return;
  CAITeam* team = TeamArg(console, "AI.TakeCover");
  if (team == nullptr) return;
  Vector3 point;
  const bool given = PointArg(console, 2, point);
  CAITeamTakeCoverActionRequest request(team, given ? &point : nullptr, false, false);
  const CAIActionHandle handle = CAITeamTakeCoverAction::Queue(request);
  Report(console, "AI.TakeCover", team, handle, team->AddAction(handle, kChannelKindCode, nullptr, false));
}

// The soldier of the team's slot named by the command's second argument
// (looked for in the buddy teams too when asked).
CAISoldier* SoldierArg(CConsole& console, const char* command, bool buddy_teams = false) {
  CAITeam* team = TeamArg(console, command);
  if (team == nullptr) return nullptr;
  float slot = 0.0f;
  if (console.GetArgCount() < 3 || !console.GetArgFloat(2, slot)) {
    console.Print("%s: name a slot", command);
    return nullptr;
  }
  CAISoldier* soldier = team->FindMemberBySlot(static_cast<int32_t>(slot), buddy_teams);
  if (soldier == nullptr) console.Print("%s: no soldier in slot %d", command, static_cast<int32_t>(slot));
  return soldier;
}

void ReportSoldier(CConsole& console, const char* command, const CAISoldier* soldier, CAIActionHandle handle) {
  const CAIAction* action = CAIActionManager::Get().Find(handle);
  const uint32_t unit = soldier->GetUnit() != nullptr ? CSerializable::GetId(soldier->GetUnit()) : 0;
  if (action == nullptr) {
    console.Print("%s: unit %u refused the action", command, unit);
    return;
  }
  console.Print("%s: unit %u queued %s as {%d, %u}", command, unit, action->GetClassName(), handle.slot, handle.id);
  LOG_INFO("ai", "%s: unit %u queued %s as {%d, %u}", command, unit, action->GetClassName(), handle.slot, handle.id);
}

void Path(CConsole& console, uint32_t) {
  if (Refused(console, "AI.Path")) return;
  CAISoldier* soldier = SoldierArg(console, "AI.Path");
  Vector3 point;
  if (soldier == nullptr) return;
  if (!PointArg(console, 3, point)) {
    console.Print("usage: AI.Path NAME SLOT X Y Z");
    return;
  }
  CAISoldierPathActionRequest request(soldier, point, soldier->GetFacing(), -1, 0, 0, nullptr, nullptr, 0, 0, 0, 0,
                                      0, 0, nullptr, 0.0f);
  request.target.point = point;
  const CAIActionHandle handle = CAISoldierPathAction::Queue(request);
  soldier->AddAction(handle, kChannelKindCode, nullptr, false);
  ReportSoldier(console, "AI.Path", soldier, handle);
}

void Peek(CConsole& console, uint32_t) {
  if (Refused(console, "AI.Peek")) return;
  CAISoldier* soldier = SoldierArg(console, "AI.Peek");
  Vector3 point;
  if (soldier == nullptr) return;
  if (!PointArg(console, 3, point)) {
    console.Print("usage: AI.Peek NAME SLOT X Y Z");
    return;
  }
  CAISoldierPeekActionRequest request(soldier, point);
  const CAIActionHandle handle = CAISoldierPeekAction::Queue(request);
  soldier->AddAction(handle, kChannelKindCode, nullptr, false);
  ReportSoldier(console, "AI.Peek", soldier, handle);
}

void Halt(CConsole& console, uint32_t) {
  if (Refused(console, "AI.Halt")) return;
  CAITeam* team = TeamArg(console, "AI.Halt");
  if (team == nullptr) return;
  CAITeamHaltActionRequest request(team);
  const CAIActionHandle handle = CAITeamHaltAction::Queue(request);
  // A halt runs in the team's lists 4 and 5.
  Report(console, "AI.Halt", team, handle, team->AddAction(handle, kChannelSoldier, nullptr, false));
}

// As a reload order does: the team's running actions are cancelled, then
// the reload is queued on the team.
void TeamReload(CConsole& console, uint32_t) {
  if (Refused(console, "AI.TeamReload")) return;
  CAITeam* team = TeamArg(console, "AI.TeamReload");
  if (team == nullptr) return;
  if (!team->CancelActions(true, nullptr, false, 0, kFinishInterrupted)) {
    console.Print("AI.TeamReload: team %08X is busy", team->name_hash);
    LOG_INFO("ai", "AI.TeamReload: team %08X is busy", team->name_hash);
    return;
  }
  CAITeamReloadActionRequest request(team);
  const CAIActionHandle handle = CAITeamReloadAction::Queue(request);
  Report(console, "AI.TeamReload", team, handle, team->AddAction(handle, kChannelKindCode, nullptr, false));
}

void Probe(CConsole& console, uint32_t) {
  if (Refused(console, "AI.Probe")) return;
  Vector3 start;
  Vector3 direction;
  if (!PointArg(console, 1, start) || !PointArg(console, 4, direction)) {
    console.Print("usage: AI.Probe X Y Z DX DY DZ [LENGTH]");
    return;
  }
  float length = kProbeLength;
  if (console.GetArgCount() > 7 && !console.GetArgFloat(7, length)) {
    console.Print("AI.Probe: LENGTH is a number");
    return;
  }
  Vector3 out;
  bool clear = true;
  CastRayAlongDirection(start, direction, length, out, &clear, false, false);
  console.Print("AI.Probe: (%.3f, %.3f, %.3f), %s", out.x, out.y, out.z, clear ? "clear" : "blocked close by");
  LOG_INFO("ai", "AI.Probe: (%.3f, %.3f, %.3f), %s", out.x, out.y, out.z, clear ? "clear" : "blocked close by");
}

// The soldier of the unit whose object id is the command's first argument.
CAISoldier* UnitArg(CConsole& console, const char* command) {
  float id = 0.0f;
  if (console.GetArgCount() < 2 || !console.GetArgFloat(1, id) || !(id >= 1.0f)) {
    console.Print("%s: name a unit by its object id", command);
    return nullptr;
  }
  auto* unit = dynamic_cast<CGameObject*>(CSerializable::FindById(static_cast<uint32_t>(id)));
  CAIActor* actor = unit != nullptr && unit->GetAIActor() != nullptr ? unit->GetAIActor()->AsSoldier() : nullptr;
  if (actor == nullptr) console.Print("%s: unit %u is no soldier", command, static_cast<uint32_t>(id));
  return static_cast<CAISoldier*>(actor);
}

void LineOfSight(CConsole& console, uint32_t) {
  if (Refused(console, "AI.LOS")) return;
  CAISoldier* soldier = UnitArg(console, "AI.LOS");
  Vector3 point;
  if (soldier == nullptr) return;
  if (!PointArg(console, 2, point)) {
    console.Print("usage: AI.LOS UNIT X Y Z");
    return;
  }
  // The soldier may move when he does not see the point from where he is.
  CAISoldierGetLOSActionRequest request(soldier, point, nullptr, point, CAIActionHandle::None(), nullptr, 0.0f,
                                        nullptr, nullptr, 0, -1.5f, nullptr, CAISoldierGetLOSAction::kMayMove);
  const CAIActionHandle handle = CAISoldierGetLOSAction::Queue(request);
  soldier->AddAction(handle, kChannelKindCode, nullptr, false);
  ReportSoldier(console, "AI.LOS", soldier, handle);
  auto* action = static_cast<CAISoldierGetLOSAction*>(CAIActionManager::Get().Find(handle));
  if (action == nullptr) return;
  // The decision is taken now, as the action's first step would take it.
  CAIManager& manager = CAIManager::Get();
  manager.watched_unit = CSerializable::GetId(soldier->GetUnit());
  action->phase = CAISoldierGetLOSAction::kDecidedPhase;
  action->Decide();
  manager.watched_unit = 0;
  const char* decision = !action->move_action.IsNone() ? "moves"
                         : (action->state & CAISoldierGetLOSAction::kPositionChosen) != 0 ? "fires from where he stands"
                         : !action->walk_action.IsNone()                                  ? "walks near his anchor"
                                                                                          : "stays";
  console.Print("AI.LOS: %s at (%.2f, %.2f, %.2f), stance %u, %d candidates tried", decision, action->chosen.x,
                action->chosen.y, action->chosen.z, action->stance_code, manager.watched_points.Count());
  LOG_INFO("ai", "AI.LOS: %s at (%.2f, %.2f, %.2f), stance %u, %d candidates tried", decision, action->chosen.x,
           action->chosen.y, action->chosen.z, action->stance_code, manager.watched_points.Count());
}

void Drop(CConsole& console, uint32_t) {
  if (Refused(console, "AI.Drop")) return;
  CAISoldier* soldier = UnitArg(console, "AI.Drop");
  if (soldier == nullptr) return;
  if (!soldier->IsCarrying()) {
    console.Print("AI.Drop: unit %u carries no one", CSerializable::GetId(soldier->GetUnit()));
    return;
  }
  CAISoldierDropActionRequest request(soldier);
  const CAIActionHandle handle = CAISoldierDropAction::Queue(request);
  soldier->AddAction(handle, kChannelKindCode, nullptr, false);
  ReportSoldier(console, "AI.Drop", soldier, handle);
}

// One line for a running combat action of a soldier, or none for any other
// class.
std::string CombatLine(const CAIAction* action) {
  char line[160] = {};
  if (const auto* self = dynamic_cast<const CAISoldierSelfPreservationAction*>(action)) {
    std::snprintf(line, sizeof line, "self-preservation state %u, cover timer %.2f", self->state,
                  static_cast<double>(self->cover_timer));
  } else if (const auto* cover = dynamic_cast<const CAISoldierUseCoverAction*>(action)) {
    std::snprintf(line, sizeof line, "use cover state %u, cover bits %X, last fire mode %d", cover->state,
                  cover->cover_bits, cover->last_fire_mode);
  } else if (const auto* end = dynamic_cast<const CAISoldierEndFireAction*>(action)) {
    std::snprintf(line, sizeof line, "end of fire state %u", end->state);
  } else if (const auto* grenade = dynamic_cast<const CAISoldierGrenadeAction*>(action)) {
    std::snprintf(line, sizeof line, "grenade throw bits %X", grenade->throw_bits);
  } else if (const auto* map = dynamic_cast<const CAISoldierMapAction*>(action)) {
    std::snprintf(line, sizeof line, "map bits %X", map->map_bits);
  } else if (const auto* window = dynamic_cast<const CAISoldierCoverWindowAction*>(action)) {
    std::snprintf(line, sizeof line, "cover window bits %X, %s", window->window_bits,
                  window->IsSettled() ? "settled" : "on its way");
  }
  return line;
}

void Combat(CConsole& console, uint32_t) {
  CAISoldier* soldier = SoldierArg(console, "AI.Combat", true);
  if (soldier == nullptr) return;
  const uint32_t unit = soldier->GetUnit() != nullptr ? CSerializable::GetId(soldier->GetUnit()) : 0;
  int found = 0;
  for (int list = 0; list < CAIActor::kListCount; ++list) {
    for (const CAIActionHandle& handle : soldier->List(list)) {
      const CAIAction* action = CAIActionManager::Get().Find(handle);
      if (action == nullptr || action->IsFinished()) continue;
      const std::string line = CombatLine(action);
      if (line.empty()) continue;
      ++found;
      console.Print("AI.Combat: unit %u list %d: %s", unit, list, line.c_str());
      LOG_INFO("ai", "AI.Combat: unit %u list %d: %s", unit, list, line.c_str());
    }
  }
  if (found == 0) {
    console.Print("AI.Combat: unit %u runs no combat action", unit);
    LOG_INFO("ai", "AI.Combat: unit %u runs no combat action", unit);
  }
}

const bool g_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("AI.TeamFire", "the fire team fires at a point: AI.TeamFire NAME X Y Z", console,
                            &TeamFire);
  CConsole::RegisterCommand("AI.BuddyMove", "the fire team moves behind its point man: AI.BuddyMove NAME X Y Z",
                            console, &BuddyMove);
  CConsole::RegisterCommand("AI.Portal", "the fire team covers the doorway or stair opening at a point: AI.Portal NAME X Y Z",
                            console, &Portal);
  CConsole::RegisterCommand("AI.TakeCover", "the team takes cover: AI.TakeCover NAME [X Y Z]", console,
                            &TakeCover);
  CConsole::RegisterCommand("AI.Halt", "the team halts: AI.Halt NAME", console, &Halt);
  CConsole::RegisterCommand("AI.TeamReload", "the fire team reloads member by member: AI.TeamReload NAME",
                            console, &TeamReload);
  CConsole::RegisterCommand("AI.Path", "a soldier walks a planned path: AI.Path NAME SLOT X Y Z", console, &Path);
  CConsole::RegisterCommand("AI.Peek", "a soldier peeks past a wall: AI.Peek NAME SLOT X Y Z", console, &Peek);
  CConsole::RegisterCommand("AI.Combat", "a soldier's running combat actions: AI.Combat NAME SLOT", console,
                            &Combat);
  CConsole::RegisterCommand("AI.LOS", "a soldier gets a line of sight to a point: AI.LOS UNIT X Y Z", console,
                            &LineOfSight);
  CConsole::RegisterCommand("AI.Drop", "a soldier puts down the man he carries: AI.Drop UNIT", console, &Drop);
  CConsole::RegisterCommand("AI.Probe", "probes a ray: AI.Probe X Y Z DX DY DZ [LENGTH]", console, &Probe);
  return true;
}();

}  // namespace
