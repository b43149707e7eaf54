/*
 * Ends a mission, or prepares what its end will read, as script records ask. Parameters arrive one
 * key at a time through tables; activation then acts at once or schedules a callback on a trigger,
 * and the callbacks write to the default script. The two lose behaviours work in pairs of
 * callbacks: the first installs a record and schedules the second under the negated condition,
 * which takes the record back. Both need their parameters read before activation, because the
 * trigger list is built there. The par and level-global behaviours use no trigger.
 */
#include "script/actions/mission_end_behaviours.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "app/game_setup.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/locale/language.h"
#include "rules/rules_services.h"
#include "script/actions/behaviour_state.h"
#include "script/casualties_trigger.h"
#include "script/logical_expressions.h"
#include "script/manual_trigger.h"
#include "script/npc/entity_script.h"
#include "script/npc/group_manager.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/script_utilities.h"
#include "world/core.h"
#include "shell/level_screens.h"
#include "shell/shell_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CWinBehavior, "[CWinBehaviorDescriptor]")
SCRIPT_MEMBER_CALLBACK(CWinBehavior, OnEnd);
SCRIPT_MEMBER_CALLBACK(CWinBehavior, OnOverMax);
REGISTER_SCRIPT_DESCRIPTOR(CEndGame, "[CLoseBehaviorDescriptor]")
SCRIPT_MEMBER_CALLBACK(CEndGame, OnSetLose);
SCRIPT_MEMBER_CALLBACK(CEndGame, OnUnsetLose);
REGISTER_SCRIPT_DESCRIPTOR(CLoseToAttacker, "[CLoseToAttackerDescriptor]")
SCRIPT_MEMBER_CALLBACK(CLoseToAttacker, OnAddAttacker);
SCRIPT_MEMBER_CALLBACK(CLoseToAttacker, OnRemoveAttacker);
REGISTER_SCRIPT_DESCRIPTOR(CSetPar, "[CSetParDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CSetLevelGlobals, "[CSetLevelGlobalsDescriptor]")
SCRIPT_MEMBER_CALLBACK(CSetLevelGlobals, OnStart);

namespace {
// Battle-drill names are plain words of at most this many characters.
constexpr size_t kBattleDrillLength = 40;

// Accepts 1 to 40 letters, digits or underscores. "battledrill_19" passes with its 14 characters,
// while "movies/a" fails at the slash, so no path separator or dot gets into the movie name. The
// cast to unsigned char is needed because isalnum is undefined for negative values.
bool PlainName(const char* name) {
  const size_t length = std::strlen(name);
  if (length == 0 || length > kBattleDrillLength) return false;
  for (const char* c = name; *c != 0; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c)) == 0 && *c != '_') return false;
  return true;
}
}  // namespace

// --- CWinBehavior ----------------------------------------------------------------

void CWinBehavior::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CWinBehavior> kKeys[] = {
      {"ShouldWatch", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CWinBehavior, watch_)},
      {"Watch", ParamKind::kHash, BEHAVIOUR_PARAM(CWinBehavior, watch_name_)},
      {"MaxImmobile", ParamKind::kInt, BEHAVIOUR_PARAM(CWinBehavior, max_immobile_)},
      {"GenericString", ParamKind::kHashList, BEHAVIOUR_PARAM(CWinBehavior, factions_)},
      {"Sepia", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CWinBehavior, sepia_)},
      {"BattleDrill", ParamKind::kText, BEHAVIOUR_PARAM(CWinBehavior, battle_drill_), kBattleDrillCapacity},
      {"MaxDead", ParamKind::kAccepted, nullptr},
      {"Priority", ParamKind::kAccepted, nullptr},
      {"UseCinematic", ParamKind::kAccepted, nullptr},
      {"WinCinematic", ParamKind::kAccepted, nullptr},
      {"LoseCinematic", ParamKind::kAccepted, nullptr},
  };
  // The checks below run only when this very key was the battle drill; other keys leave the stored
  // name alone.
  if (!ReadParamTable(*this, kKeys, key, value) || strcasecmp(key, "BattleDrill") != 0) return;
  // The battle drill names a movie file: anything but a plain name is none.
  if (!PlainName(battle_drill_)) std::strcpy(battle_drill_, "none");
  // Where gore is not allowed, this one drill is swapped for another while the record is read, so
  // MoviePath needs no check of its own. The replacement is as long as the name it overwrites and
  // fits the buffer.
  if (!IsGoreAllowed() && strcasecmp(battle_drill_, "battledrill_19") == 0) std::strcpy(battle_drill_, "battledrill_01");
}

