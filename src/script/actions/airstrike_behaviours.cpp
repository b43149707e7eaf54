/*
 * Carries out three script behaviours: changing a faction's airstrike count, requesting a strike
 * on a named point, and changing the ammunition of a group's soldiers. ReadParam stores names as
 * hashes, and Activate looks up units, points and groups from them only when it runs, so they need
 * not exist while the parameters are read. A caller, point or group that cannot be found is logged
 * and ends the activation. The two airstrike behaviours meet in the allowance CAirstrike keeps for
 * each faction.
 */
#include "script/actions/airstrike_behaviours.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "rules/faction_manager.h"
#include "script/actions/behaviour_lookups.h"
#include "script/npc/group_manager.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/script_utilities.h"
#include "world/core.h"
#include "world/core_ammunition.h"
#include "world/game_object.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CAddAirstrikes, "[CAddAirstrikesDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CCallAirstrike, "[CCallAirstrikeDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CSetAmmoLevel, "[CSetAmmoLevelDescriptor]")

namespace {

// The game object a core's unit is: its character, else its AI actor's unit.
CGameObject* UnitOfCore(const CCore* core) {
  if (core == nullptr) return nullptr;
  if (CGameObject* human = core->GetHuman()) return human;
  CAIActor* actor = core->GetAIActor();
  return actor != nullptr ? actor->GetUnit() : nullptr;
}

}  // namespace

// --- CAddAirstrikes ----------------------------------------------------------------------

