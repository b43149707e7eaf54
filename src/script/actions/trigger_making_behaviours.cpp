/*
 * Turns things observed in the running game (HUD state, cursor, counters, team ammunition, a
 * soldier's condition) into values of manual triggers found by name. Parameters are read into
 * fields first, because activation resolves the names in them and schedules callbacks that
 * evaluate the source and end in WriteNamedTrigger. The HUD and cursor kinds share a base whose
 * two detectors alternate and write when a state is reached, while the counter, ammunition and
 * status kinds poll with a single callback. A callback returns true to go on polling and false to
 * stop. Each object keeps the last value it wrote, with -1 for none.
 */
#include "script/actions/trigger_making_behaviours.h"

#include <cstring>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/recording.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_state_machine.h"
#include "hud/precision_cursor.h"
#include "input/order_cursors.h"
#include "input/radial_menu_controller.h"
#include "net/net_session.h"
#include "rules/faction_manager.h"
#include "script/actions/behaviour_lookups.h"
#include "script/box_trigger.h"
#include "script/expression.h"
#include "script/level_triggers.h"
#include "script/manual_trigger.h"
#include "script/npc/entity_script.h"
#include "script/npc/group_manager.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/timer_trigger.h"
#include "world/ammo_pool.h"
#include "world/core.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CCreateMultiTrigger, "[CCreateMultiTriggerDescriptor]")
SCRIPT_MEMBER_CALLBACK(CCreateMultiTrigger, OnDetectStateTrue);
SCRIPT_MEMBER_CALLBACK(CCreateMultiTrigger, OnDetectStateFalse);
REGISTER_SCRIPT_DESCRIPTOR(CCreateMoveCursorTrigger, "[CCreateMoveCursorTriggerDescriptor]")
SCRIPT_MEMBER_CALLBACK(CCreateMoveCursorTrigger, OnDetectStateTrue);
SCRIPT_MEMBER_CALLBACK(CCreateMoveCursorTrigger, OnDetectStateFalse);
REGISTER_SCRIPT_DESCRIPTOR(CCreateCounterTrigger, "[CCreateCounterTriggerDescriptor]")
SCRIPT_MEMBER_CALLBACK(CCreateCounterTrigger, Update);
REGISTER_SCRIPT_DESCRIPTOR(CCreateNoAmmoTrigger, "[CCreateNoAmmoTriggerDescriptor]")
SCRIPT_MEMBER_CALLBACK(CCreateNoAmmoTrigger, Update);
REGISTER_SCRIPT_DESCRIPTOR(CCreateStatusTrigger, "[CCreateStatusTriggerDescriptor]")
SCRIPT_MEMBER_CALLBACK(CCreateStatusTrigger, OnUpdate);

bool InNetworkGame() { return CNetSession::IsNetworkedType(CNetSession::Get().GameType()); }

// The trigger is set on every call, and only the log line depends on a change. The caller owns
// last_written and should start it at -1, which equals neither 0 nor 1, so the first write is
// logged whatever its value.
void WriteNamedTrigger(uint32_t name_hash, bool value, int32_t& last_written, const char* writer,
                       uint32_t writer_name) {
  const int32_t now = value ? 1 : 0;
  if (now != last_written)
    LOG_INFO(logcat::kScript, "%s 0x%08X writes %s to %s (0x%08X)", writer, writer_name, value ? "true" : "false",
             TriggerLabel(name_hash), name_hash);
  last_written = now;
  CManualTrigger::SetByName(name_hash, value, 0);
}

// --- the detector pair -------------------------------------------------------------

CDetectorTrigger::~CDetectorTrigger() = default;