// Gives "none" in three cases: no drill was read, the drill is "none" in any letter case, or
// LevelMoviePath reports failure. Callers therefore never get an empty string for a missing movie.
std::string CWinBehavior::MoviePath() const {
  char path[kMoviePathCapacity] = {};
  if (battle_drill_[0] == 0 || strcasecmp(battle_drill_, "none") == 0 ||
      !LevelMoviePath(battle_drill_, path, sizeof path))
    return "none";
  return path;
}

// The flag reaches only the base class. Activate(false) also ends the mission or arms the
// triggers, so a caller must not use it as a way to cancel.
void CWinBehavior::Activate(bool on) {
  CBehavior::Activate(on);
  const CGameSetup* setup = CGameSetup::Get();
  // The limit is 2 in this one level and 4 everywhere else; without a game setup it is 4 as well.
  const int32_t limit = setup != nullptr && setup->LevelId() == CrcStringConst("levels.mo_end") ? 2 : 4;
  if (watch_ == 0) {
    OnEnd();
    return;
  }
  // The watched name is resolved here, not when it is read. A group of that name wins; anything
  // else is treated as a faction, even when no such faction is known.
  const bool group = CGroupManager::Get().FindGroup(watch_name_) != nullptr;
  LOG_INFO(logcat::kScript, "win behaviour 0x%08X watches %s 0x%08X: over %d down or dead, over %d immobile", NameHash(),
           group ? "group" : "faction", watch_name_, limit, max_immobile_);
  const uint32_t mode = group ? CCasualitiesTrigger::kModeGroup : CCasualitiesTrigger::kModeStatistics;
  // Both triggers lead to the same callback, so either count can end the mission without the
  // other. They differ in the limit and in the last argument, which selects the immobile count.
  ScheduleCallback(kOnOverMaxCallback, CCasualitiesTrigger::Create(limit, mode, watch_name_, false), 0.0f);
  // A negative MaxImmobile leaves the second trigger out; 0 still creates it.
  if (max_immobile_ >= 0)
    ScheduleCallback(kOnOverMaxCallback, CCasualitiesTrigger::Create(max_immobile_, mode, watch_name_, true), 0.0f);
}

// Common ending of both callbacks. The movie path is stored only while the mission is not over, so
// a later call keeps the movie already chosen, though EndGame is still called.
bool CWinBehavior::End() {
  CDefaultScript* script = CDefaultScript::Get();
  if (!script->MissionOver()) script->movie_path = MoviePath();
  // The list is copied in record order, and that order matters: the first entry is the winner. An
  // empty list is logged as kNoWinner and passed on empty.
  std::vector<uint32_t> factions;
  for (auto* node = factions_.Head(); node != nullptr; node = node->next) factions.push_back(node->value);
  LOG_INFO(logcat::kScript, "win behaviour 0x%08X ends the mission: winner 0x%08X", NameHash(),
           factions.empty() ? CScoreKeeper::kNoWinner : factions.front());
  script->EndGame(0, 0, end_delay_, 0, sepia_ != 0, factions);
  return false;
}

// Activate calls OnEnd directly when nothing is watched, while OnOverMax is reached through the
// casualty triggers.
bool CWinBehavior::OnEnd() { return End(); }
bool CWinBehavior::OnOverMax() { return End(); }

// --- CEndGame --------------------------------------------------------------------

