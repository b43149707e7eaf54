// Debug-console commands that queue actions of a named class on one unit
// (refused in a multiplayer game, where every console must give the same
// orders):
//
//   AI.Queue UNIT CAICivilianThrowAction TARGET
//                               the civilian throws a rock at the unit
//   AI.Queue UNIT CAICivilianSorrowAction X Y Z [SECONDS]
//                               the civilian mourns near the point (for the
//                               time, or until stopped)
//   AI.Queue UNIT CAICivilianSelfPreservationAction [X Y Z DX DY DZ]
//                               the civilian keeps out of harm's way (of
//                               the line of fire from the point along the
//                               direction, when given)
//   AI.Queue UNIT CAISoldierEquipStationaryAction WEAPON [WALK]
//                               the soldier takes the level's mounted weapon
//                               of that name (walking to it first when WALK
//                               is 1, the default)
//   AI.Queue UNIT CAITeamAnimAction CLIP
//                               the idle members of the unit's team play
//                               the clip of that name together
//   AI.Queue UNIT CAISoldierWallHugAction X Y Z [SIDE]
//                               the soldier goes along the wall nearest him
//                               to the point (keeping to the given side)
//   AI.Queue UNIT CAITeamShuffleAction X Y Z [DX DZ]
//                               the soldier shuffles to the place by the
//                               wall nearest it (turning to the direction)
//   AI.Queue UNIT CAITeamReformAction X Y Z [KIND]
//                               the unit's team re-forms along the wall by
//                               its leader into a formation of the kind (2,
//                               a file along the wall, by default) at the
//                               point, facing along the wall toward it
//   AI.Queue UNIT CAISoldierLDMAction X Y Z [RANGE [ENGAGE]]
//                               the soldier bounds from wall to wall to the
//                               point (giving up, or with ENGAGE 1 taking
//                               cover, when the threat passes RANGE)
//   AI.Actions UNIT             lists the unit's actions and their states
//
// UNIT and TARGET are object ids or unit names.
#include "ai/actions/queue_console.h"

#include <cstdlib>
#include <string>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/civilian_self_preservation_action.h"
#include "ai/actions/civilian_sorrow_action.h"
#include "ai/actions/civilian_throw_action.h"
#include "ai/actions/soldier_equip_stationary_action.h"
#include "ai/actions/team_anim_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "net/net_session.h"
#include "world/console_name_hash.h"
#include "world/game_object.h"