void CAddAirstrikes::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CAddAirstrikes> kKeys[] = {
      {"Faction", ParamKind::kHash, BEHAVIOUR_PARAM(CAddAirstrikes, faction_)},
      {"Airstrikes", ParamKind::kInt, BEHAVIOUR_PARAM(CAddAirstrikes, airstrikes_)},
      {"SetValue", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CAddAirstrikes, set_value_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CAddAirstrikes::Activate(bool) {
  CAirstrike& airstrike = CAirstrike::Get();
  // The flag chooses between replacing the count and adding to it. The log reads the count back
  // afterwards, so it shows the result and not just the request.
  airstrike.AddAllowance(faction_, airstrikes_, set_value_ != 0);
  LOG_INFO(logcat::kScript, "airstrike grant 0x%08X: faction 0x%08X %s %d, now %d", NameHash(), faction_,
           set_value_ != 0 ? "set to" : "given", airstrikes_, airstrike.GetAllowance(faction_));
}

std::string CAddAirstrikes::DescribeState() const {
  char line[80];
  std::snprintf(line, sizeof line, "%s %d for 0x%08X", set_value_ != 0 ? "sets" : "adds", airstrikes_, faction_);
  return line;
}

// --- CCallAirstrike ----------------------------------------------------------------------

void CCallAirstrike::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CCallAirstrike> kKeys[] = {
      {"Caller", ParamKind::kHash, BEHAVIOUR_PARAM(CCallAirstrike, caller_)},
      {"Locator", ParamKind::kHash, BEHAVIOUR_PARAM(CCallAirstrike, locator_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

CCore* CCallAirstrike::FindCaller(uint32_t caller) {
  // An entity id is tried first, so a unit whose id equals a team word's hash would win over the
  // team. A value that is neither goes to the special units.
  if (CCore* core = CSpawnManager::Get().FindCore(caller)) return core;
  int team_index = -1;
  if (caller == kAlpha) team_index = 0;
  if (caller == kBravo) team_index = 1;
  if (caller == kCharlie) team_index = 2;
  if (team_index < 0) return ScriptCollectSpecialUnits(caller);
  const CFaction* faction = CFactionManager::Get().GetDefaultFaction();
  const CGroupAI* group =
      faction != nullptr ? CGroupManager::Get().FindFollowGroup(faction->fire_teams[team_index]) : nullptr;
  // A level without that team has no caller.
  if (group == nullptr) return nullptr;
  CAIActor* commanding = group->GetCommandingTeam();
  CAITeam* team = commanding != nullptr ? commanding->AsTeam() : nullptr;
  const CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  if (leader != nullptr && leader->GetUnit() != nullptr) {
    // The second lookup gives the non-const core to return. Its result is final, even when null:
    // the first-member fallback below serves only when the leader, its unit or that unit's core is
    // missing.
    if (const CCore* core = CoreOfUnit(leader->GetUnit())) return CSpawnManager::Get().FindCore(core->entity_id);
  }
  const std::vector<CCore*> members = group->MemberUnits();
  return members.empty() ? nullptr : members.front();
}

void CCallAirstrike::Activate(bool) {
  // Cleared first, so that an early return does not leave the previous call's result for Accepted
  // to report.
  accepted_ = 0;
  CCore* caller = FindCaller(caller_);
  if (caller == nullptr) {
    LogUnresolvedName(*this, "Caller", caller_, "unit or team");
    return;
  }
  const CNamedPoint* locator = CScriptManager::Get().FindNamedRecord(locator_);
  if (locator == nullptr) {
    LogUnresolvedName(*this, "Locator", locator_, "named point");
    return;
  }
  CAirstrike& airstrike = CAirstrike::Get();
  // The strike is charged to the caller's own faction, which for a unit found by id need not be
  // the default one.
  const uint32_t faction = caller->GetFaction();
  // The call is not refused for want of strikes: a faction without any
  // gets one.
  if (airstrike.GetAllowance(faction) == 0) airstrike.AddAllowance(faction, 1, false);
  // An allowance does not guarantee a strike: Request can still refuse, and accepted_ then stays
  // 0.
  accepted_ = airstrike.Request(locator->position, UnitOfCore(caller)) ? 1 : 0;
  LOG_INFO(logcat::kScript, "airstrike call 0x%08X: unit %08X of faction 0x%08X on (%.2f, %.2f, %.2f): %s", NameHash(),
           caller->entity_id, faction, static_cast<double>(locator->position.x),
           static_cast<double>(locator->position.y), static_cast<double>(locator->position.z),
           accepted_ != 0 ? "target registered" : "unavailable");
}

std::string CCallAirstrike::DescribeState() const {
  char line[80];
  std::snprintf(line, sizeof line, "caller 0x%08X on 0x%08X%s", caller_, locator_, accepted_ != 0 ? ", accepted" : "");
  return line;
}

// --- CSetAmmoLevel -----------------------------------------------------------------------

void CSetAmmoLevel::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  if (key == nullptr || value == nullptr) return;
  if (ParamKeyIs(key, "Group")) {
    group_ = ReadNameValue(value);
    return;
  }
  if (ParamKeyIs(key, "Multiply")) {
    // Any word other than MULTIPLY selects adding.
    multiply_ = ReadNameValue(value) == kMultiplyValue ? 1 : 0;
    return;
  }
  // The eight count keys match anywhere in the key, "Change…" before the
  // amount of the same count.
  static const char* const kCounts[4] = {"Primary", "Secondary", "Frag", "Smoke"};
  // The "Change" form has to be tested first: "ChangePrimary" also contains "Primary", so the
  // other order would read the flag as an amount. Case is ignored, and the first count that
  // matches ends the search.
  for (int which = 0; which < 4; ++which) {
    const std::string change = std::string("Change") + kCounts[which];
    if (strcasestr(key, change.c_str()) != nullptr) {
      NoteParamKey(false, true);
      ReadParamValue(ParamKind::kFlagOne, &change_[which], 0, value);
      return;
    }
    if (strcasestr(key, kCounts[which]) != nullptr) {
      NoteParamKey(false, true);
      ReadParamValue(ParamKind::kFloat, &factor_[which], 0, value);
      return;
    }
  }
}

int32_t CSetAmmoLevel::Changed(int32_t count, float factor, bool multiply) {
  // The cast at the end drops the fraction: 7 times 0.5 is 3.5 and gives 3, and 7 plus 0.5 gives
  // 7.
  const float value = multiply ? static_cast<float>(count) * factor : static_cast<float>(count) + factor;
  // NaN fails both range comparisons below and would reach the cast, so it is caught here and the
  // count kept.
  if (std::isnan(value)) return count;
  // The float-to-int conversion is defined only inside the 32-bit range.
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Reads the whole record, changes the selected words and writes it all back, so that the other
// words keep their values.
bool CSetAmmoLevel::ChangeMember(CCore& core, std::vector<ChangedCount>* done) const {
  if (core.control_kind != kCoreControlSoldier) return false;
  int32_t record[CCore::kAmmunitionWords];
  core.GetAmmunition(record);
  const CoreAmmunitionSource source = FindCoreAmmunitionSource(core);
  static constexpr int kWords[4] = {CCore::kAmmoPrimaryWord, CCore::kAmmoSecondaryWord, CCore::kAmmoFragWord,
                                    CCore::kAmmoSmokeWord};
  for (int which = 0; which < 4; ++which) {
    if (change_[which] == 0) continue;
    const int word = kWords[which];
    // Guards against changing a shared count once per member. With Multiply and a factor of 2, a
    // pool of 50 becomes 100 at the first soldier; without the list a second soldier would make it
    // 200. The kind is compared too, because one pool holds several counts. A soldier without a
    // pool is always changed.
    if (done != nullptr && source.pool != nullptr) {
      const ChangedCount count{source.pool, source.kinds[word]};
      bool already = false;
      for (const ChangedCount& made : *done) already = already || (made.pool == count.pool && made.kind == count.kind);
      if (already) continue;
      done->push_back(count);
    }
    record[word] = Changed(record[word], factor_[which], multiply_ != 0);
  }
  core.SetAmmunition(record);
  // True for any soldier, even if all its counts were skipped, so the caller's total counts
  // soldiers reached and not counts altered.
  return true;
}

void CSetAmmoLevel::Activate(bool on) {
  SetActivated(on);
  if (on) OnActivate();
  const CGroupManager::Group* group = CGroupManager::Get().FindGroup(group_);
  if (group == nullptr) {
    LogUnresolvedName(*this, "Group", group_, "group");
    return;
  }
  int changed = 0;
  // Lives for one activation only, so activating again changes the same pools once more.
  std::vector<ChangedCount> done;
  for (const CCore* unit : group->units) {
    // Looking the unit up by id gives a core that may be written to, and passes over members the
    // spawn manager does not find.
    CCore* core = unit != nullptr ? CSpawnManager::Get().FindCore(unit->entity_id) : nullptr;
    if (core != nullptr && ChangeMember(*core, &done)) ++changed;
  }
  LOG_INFO(logcat::kScript, "ammunition behaviour 0x%08X: %d soldier(s) of group 0x%08X changed", NameHash(), changed,
           group_);
}

std::string CSetAmmoLevel::DescribeState() const {
  char line[96];
  // The four digits follow the order primary, secondary, frag, smoke: "1010" means primary and
  // frag are changed.
  std::snprintf(line, sizeof line, "group 0x%08X, %s, changes %d%d%d%d", group_, multiply_ != 0 ? "multiply" : "add",
                change_[0], change_[1], change_[2], change_[3]);
  return line;
}