void CEndGame::ReadParam(const char* key, const char* value) {
  static const ParamKey<CEndGame> kKeys[] = {
      {"Trigger", ParamKind::kTriggerEntry, BEHAVIOUR_PARAM(CEndGame, triggers_)},
      {"UseCinematic", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CEndGame, use_cinematic_)},
      {"PlayImmediately", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CEndGame, play_immediately_)},
      {"Cinematic", ParamKind::kHash, BEHAVIOUR_PARAM(CEndGame, cinematic_)},
      {"Text", ParamKind::kHash, BEHAVIOUR_PARAM(CEndGame, text_)},
      {"delay", ParamKind::kFloat, BEHAVIOUR_PARAM(CEndGame, delay_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CEndGame::Activate(bool on) {
  if (!on) return;
  // The copy is taken at activation, so OnUnsetLose brings back the record of this moment and not
  // the one in place when the condition came true.
  saved_ = CDefaultScript::Get()->end_record;
  // The built condition is kept in a member because OnSetLose needs the same one again to negate
  // it.
  ReplaceHeldTrigger(trigger_, triggers_.Build(NameHash()));
  LOG_INFO(logcat::kScript, "lose behaviour 0x%08X enabled: waiting on its trigger list", NameHash());
  ScheduleCallback(kOnSetLoseCallback, trigger_, 0.0f);
}

// Replaces the whole end record, so a field the lose record did not give overwrites the old one
// with its default. The new record is in place before OnLose runs.
bool CEndGame::OnSetLose() {
  CDefaultScript* script = CDefaultScript::Get();
  script->end_record = CEndRecord{use_cinematic_, cinematic_, text_, delay_};
  LOG_INFO(logcat::kScript, "lose behaviour 0x%08X: defeat text 0x%08X%s", NameHash(), text_,
           play_immediately_ != 0 ? ", lost at once" : "");
  if (play_immediately_ != 0) script->OnLose();
  // The undo waits on the opposite of the condition that led here. delay_ serves twice: it is
  // stored in the end record and is also the delay of this callback, so a value of 5 appears in
  // both.
  ScheduleCallback(kOnUnsetLoseCallback, CTrigger(MakeNotExpression(trigger_)), delay_);
  return false;
}

bool CEndGame::OnUnsetLose() {
  CDefaultScript::Get()->end_record = saved_;
  return false;
}

// Pass 4 writes and pass 5 reads the same data after the base part; a field added to one must be
// added to the other at the same place.
void CEndGame::Serialize(CBitStream& stream, int pass) {
  CScript::Serialize(stream, pass);
  if (pass == 4) {
    CDefaultScript::WriteEndRecord(stream, saved_);
  } else if (pass == 5) {
    // Reading into a local leaves saved_ as it was when the stream cannot be read.
    CEndRecord read;
    if (!CDefaultScript::ReadEndRecord(stream, read)) return NoteScriptLoadFault("a lose behaviour");
    saved_ = read;
  }
}


// --- CLoseToAttacker -------------------------------------------------------------

void CLoseToAttacker::ReadParam(const char* key, const char* value) {
  static const ParamKey<CLoseToAttacker> kKeys[] = {
      {"Trigger", ParamKind::kTriggerEntry, BEHAVIOUR_PARAM(CLoseToAttacker, triggers_)},
      {"Attacker", ParamKind::kHash, BEHAVIOUR_PARAM(CLoseToAttacker, attacker_)},
      {"UseCinematic", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CLoseToAttacker, use_cinematic_)},
      {"Cinematic", ParamKind::kHash, BEHAVIOUR_PARAM(CLoseToAttacker, cinematic_)},
      {"Text", ParamKind::kHash, BEHAVIOUR_PARAM(CLoseToAttacker, text_)},
      {"delay", ParamKind::kFloat, BEHAVIOUR_PARAM(CLoseToAttacker, delay_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CLoseToAttacker::Activate(bool on) {
  if (!on) return;
  // The special name is turned into a real one before anything is scheduled, so adding and
  // removing use the same hash. If no unit is found, attacker_ keeps the special name.
  if (IsSpecialUnitName(attacker_)) {
    if (const CCore* unit = ScriptCollectSpecialUnits(attacker_)) attacker_ = unit->GetNameHash();
  }
  ReplaceHeldTrigger(trigger_, triggers_.Build(NameHash()));
  LOG_INFO(logcat::kScript, "lose-to-attacker 0x%08X enabled: attacker 0x%08X", NameHash(), attacker_);
  ScheduleCallback(kOnAddAttackerCallback, trigger_, 0.0f);
}

// The result of AddAttackerEnd decides only whether a line is logged; the removal is scheduled
// either way.
bool CLoseToAttacker::OnAddAttacker() {
  const CAttackerEndRecord record{attacker_, CEndRecord{use_cinematic_, cinematic_, text_, delay_}};
  if (CDefaultScript::Get()->AddAttackerEnd(record))
    LOG_INFO(logcat::kScript, "lose-to-attacker 0x%08X: end record of attacker 0x%08X, text 0x%08X", NameHash(),
             attacker_, text_);
  ScheduleCallback(kOnRemoveAttackerCallback, CTrigger(MakeNotExpression(trigger_)), delay_);
  return false;
}

// Removal goes by the attacker's hash alone and names no particular record.
bool CLoseToAttacker::OnRemoveAttacker() {
  CDefaultScript::Get()->RemoveAttackerEnds(attacker_);
  LOG_INFO(logcat::kScript, "lose-to-attacker 0x%08X: end records of attacker 0x%08X removed", NameHash(), attacker_);
  return false;
}

void CLoseToAttacker::Serialize(CBitStream& stream, int pass) {
  CScript::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(attacker_, 32);
  } else if (pass == 5) {
    // The sum is made in 64 bits so that a position near the 32-bit limit cannot wrap. At position
    // 100 of 120 bits, 132 exceeds the size: the fault is noted and attacker_ stays unchanged.
    if (uint64_t{stream.GetPosition()} + 32 > stream.GetSize()) return NoteScriptLoadFault("a lose-to-attacker behaviour");
    attacker_ = stream.ReadBits(32);
  }
}


// --- CSetPar ---------------------------------------------------------------------

void CSetPar::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  // The values lie in groups of three, minimum, par and maximum, so PrecisionPar is 3 * 3 + 1 =
  // 10. OnActivate relies on this order.
  static const ParamKey<CSetPar> kKeys[] = {
      {"Faction", ParamKind::kHash, BEHAVIOUR_PARAM(CSetPar, faction_)},
      {"KillMin", ParamKind::kFloat, BEHAVIOUR_PARAM(CSetPar, values_[0])},
      {"KillPar", ParamKind::kFloat, BEHAVIOUR_PARAM(CSetPar, values_[1])},
      {"KillMax", ParamKind::kFloat, BEHAVIOUR_PARAM(CSetPar, values_[2])},
      {"CommandMin", ParamKind::kFloat, BEHAVIOUR_PARAM(CSetPar, values_[3])},
      {"CommandPar", ParamKind::kFloat, BEHAVIOUR_PARAM(CSetPar, values_[4])},
      {"CommandMax", ParamKind::kFloat, BEHAVIOUR_PARAM(CSetPar, values_[5])},
      {"CoverMin", ParamKind::kFloat, BEHAVIOUR_PARAM(CSetPar, values_[6])},
      {"CoverPar", ParamKind::kFloat, BEHAVIOUR_PARAM(CSetPar, values_[7])},
      {"CoverMax", ParamKind::kFloat, BEHAVIOUR_PARAM(CSetPar, values_[8])},
      {"PrecisionMin", ParamKind::kFloat, BEHAVIOUR_PARAM(CSetPar, values_[9])},
      {"PrecisionPar", ParamKind::kFloat, BEHAVIOUR_PARAM(CSetPar, values_[10])},
      {"PrecisionMax", ParamKind::kFloat, BEHAVIOUR_PARAM(CSetPar, values_[11])},
      {"GenevaMin", ParamKind::kFloat, BEHAVIOUR_PARAM(CSetPar, values_[12])},
      {"GenevaPar", ParamKind::kFloat, BEHAVIOUR_PARAM(CSetPar, values_[13])},
      {"GenevaMax", ParamKind::kFloat, BEHAVIOUR_PARAM(CSetPar, values_[14])},
      {"AmmoMin", ParamKind::kFloat, BEHAVIOUR_PARAM(CSetPar, values_[15])},
      {"AmmoPar", ParamKind::kFloat, BEHAVIOUR_PARAM(CSetPar, values_[16])},
      {"AmmoMax", ParamKind::kFloat, BEHAVIOUR_PARAM(CSetPar, values_[17])},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// Old records of the faction are removed before the new one is added, so activating again does not
// pile them up.
bool CSetPar::OnActivate() {
  CScoreKeeper& keeper = CScoreKeeper::Get();
  keeper.RemovePars(faction_);
  // Must be read before the loop below overwrites values_.
  const float geneva = values_[14];
  // Each group starts at 0 and has equal par and maximum. With a GenevaMax of 20, entries 12 to 14
  // become 0, 20, 20, whatever GenevaMin and GenevaPar said.
  const float fixed[18] = {0.0f, 0.015f, 0.015f, 0.0f, 0.65f, 0.65f, 0.0f, 0.95f,  0.95f,
                           0.0f, 1.0f,   1.0f,   0.0f, geneva, geneva, 0.0f, 0.95f, 0.95f};
  CScoreKeeper::ParRecord record;
  record.faction = faction_;
  // The values go into the member too. Entry 14 gets its own value back, so a second activation
  // builds the same record.
  for (size_t i = 0; i < 18; ++i) record.values[i] = values_[i] = fixed[i];
  keeper.AddPar(record);
  LOG_INFO(logcat::kScript, "par of faction 0x%08X set: kill par %.3f, geneva max %.1f", faction_, static_cast<double>(values_[1]),
           static_cast<double>(geneva));
  return false;
}

// --- CSetLevelGlobals ------------------------------------------------------------

void CSetLevelGlobals::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CSetLevelGlobals> kKeys[] = {
      {"SinglePlayerFaction", ParamKind::kHash, BEHAVIOUR_PARAM(CSetLevelGlobals, faction_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// Works at load, without any activation, and sets both places that hold the faction. A record
// without the key writes 0 to both.
void CSetLevelGlobals::OnLoaded() {
  CPlayerManager::Get().current_faction = faction_;
  MissionLevelGlobals = faction_;
  LOG_INFO(logcat::kScript, "level globals: single-player faction 0x%08X", faction_);
}