namespace {

// The AI soldier of the unit named by argument `index`: a number is an
// object id, anything else a unit name.
CAISoldier* NamedSoldier(CConsole& console, int index) {
  std::string name;
  if (console.GetArgCount() <= index || !console.GetArgString(index, name) || name.empty()) return nullptr;
  char* end = nullptr;
  const unsigned long id = std::strtoul(name.c_str(), &end, 10);
  CAIActor* actor = nullptr;
  if (end != nullptr && *end == '\0' && id != 0) {
    auto* unit = dynamic_cast<CGameObject*>(CSerializable::FindById(static_cast<uint32_t>(id)));
    actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  } else {
    actor = CAIManager::Get().FindActorByName(ConsoleNameHash(name));
  }
  actor = actor != nullptr ? actor->AsSoldier() : nullptr;
  return static_cast<CAISoldier*>(actor);
}

bool FloatArgs(CConsole& console, int first, int count, float* out) {
  if (console.GetArgCount() < first + count) return false;
  for (int i = 0; i < count; ++i)
    if (!console.GetArgFloat(first + i, out[i])) return false;
  return true;
}

uint32_t UnitId(const CAISoldier* soldier) {
  return soldier->GetUnit() != nullptr ? CSerializable::GetId(soldier->GetUnit()) : 0;
}

void Say(CConsole& console, const std::string& line) {
  console.Print("%s", line.c_str());
  LOG_INFO("ai", "%s", line.c_str());
}

// The state a class keeps, for the listing; -1 for a class without one.
int32_t ActionState(const CAIAction* action) {
  if (const auto* a = dynamic_cast<const CAICivilianThrowAction*>(action)) return a->state;
  if (const auto* a = dynamic_cast<const CAICivilianSorrowAction*>(action)) return a->state;
  if (const auto* a = dynamic_cast<const CAICivilianSelfPreservationAction*>(action)) return a->state;
  return -1;
}

// Queues the class named on the soldier, or on his team for a team class;
// `holder` is the actor the handle goes to.
CAIActionHandle QueueNamed(CConsole& console, CAISoldier* soldier, uint32_t class_hash, std::string& usage,
                           CAIActor*& holder) {
  holder = soldier;
  if (class_hash == CAICivilianThrowAction::ClassHash()) {
    usage = "AI.Queue UNIT CAICivilianThrowAction TARGET";
    CAISoldier* target = NamedSoldier(console, 3);
    if (target == nullptr) return CAIActionHandle::None();
    CAICivilianThrowActionRequest request(soldier, target->GetUnit());
    return CAICivilianThrowAction::Queue(request);
  }
  if (class_hash == CAICivilianSorrowAction::ClassHash()) {
    usage = "AI.Queue UNIT CAICivilianSorrowAction X Y Z [SECONDS]";
    float v[4] = {0.0f, 0.0f, 0.0f, -1.0f};
    if (!FloatArgs(console, 3, 3, v)) return CAIActionHandle::None();
    if (console.GetArgCount() > 6 && !console.GetArgFloat(6, v[3])) return CAIActionHandle::None();
    CAICivilianSorrowActionRequest request(soldier, Vector3{v[0], v[1], v[2]}, v[3]);
    return CAICivilianSorrowAction::Queue(request);
  }
  if (class_hash == CAICivilianSelfPreservationAction::ClassHash()) {
    usage = "AI.Queue UNIT CAICivilianSelfPreservationAction [X Y Z DX DY DZ]";
    float v[6] = {};
    const bool given = console.GetArgCount() > 3;
    if (given && !FloatArgs(console, 3, 6, v)) return CAIActionHandle::None();
    const Vector3 point{v[0], v[1], v[2]};
    const Vector3 direction{v[3], v[4], v[5]};
    CAICivilianSelfPreservationActionRequest request(soldier, given ? &point : nullptr, given ? &direction : nullptr);
    return CAICivilianSelfPreservationAction::Queue(request);
  }
  if (class_hash == CAISoldierEquipStationaryAction::ClassHash()) {
    usage = "AI.Queue UNIT CAISoldierEquipStationaryAction WEAPON [WALK]";
    std::string weapon;
    if (console.GetArgCount() < 4 || !console.GetArgString(3, weapon)) return CAIActionHandle::None();
    float walk = 1.0f;
    if (console.GetArgCount() > 4 && !console.GetArgFloat(4, walk)) return CAIActionHandle::None();
    CAISoldierEquipStationaryActionRequest request(soldier, ConsoleNameHash(weapon), walk != 0.0f);
    return CAISoldierEquipStationaryAction::Queue(request);
  }
  if (class_hash == CAITeamAnimAction::ClassHash()) {
    usage = "AI.Queue UNIT CAITeamAnimAction CLIP (a unit of a team)";
    std::string clip;
    CAITeam* team = soldier->GetTeam();
    if (team == nullptr || console.GetArgCount() < 4 || !console.GetArgString(3, clip) || clip.empty())
      return CAIActionHandle::None();
    holder = team;
    CAITeamAnimActionRequest request(team, CrcString(0, clip.c_str()));
    return CAITeamAnimAction::Queue(request);
  }
  CAIActionHandle wall_handle;
  if (QueueWallActionNamed(console, soldier, class_hash, usage, holder, wall_handle)) return wall_handle;
  usage = "AI.Queue UNIT CLASS [ARGS]: no such class to queue";
  return CAIActionHandle::None();
}

void Queue(CConsole& console, uint32_t) {
  if (CNetSession::IsNetworkedType(CNetSession::Get().GameType())) {
    console.Print("AI.Queue: not in a multiplayer game");
    return;
  }
  CAISoldier* soldier = NamedSoldier(console, 1);
  std::string class_name;
  if (soldier == nullptr || console.GetArgCount() < 3 || !console.GetArgString(2, class_name)) {
    console.Print("usage: AI.Queue UNIT CLASS [ARGS] (no such unit)");
    return;
  }
  std::string usage;
  CAIActor* holder = soldier;
  const CAIActionHandle handle = QueueNamed(console, soldier, CrcString(0, class_name.c_str()), usage, holder);
  const CAIAction* action = CAIActionManager::Get().Find(handle);
  if (action == nullptr) {
    Say(console, "AI.Queue: unit " + std::to_string(UnitId(soldier)) + " refused " + class_name + " (" + usage + ")");
    return;
  }
  const int list = holder->AddAction(handle, kChannelKindCode, nullptr, false);
  Say(console, "AI.Queue: unit " + std::to_string(UnitId(soldier)) + " queued " + action->GetClassName() + " as {" +
                   std::to_string(handle.slot) + ", " + std::to_string(handle.id) + "} in list " +
                   std::to_string(list) + (holder != soldier ? " of its team" : ""));
}

const bool g_registered = [] {
  CConsole::RegisterCommand("AI.Queue", "queues an action of a class on a unit: AI.Queue UNIT CLASS [ARGS]",
                            CConsole::Get(), &Queue);
  return true;
}();

}  // namespace

void PrintUnitActions(CConsole& console) {
  CAISoldier* soldier = NamedSoldier(console, 1);
  if (soldier == nullptr) {
    console.Print("AI.Actions: no such unit");
    return;
  }
  const CAIActionManager& table = CAIActionManager::Get();
  int found = 0;
  for (int list = 0; list < CAIActor::kListCount; ++list) {
    for (const CAIActionHandle& handle : soldier->List(list)) {
      const CAIAction* action = table.Find(handle);
      if (action == nullptr) continue;
      ++found;
      Say(console, "AI.Actions: unit " + std::to_string(UnitId(soldier)) + " list " + std::to_string(list) + ": " +
                       action->GetClassName() + " state " + std::to_string(ActionState(action)) +
                       (action->IsFinished() ? " (finished)" : ""));
    }
  }
  if (found == 0) Say(console, "AI.Actions: unit " + std::to_string(UnitId(soldier)) + " runs no action");
}
