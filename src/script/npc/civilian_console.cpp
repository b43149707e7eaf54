// Debug-console commands of the civilian scripts:
//   Civ.List                 every civilian script: unit, state, resume
//                            state, attitude, the behaviour and idle group
//                            holding it, the watches, the follow action
//   Civ.State CIVILIAN STATE resumes the civilian (a unit name) in the state
//                            (a number 0 to 16) with its current behaviour;
//                            states that need a destination or a clip (10,
//                            11, 13) are refused
//   Civ.Follow CIVILIAN UNIT the civilian follows the unit (a soldier's name)
//                            at the script's follow distance, as its script
//                            orders an escort
#include <string>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_actor.h"
#include "core/debug/console.h"
#include "script/actions/civ_behaviour.h"
#include "script/npc/civilian_script.h"
#include "script/script_manager.h"
#include "world/console_name_hash.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

// Walks the manager's scripts and keeps those that dynamic_cast to a civilian script, so the total
// at the end counts civilians and not scripts. A script without a unit is still listed, with unit
// 0x00000000.
void ListCivilians(CConsole& console, uint32_t) {
  int count = 0;
  for (CScript* script : CScriptManager::Get().Scripts()) {
    const auto* civ = dynamic_cast<const CCivilianScript*>(script);
    if (civ == nullptr) continue;
    ++count;
    const CCivilianStateRecord& state = civ->State();
    const CCore* core = civ->Core();
    // The script holds a handle and not a pointer, so the action is looked up on each listing. A
    // handle the manager no longer finds prints "-".
    const CAIAction* follow = CAIActionManager::Get().Find(civ->FollowAction());
    console.Print("civilian 0x%08X unit 0x%08X state %d (%s) resume %d (%s) attitude %d behaviour 0x%08X%s "
                  "reactions %d/%d emotions %d/%d action %s",
                  civ->NameHash(), core != nullptr ? core->entity_id : 0u, state.state,
                  CivilianStateName(state.state), civ->Resume().state, CivilianStateName(civ->Resume().state),
                  civ->Attitude(), state.behavior != nullptr ? state.behavior->NameHash() : 0u,
                  civ->IsWithIdleGroup() ? " (idle group)" : "", civ->ReactionsOn() ? 1 : 0,
                  civ->ReactionWatch() ? 1 : 0, civ->EmotionsOn() ? 1 : 0, civ->EmotionWatch() ? 1 : 0,
                  follow != nullptr ? "follow" : "-");
  }
  console.Print("%d civilian scripts", count);
}

// Checks run from cheap to specific: the arguments, the civilian, the state number, then the
// behaviour the state may need. Each failure prints a line and leaves the civilian untouched.
void SetCivilianState(CConsole& console, uint32_t) {
  std::string name;
  int state = -1;
  if (!console.GetArgString(1, name) || !console.GetArgInt(2, state)) {
    console.Print("usage: Civ.State CIVILIAN STATE");
    return;
  }
  CCivilianScript* civ = CivilianScriptOf(CSpawnManager::Get().FindCore(ConsoleNameHash(name)));
  if (civ == nullptr) {
    console.Print("Civ.State: %s has no civilian script", name.c_str());
    return;
  }
  // With the last state at 16, both -1 and 17 fail the range test, while 10, 11 and 13 lie in
  // range and are refused by name.
  if (state < 0 || state > kCivLastState || state == kCivMove || state == kCivAnimate || state == kCivMoveAway) {
    console.Print("Civ.State: state %d is not one to enter from the console", state);
    return;
  }
  // Starts from a copy of the present record, so the behaviour, partner and points carry over and
  // just the state number changes. That is why a state held by a behaviour can be entered only if
  // the civilian already has one.
  CCivilianStateRecord record = civ->State();
  record.state = state;
  if (IsBehaviourHeldState(state) && record.behavior == nullptr) {
    console.Print("Civ.State: 0x%08X is held by no behaviour", civ->NameHash());
    return;
  }
  // EnterSelfPreservation reads a nonzero value8 as "a threat point and direction are given".
  // Other states keep a move kind or a pose there, so a leftover would turn stale coordinates into
  // a threat.
  if (state == kCivSelfPreservation) record.value8 = 0;
  civ->ResumeState(record);
  // Reads the state back from the script, so the line shows where the civilian ended up and not
  // the number typed.
  console.Print("Civ.State: 0x%08X in state %d (%s)", civ->NameHash(), civ->State().state,
                CivilianStateName(civ->State().state));
}

void FollowCommand(CConsole& console, uint32_t) {
  std::string name;
  std::string leader_name;
  if (!console.GetArgString(1, name) || !console.GetArgString(2, leader_name)) {
    console.Print("usage: Civ.Follow CIVILIAN UNIT");
    return;
  }
  CCivilianScript* civ = CivilianScriptOf(CSpawnManager::Get().FindCore(ConsoleNameHash(name)));
  if (civ == nullptr) {
    console.Print("Civ.Follow: %s has no civilian script", name.c_str());
    return;
  }
  // The leader has to be a soldier because EnterFollow queues its action only for such a leader.
  // Any other unit would put the civilian in the follow state with nothing to carry out.
  CCore* leader = CSpawnManager::Get().FindCore(ConsoleNameHash(leader_name));
  const CAIActor* actor = leader != nullptr ? leader->ai_actor : nullptr;
  if (actor == nullptr || actor->AsSoldier() == nullptr) {
    console.Print("Civ.Follow: %s is no soldier in the world", leader_name.c_str());
    return;
  }
  civ->FollowUnit(leader, false, 0);
  // FollowUnit merely notes the order in the resume record while the civilian is in
  // self-preservation or suspended. No follow action exists then, and the command reports "waits
  // to follow".
  const bool following = CAIActionManager::Get().Find(civ->FollowAction()) != nullptr;
  console.Print("Civ.Follow: 0x%08X %s 0x%08X", civ->NameHash(), following ? "follows" : "waits to follow",
                leader->entity_id);
}

// The lambda runs while this constant is initialised, which registers the commands without a call
// from elsewhere. Its value carries no information.
const bool g_civilian_console_registered = [] {
  CConsole& console = CConsole::Get();
  CConsole::RegisterCommand("Civ.List", "lists the civilian scripts: state, resume state, behaviour, watches, action",
                            console, ListCivilians);
  CConsole::RegisterCommand("Civ.State", "resumes a civilian in a state: Civ.State CIVILIAN STATE", console,
                            SetCivilianState);
  CConsole::RegisterCommand("Civ.Follow", "a civilian follows a soldier: Civ.Follow CIVILIAN UNIT", console,
                            FollowCommand);
  return true;
}();

}  // namespace