void CDetectorTrigger::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CDetectorTrigger> kKeys[] = {
      {"ManualTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CDetectorTrigger, driven_name_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// The driven trigger is looked up and the poll condition replaced even when switching off; only
// switching on schedules the detectors. BeforeActivate runs first so that a derived kind has its
// own triggers before a detector can run.
void CDetectorTrigger::Activate(bool on) {
  BeforeActivate();
  driven_ = CScriptManager::Get().GetTrigger(driven_name_);
  ReplaceHeldTrigger(poll_, CManualTrigger::Create(true, true, 0));
  SetActivated(on);
  if (!on) return;
  OnActivate();
  // Both detectors start together because the current state is not known yet. Whichever finds its
  // state reached first cancels the other in Detect.
  ScheduleCallback(TrueCallback(), poll_, 0.0f);
  ScheduleCallback(FalseCallback(), poll_, 0.0f);
  LOG_INFO(logcat::kScript, "%s 0x%08X activated: drives %s (0x%08X)", KindLabel(), NameHash(),
           TriggerLabel(driven_name_), driven_name_);
}

// Returning true leaves this detector polling. On success it returns false and only the opposite
// detector is scheduled, so the trigger is written once per change of state and not at each poll.
bool CDetectorTrigger::Detect(bool wanted) {
  // What only this console sees never drives the scripts of a network match,
  // nor those of its replay, which must meet the match's own state.
  if (ReadsLocalView() && (InNetworkGame() || WatchingNetworkMatchRecording())) return true;
  if (!ReachesState(wanted)) return true;
  WriteNamedTrigger(driven_name_, wanted, last_written_, KindLabel(), NameHash());
  // On the first success the opposite detector is still waiting from Activate, and this drops it.
  // It has to come before ScheduleCallback, or the entry just made for the next turn would be
  // cancelled as well.
  CScriptManager::Get().CancelEntriesFor(this);
  ScheduleCallback(wanted ? FalseCallback() : TrueCallback(), poll_, 0.0f);
  return false;
}

// Only the name lookups are repeated here. No detector is scheduled and the poll condition is left
// as it is.
void CDetectorTrigger::OnAfterLoad() {
  BeforeActivate();
  driven_ = CScriptManager::Get().GetTrigger(driven_name_);
}

// --- CCreateMultiTrigger -----------------------------------------------------------

void CCreateMultiTrigger::ReadParam(const char* key, const char* value) {
  CDetectorTrigger::ReadParam(key, value);
  static const ParamKey<CCreateMultiTrigger> kKeys[] = {
      {"HUDState", ParamKind::kHash, BEHAVIOUR_PARAM(CCreateMultiTrigger, condition_)},
      {"TrueDelay", ParamKind::kFloat, BEHAVIOUR_PARAM(CCreateMultiTrigger, true_delay_)},
      {"FalseDelay", ParamKind::kFloat, BEHAVIOUR_PARAM(CCreateMultiTrigger, false_delay_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

namespace {

// The HUD states a multi trigger names, and the radial menus.
constexpr const char* kHudStates[] = {"Dummy",         "GPS",       "Grenade",          "Precision",
                                      "TeamInactive",  "TeamMovementCursor", "TeamRadar", "TeamTargetSector",
                                      "VehicleInactive", "VehicleMove", "VehicleTarget", "VehiclePrecision"};
constexpr const char* kRadialMenus[] = {"TeamPickCover",        "TeamPickMoveFireTeams", "PickTeam",
                                        "GrenadePickTypeThrow", "VehiclePickTargeting", "TeamPickTargeting",
                                        "TeamPickMove"};

// Whether the HUD's current state is the state of that short name (the
// state classes are named "HUDState" and the short name).
bool HudStateIs(const char* short_name) {
  const CHUDState* current = CHUDStateMachine::Get().Current();
  // With no current state every HUD name compares as false, so the condition reads as "does not
  // hold" and not as undecided.
  if (current == nullptr) return false;
  const char* name = current->Name();
  // The prefix is 8 characters long, so "HUDStateGPS" leaves "GPS" to compare with the short name.
  // The prefix test comes first because it proves that name + 8 still lies within the string, at
  // worst on its terminator.
  return std::strncmp(name, "HUDState", 8) == 0 && CrcString(0, name + 8) == CrcString(0, short_name);
}

}  // namespace

// The configured hash is tried against the state names, then the special names, then the radial
// menus, and the first match decides. A result of -1 equals neither value that ReachesState asks
// for, so an unknown name leaves both detectors polling without a write.
int CCreateMultiTrigger::EvaluateCondition() const {
  for (const char* state : kHudStates)
    if (condition_ == CrcString(0, state)) return HudStateIs(state) ? 1 : 0;
  // "SpawnMap" has no state of its own here: it holds exactly when "TeamRadar" does.
  if (condition_ == CrcStringConst("SpawnMap")) return HudStateIs("TeamRadar") ? 1 : 0;
  // Being in the precision state is not enough: the zoom blend must have arrived at exactly 1.0,
  // so a blend of 0.99 still gives 0.
  if (condition_ == CrcStringConst("PrecisionLock"))
    return HudStateIs("Precision") && CPrecisionCursor::Get().zoom_blend == 1.0f ? 1 : 0;
  for (const char* menu : kRadialMenus)
    if (condition_ == CrcString(0, menu)) return IsRadialMenuOpen(condition_) ? 1 : 0;
  if (condition_ == CrcStringConst("BuddyTeam")) {
    const CAISoldier* soldier = AISoldierOfCore(CHUDController::Get().ControlledUnit());
    CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
    // Without a controlled AI soldier or a team the question has no answer, so -1 keeps the
    // trigger at its last value, where 0 would write false.
    if (team == nullptr) return -1;
    return team->IsBuddyTeam() ? 1 : 0;
  }
  if (condition_ == CrcStringConst("ZOOM")) return CCommandCursor::Get().camera_zoomed ? 1 : 0;
  return -1;
}

// The wanted state must hold without a break for longer than its delay. Each detector keeps the
// time at which its state was last seen not to hold, and every poll that fails moves that time
// forward, which restarts the wait.
bool CCreateMultiTrigger::ReachesState(bool wanted) {
  const float now = ScriptGameTime();
  const bool holds = EvaluateCondition() == (wanted ? 1 : 0);
  float& last_not = wanted ? last_not_true_ : last_not_false_;
  if (!holds) {
    last_not = now;
    return false;
  }
  // The comparison is strict. With a true delay of 2 and the state last missing at 10.0, a poll at
  // 12.0 gives 2 > 2 and waits, while one at 12.1 succeeds. Even a zero delay needs game time to
  // have passed since the last failing poll.
  return now - last_not > (wanted ? true_delay_ : false_delay_);
}

// --- CCreateMoveCursorTrigger ------------------------------------------------------

CCreateMoveCursorTrigger::~CCreateMoveCursorTrigger() = default;

// Maps a name hash to the number that CursorTest compares with the cursor's hover kind. The
// numbers have gaps, so they must be kept as listed and not derived from an entry's position.
int32_t CCreateMoveCursorTrigger::TargetTypeOf(uint32_t name_hash) {
  struct Entry {
    uint32_t hash;
    int32_t type;
  };
  static const Entry kTypes[] = {
      {0x4C4B565A, 0},  {CrcStringConst("Corner"), 2},  {CrcStringConst("Door"), 3},
      {CrcStringConst("Window"), 4},  {CrcStringConst("Cover"), 5},   {CrcStringConst("Stairs"), 6},
      {CrcStringConst("Aid"), 12},    {CrcStringConst("CASEVAC"), 13}, {CrcStringConst("Ammo"), 14},
      {CrcStringConst("Casevac_Ammo"), 15}, {0x27850DA1, 17},         {0x04E99C07, 18},
      {0x13590E09, 19},
  };
  for (const Entry& entry : kTypes)
    if (entry.hash == name_hash) return entry.type;
  return -1;
}

void CCreateMoveCursorTrigger::ReadParam(const char* key, const char* value) {
  CDetectorTrigger::ReadParam(key, value);
  static const ParamKey<CCreateMoveCursorTrigger> kKeys[] = {
      {"BoxTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CCreateMoveCursorTrigger, box_name_)},
  };
  if (ReadParamTable(*this, kKeys, key, value)) return;
  // This key is handled apart from the table because its name has to be translated to a number,
  // where a table entry would store the bare hash. A name missing from TargetTypeOf gives -1,
  // which accepts any target.
  if (key != nullptr && value != nullptr && strcasecmp(key, "CursorType") == 0) {
    NoteParamKey(true, true);
    target_type_ = TargetTypeOf(ReadNameValue(value));
  }
}

// Called from both Activate and OnAfterLoad in the base, so the box is looked up again after a
// load too.
void CCreateMoveCursorTrigger::BeforeActivate() { box_ = CScriptManager::Get().GetTrigger(box_name_); }

bool CCreateMoveCursorTrigger::CursorTest() const {
  const CCommandCursor& cursor = CCommandCursor::Get();
  if (cursor.mode == kCursorOff) return false;
  CExpression* box = box_.Get();
  // The place test applies only when the name led to a box trigger with a record. The type is
  // checked before the static_cast, and a missing trigger or one of another type leaves just the
  // mode and target tests.
  if (box != nullptr && box->GetType() == CBoxTrigger::kTypeHash) {
    // The holder is a temporary wrapper around the box's record. No unit is passed to the test,
    // only the cursor's position.
    const CBoxHolder holder{static_cast<const CBoxTrigger*>(box)->Record(), 0, 0};
    if (holder.record != nullptr && !BoxRecordContainsUnit(holder, nullptr, cursor.position)) return false;
  }
  // For "Door" the wanted type is 3, so only a hover kind of 3 passes; -1 skips the comparison.
  return target_type_ == -1 || static_cast<int32_t>(cursor.hover_kind) == target_type_;
}

// --- CCreateCounterTrigger ---------------------------------------------------------

CCreateCounterTrigger::~CCreateCounterTrigger() { HoldTimer(CTrigger()); }

// Keeps AddWatcher and RemoveWatcher paired, so this object accounts for at most one watcher, on
// the timer it holds. Passing an empty trigger releases the timer, which is how the destructor
// uses it.
void CCreateCounterTrigger::HoldTimer(const CTrigger& timer) {
  // Activating again or loading with the same timer must not touch its watchers: removing and
  // re-adding could leave the timer unwatched for a moment.
  if (timer.Get() == timer_.Get()) return;
  if (CExpression* held = timer_.Get()) held->RemoveWatcher();
  timer_ = timer;
  if (CExpression* held = timer_.Get()) held->AddWatcher();
}

void CCreateCounterTrigger::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CCreateCounterTrigger> kKeys[] = {
      {"ManualTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CCreateCounterTrigger, driven_name_)},
      {"CounterType", ParamKind::kHash, BEHAVIOUR_PARAM(CCreateCounterTrigger, counter_type_)},
      {"TicketOwner", ParamKind::kHash, BEHAVIOUR_PARAM(CCreateCounterTrigger, ticket_owner_)},
      {"CounterInitialValue", ParamKind::kInt, BEHAVIOUR_PARAM(CCreateCounterTrigger, initial_value_)},
      {"TimerTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CCreateCounterTrigger, timer_name_)},
      {"CompareType", ParamKind::kHash, BEHAVIOUR_PARAM(CCreateCounterTrigger, compare_)},
      {"Value", ParamKind::kInt, BEHAVIOUR_PARAM(CCreateCounterTrigger, value_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// False means only that the counter type is unknown. A timer, faction or slot that was not found
// still returns true, and ReadCounter reports its absence at each update.
bool CCreateCounterTrigger::ResolveSource() {
  driven_ = CScriptManager::Get().GetTrigger(driven_name_);
  switch (counter_type_) {
    case kTimer:
      // Watched while held: a timer only runs while something waits on it,
      // and a counter may be the only reader of its timer.
      HoldTimer(CScriptManager::Get().GetTrigger(timer_name_));
      return true;
    case kFactionReserves:
      faction_ = CFactionManager::Get().FindFaction(ticket_owner_);
      return true;
    case kSlotTickets:
      slot_ = CFactionManager::Get().FindSlot(ticket_owner_);
      return true;
    case kCounter:
      return true;
    default:
      return false;
  }
}

// The flag decides the stored state and the OnActivate call, while polling starts either way. The
// counter is not reset here, so a plain counter goes on from the value it already has.
void CCreateCounterTrigger::Activate(bool on) {
  SetActivated(on);
  if (on) OnActivate();
  if (!ResolveSource()) {
    LOG_WARN(logcat::kScript, "counter trigger 0x%08X: unknown counter type 0x%08X; it counts nothing", NameHash(),
             counter_type_);
    return;
  }
  ScheduleCallback(kUpdateCallback, CManualTrigger::Create(true, true, 0), 0.0f);
  LOG_INFO(logcat::kScript, "counter trigger 0x%08X: drives %s (0x%08X), compares with %d", NameHash(),
           TriggerLabel(driven_name_), driven_name_, value_);
}

bool CCreateCounterTrigger::ReadCounter() {
  switch (counter_type_) {
    case kTimer: {
      CExpression* expression = timer_.Get();
      if (expression == nullptr) return false;
      // A held trigger that is not a timer counts as 0 and is still compared, unlike a missing
      // one, which stops the write for that update.
      if (expression->GetType() != CTimerTrigger::kTypeHash) {
        counter_ = 0;
        return true;
      }
      const auto* timer = static_cast<const CTimerTrigger*>(expression);
      const float whole = static_cast<float>(static_cast<int32_t>(timer->Duration()));
      // Counts upward in whole seconds, ending at the truncated duration. With a duration of 90.5
      // and 45.25 elapsed, the fraction 0.5 times 90 gives 45; past the end the fraction is held
      // at 1 and the count stays 90. The test for a positive duration also prevents a division by
      // zero, and a zero duration counts 0.
      const float fraction =
          timer->Duration() > 0.0f && timer->Elapsed() <= timer->Duration() ? timer->Elapsed() / timer->Duration() : 1.0f;
      counter_ = static_cast<int32_t>(fraction * whole);
      return true;
    }
    case kFactionReserves:
      if (faction_ == nullptr) return false;
      counter_ = faction_->GetReserves();
      return true;
    case kSlotTickets:
      if (slot_ == nullptr) return false;
      counter_ = slot_->GetTickets();
      return true;
    // A plain counter has no source to read: counter_ already holds what SetCounter or a load put
    // there.
    default:
      return true;
  }
}

bool CCreateCounterTrigger::Update() {
  if (counter_type_ != kTimer && counter_type_ != kFactionReserves && counter_type_ != kSlotTickets &&
      counter_type_ != kCounter)
    return false;
  // A timer, faction or slot that the record names but the level lacks
  // gives no count: nothing is written.
  if (!ReadCounter()) return true;
  bool result = false;
  // The counter is the left operand and the configured value the right one: a counter of 3 against
  // a value of 5 is false for ">=" and true for "<=".
  switch (compare_) {
    case 0x45DB2100:  // ">="
      result = counter_ >= value_;
      break;
    case 0x5408AB08:  // "="
      result = counter_ == value_;
      break;
    case 0xE529BF0F:  // "<="
      result = counter_ <= value_;
      break;
    // Returning before the write leaves the driven trigger at its last value, and false ends the
    // polling, so the warning is not repeated at every update.
    default:
      LOG_WARN(logcat::kScript, "counter trigger 0x%08X: unknown comparison 0x%08X; it stops", NameHash(), compare_);
      return false;
  }
  // Must stay ahead of WriteNamedTrigger, which updates last_written_; after that call the change
  // could no longer be seen.
  if ((result ? 1 : 0) != last_written_)
    LOG_INFO(logcat::kScript, "counter trigger 0x%08X: counter %d against %d", NameHash(), counter_, value_);
  WriteNamedTrigger(driven_name_, result, last_written_, "counter trigger", NameHash());
  return true;
}

// Pass 4 writes and pass 5 reads, so both must handle the same bits in the same order.
void CCreateCounterTrigger::Serialize(CBitStream& stream, int pass) {
  CBehavior::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(counter_), 32);
  } else if (pass == 5) {
    // The sum is made in 64 bits so that it cannot wrap. At position 100 in a stream of 128 bits,
    // 132 exceeds the size, and the fault is noted with counter_ unchanged.
    if (uint64_t{stream.GetPosition()} + 32 > stream.GetSize()) return NoteScriptLoadFault("a counter trigger");
    counter_ = static_cast<int32_t>(stream.ReadBits(32));
  }
}

// Going through ResolveSource also puts the watcher on the timer, not just the pointers back.
// Nothing is scheduled here.
void CCreateCounterTrigger::OnAfterLoad() { ResolveSource(); }

// --- CCreateNoAmmoTrigger ----------------------------------------------------------

CCreateNoAmmoTrigger::~CCreateNoAmmoTrigger() = default;

// The result is the index handed to the ammunition pool in Update, so an entry's number must match
// the pool's own numbering.
int32_t CCreateNoAmmoTrigger::AmmoKindOf(uint32_t name_hash) {
  struct Entry {
    uint32_t hash;
    int32_t kind;
  };
  static const Entry kKinds[] = {
      {CrcStringConst("M4"), 0},     {CrcStringConst("AK47"), 1},         {CrcStringConst("M24"), 2},
      {CrcStringConst("HKPSG1"), 3}, {CrcStringConst("FragGrenade"), 4}, {CrcStringConst("SmokeGrenade"), 5},
      {CrcStringConst("M203"), 6},   {CrcStringConst("RPG7"), 7},         {CrcStringConst("RPG27"), 8},
      {0x6AD0F1E5, 9},               {CrcStringConst("M1014"), 10},       {CrcStringConst("SMAW"), 11},
      {CrcStringConst("MINI50"), 12}, {CrcStringConst("SA7"), 13},
  };
  for (const Entry& entry : kKinds)
    if (entry.hash == name_hash) return entry.kind;
  return -1;
}

void CCreateNoAmmoTrigger::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CCreateNoAmmoTrigger> kKeys[] = {
      {"ManualTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CCreateNoAmmoTrigger, driven_name_)},
      {"Target", ParamKind::kHash, BEHAVIOUR_PARAM(CCreateNoAmmoTrigger, target_name_)},
  };
  if (ReadParamTable(*this, kKeys, key, value)) return;
  if (key != nullptr && value != nullptr && strcasecmp(key, "AmmoType") == 0) {
    NoteParamKey(true, true);
    const int32_t kind = AmmoKindOf(ReadNameValue(value));
    // An unknown name leaves the previous kind in place, which is 0 if none was set, so the -1
    // never reaches the pool lookup.
    if (kind >= 0) ammo_kind_ = kind;
  }
}

bool CCreateNoAmmoTrigger::OnActivate() {
  target_ = CSpawnManager::Get().FindCore(target_name_);
  return true;
}

// Polling starts even when switching off, but the target is looked up only when on. Without a
// target Update writes false.
void CCreateNoAmmoTrigger::Activate(bool on) {
  SetActivated(on);
  if (on) OnActivate();
  driven_ = CScriptManager::Get().GetTrigger(driven_name_);
  ScheduleCallback(kUpdateCallback, CManualTrigger::Create(true, true, 0), 0.0f);
}

void CCreateNoAmmoTrigger::OnAfterLoad() {
  driven_ = CScriptManager::Get().GetTrigger(driven_name_);
  // Follows the same rule as activation: only an active trigger has a target after a load.
  target_ = IsActivated() ? CSpawnManager::Get().FindCore(target_name_) : nullptr;
}

bool CCreateNoAmmoTrigger::Update() {
  bool result = false;
  // A target never found (or never looked up) counts as having ammunition.
  const CAISoldier* soldier = AISoldierOfCore(target_);
  // A soldier without a character is treated like one without a team, so the result stays false.
  CAITeam* team = soldier != nullptr && soldier->SoldierCharacter() != nullptr ? soldier->GetTeam() : nullptr;
  if (team != nullptr) {
    const CAmmoPool* pool = team->GetAmmoPool();
    // The count is the whole team's, not the target's own. A team without a pool is not regarded
    // as out of ammunition.
    result = pool != nullptr && pool->GetCount(ammo_kind_) == 0;
  }
  WriteNamedTrigger(driven_name_, result, last_written_, "no-ammo trigger", NameHash());
  return true;
}

// --- CCreateStatusTrigger ----------------------------------------------------------

CCreateStatusTrigger::~CCreateStatusTrigger() = default;

void CCreateStatusTrigger::ReadParam(const char* key, const char* value) {
  static const ParamKey<CCreateStatusTrigger> kKeys[] = {
      {"crcSoldier", ParamKind::kHash, BEHAVIOUR_PARAM(CCreateStatusTrigger, soldier_name_)},
      {"ManualTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CCreateStatusTrigger, driven_name_)},
      {"bCarrying", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CCreateStatusTrigger, carrying_)},
      {"bIncapacitated", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CCreateStatusTrigger, incapacitated_)},
      {"bWillBeReplaced", ParamKind::kFlagNonZero, BEHAVIOUR_PARAM(CCreateStatusTrigger, will_be_replaced_)},
      {"Watch", ParamKind::kHash, BEHAVIOUR_PARAM(CCreateStatusTrigger, watch_group_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// The flag is ignored: each call takes the trigger again and, if there is one, starts polling.
void CCreateStatusTrigger::Activate(bool) {
  ReplaceHeldTrigger(driven_, CScriptManager::Get().GetTrigger(driven_name_));
  if (driven_.IsEmpty()) {
    LOG_WARN(logcat::kScript, "status trigger 0x%08X: 0x%08X names no trigger; it writes nothing", NameHash(),
             driven_name_);
    return;
  }
  // Write skips a value equal to the last one, so this reset makes sure the first evaluation after
  // activation reaches the trigger.
  last_written_ = -1;
  soldier_ = CSpawnManager::Get().FindCore(soldier_name_);
  ScheduleCallback(kOnUpdateCallback, CManualTrigger::GetAlwaysTrue(), 0.0f);
  LOG_INFO(logcat::kScript, "status trigger 0x%08X enabled: soldier 0x%08X, drives %s (0x%08X)", NameHash(),
           soldier_name_, TriggerLabel(driven_name_), driven_name_);
}

// Unlike the other polling kinds, an unchanged value is not written again. If something else sets
// the same trigger, its value stands until the soldier's status changes.
void CCreateStatusTrigger::Write(bool value) {
  if ((value ? 1 : 0) == last_written_) return;
  WriteNamedTrigger(driven_name_, value, last_written_, "status trigger", NameHash());
}

// Decides whether a soldier who is down counts as down for good. The total adds one for each
// incapacitated member to the replacement counts of all members: 2 or less gives true, more than 3
// gives false, and exactly 3 depends on the order among those who are down. A missing or empty
// group gives true.
bool CCreateStatusTrigger::ReplacementRule(const CCore& soldier) const {
  const CGroupManager::Group* group = CGroupManager::Get().FindGroup(watch_group_);
  if (group == nullptr || group->units.empty()) return true;
  int64_t n = 0;
  bool candidate = false;
  for (const CCore* member : group->units) {
    if (member == nullptr) continue;
    const CAIActor* actor = member->GetAIActor();
    if (actor != nullptr && actor->IsIncapacitated()) {
      ++n;
      // Looks for another soldier who is down and comes earlier in the order. The strict
      // comparison keeps the soldier from counting against himself.
      if (member->control_kind == kCoreControlSoldier && member->replacement_order < soldier.replacement_order)
        candidate = true;
    }
    n += member->replacement_count;
  }
  if (n > 3) return false;
  if (n <= 2) return true;
  // Reached only with a total of 3. Say two members are down with orders 0 and 1 and the
  // replacement counts add up to 1: the one with order 0 gets true, the one with order 1 gets
  // false.
  return !candidate;
}

bool CCreateStatusTrigger::Evaluate() {
  // Looked up at every update, so a unit that appears under this name after activation is still
  // picked up.
  if (CCore* found = CSpawnManager::Get().FindCore(soldier_name_)) soldier_ = found;
  const CAISoldier* soldier = soldier_ != nullptr && soldier_->control_kind == kCoreControlSoldier ? AISoldierOfCore(soldier_)
                                                                                                   : nullptr;
  // A missing soldier, or a unit not under soldier control, is treated as incapacitated: the
  // result is true if that status was asked for, whatever the other flags say.
  if (soldier == nullptr) return incapacitated_ != 0;
  if (carrying_ != 0) {
    const CSoldier* body = soldier->SoldierCharacter();
    if (body == nullptr || body->CarriedSoldier() == nullptr) return false;
  }
  if (incapacitated_ != 0 && !soldier->IsIncapacitated()) return false;
  // The replacement rule matters only once the soldier is down. Until then, passing the tests
  // above is enough for true, and with no flag set any soldier found gives true.
  if (will_be_replaced_ == 0 || !soldier->IsIncapacitated()) return true;
  return ReplacementRule(*soldier_);
}

bool CCreateStatusTrigger::OnUpdate() {
  Write(Evaluate());
  return true;
}

void CCreateStatusTrigger::Serialize(CBitStream& stream, int pass) {
  CScript::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(soldier_ != nullptr ? soldier_->entity_id : 0u, 32);
    stream.WriteBits(static_cast<uint32_t>(last_written_), 32);
  } else if (pass == 5) {
    // Both 32-bit values are checked for together, so a short stream cannot restore one without
    // the other.
    if (uint64_t{stream.GetPosition()} + 64 > stream.GetSize()) return NoteScriptLoadFault("a status trigger");
    const uint32_t soldier = stream.ReadBits(32);
    const auto last = static_cast<int32_t>(stream.ReadBits(32));
    // Only -1, 0 and 1 can have been saved; -1 survives the trip through unsigned bits. The check
    // comes before either field is assigned, so a bad value leaves both as they were.
    if (last < -1 || last > 1) return NoteScriptLoadFault("a status trigger's last value");
    soldier_ = soldier != 0 ? CSpawnManager::Get().FindCore(soldier) : nullptr;
    last_written_ = last;
  }
}

// A disabled trigger holds nothing after a load. The restored last_written_ is kept, so an
// unchanged status is not written again.
void CCreateStatusTrigger::OnAfterLoad() {
  driven_ = IsEnabled() ? CScriptManager::Get().GetTrigger(driven_name_) : CTrigger();
}
