/*
 * Puts box areas of the level on the command cursor and takes them off again when a condition
 * fires. CActivateCursor lists one area of a chosen type on activation, and its hide trigger
 * removes it. CActivateStrikeCursor first waits for a condition, then lists a strike zone, and on
 * a hit sets a manual trigger and removes the zone. Both keep a copy of the area they listed
 * together with a flag, because removal needs that same area and must happen only after a
 * successful add. After a load the listing is rebuilt from the saved state.
 */
#include "script/actions/cursor_behaviours.h"

#include <cstdio>

#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "script/actions/behaviour_lookups.h"
#include "script/cinematic_triggers.h"
#include "script/manual_trigger.h"
#include "script/npc/entity_script.h"
#include "script/behaviour_params.h"
#include "script/level_triggers.h"
#include "script/npc/cursor_target.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"

REGISTER_SCRIPT_DESCRIPTOR(CActivateCursor, "[CActivateCursorDescriptor]")
SCRIPT_MEMBER_CALLBACK(CActivateCursor, OnHide);
REGISTER_SCRIPT_DESCRIPTOR(CActivateStrikeCursor, "[CActivateStrikeCursorDescriptor]")
SCRIPT_MEMBER_CALLBACK(CActivateStrikeCursor, OnActivateCursor);
SCRIPT_MEMBER_CALLBACK(CActivateStrikeCursor, OnCursorHit);

namespace {

const char* TypeName(uint32_t type) {
  switch (type) {
    case CActivateCursor::kExitCursor:
      return "exit";
    case CActivateCursor::kTemporaryNoGo:
      return "temporary no-go";
    case CActivateCursor::kPermanentNoGo:
      return "permanent no-go";
    case CActivateCursor::kActivateManualTrigger:
      return "manual-trigger target";
    default:
      return "unknown";
  }
}
}  // namespace

CActivateCursor::CActivateCursor() = default;

CActivateCursor::~CActivateCursor() {
  // Must run before target_ is dropped, since an area of the manual-trigger type is switched off
  // through it. Passing true also removes a permanent no-go area.
  TakeAreaOff(true);
  target_.reset();
}

void CActivateCursor::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CActivateCursor> kKeys[] = {
      {"Type", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCursor, type_)},
      {"Area", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCursor, area_)},
      {"HideTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCursor, hide_trigger_)},
      {"Cinematic", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCursor, cinematic_)},
      {"EventCinematic", ParamKind::kInt, BEHAVIOUR_PARAM(CActivateCursor, event_cinematic_)},
      {"ManualTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCursor, manual_trigger_)},
      {"textCRC", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateCursor, text_)},
  };
  // "<None>" becomes 0, so that later code sees no text instead of the hash of that word. The test
  // runs after any key the table accepts, not only after "textCRC".
  if (ReadParamTable(*this, kKeys, key, value) && text_ == CrcStringConst("<None>")) text_ = 0;
}

// The flag decides only whether OnActivate runs; the area is shown for false as well.
void CActivateCursor::Activate(bool on) {
  SetActivated(on);
  if (on) OnActivate();
  ShowArea(true);
}

void CActivateCursor::OnAfterLoad() {
  CBehavior::OnAfterLoad();
  if (!IsActivated()) return;
  // The snapshot brought the pending hide back with it; an area whose hide
  // already ran stays off the cursor, except a permanent no-go area.
  const bool hide_pending = AdoptPendingTrigger(*this, kOnHideCallback, hide_condition_);
  // A hide trigger that exists but has no pending callback means that the hide has already run.
  // Without a hide trigger GetTrigger gives an empty one, so the area counts as not hidden and is
  // listed again.
  const bool hidden = !hide_pending && !CScriptManager::Get().GetTrigger(hide_trigger_).IsEmpty();
  if (hidden && type_ != kPermanentNoGo) {
    shown_ = 0;
    return;
  }
  // False, because the pending hide came back with the snapshot and would otherwise be scheduled a
  // second time.
  ShowArea(false);
  // ShowArea has just set the flag to 1. A permanent no-go area is back on the cursor here, yet
  // still counts as hidden.
  if (hidden) shown_ = 0;
}

void CActivateCursor::ShowArea(bool watch_hide) {
  CScriptManager& scripts = CScriptManager::Get();
  ReplaceHeldTrigger(area_trigger_, scripts.GetTrigger(area_));
  if (watch_hide) ReplaceHeldTrigger(hide_condition_, scripts.GetTrigger(hide_trigger_));
  // Tells that showing was asked for, not that it worked: an area that is not found ends with
  // shown_ 1 and listed_ 0. TakeAreaOff goes by listed_.
  shown_ = 1;
  const auto* box = dynamic_cast<const CLevelBoxRecord*>(scripts.FindLevelTriggerRecord(area_));
  if (area_trigger_.IsEmpty() || box == nullptr) {
    LogUnresolvedName(*this, "Area", area_, "box trigger");
  } else if (listed_ != 0 && type_ == kPermanentNoGo) {
    // Still listed from before (hiding leaves it): nothing to add.
  } else {
    // An area shown before leaves its list first, so a second activation
    // does not list it twice.
    TakeAreaOff(false);
    CursorArea area = CursorArea::OfBox(*box);
    area.cinematic_hash = cinematic_;
    // Only the value 1 sets the flag; any other number, 2 for example, counts as 0.
    area.event_flag = event_cinematic_ == 1 ? 1 : 0;
    CCommandCursor& cursor = CCommandCursor::Get();
    bool added = false;
    switch (type_) {
      case kExitCursor:
        cursor.SetExitAreasActive();
        added = cursor.AddExitArea(area);
        break;
      case kTemporaryNoGo:
        added = cursor.AddTemporaryNoGo(area);
        break;
      case kPermanentNoGo:
        added = cursor.AddPermanentNoGo(area);
        break;
      case kActivateManualTrigger:
        // The target is made once and then kept, as hiding only switches it off. Showing the area
        // again switches the same one on, with the trigger, area and text of its first setup.
        if (target_ == nullptr) {
          target_.reset(CCursorTarget::Create());
          target_->Setup(manual_trigger_, area_, text_);
        }
        added = target_->SwitchOn();
        break;
      default:
        break;
    }
    // The area is remembered only when the cursor took it, so a refused one is not removed later.
    if (added) {
      cursor_area_ = area;
      listed_ = 1;
    }
    LOG_INFO(logcat::kScript, "behaviour 0x%08X: %s area 0x%08X %s", NameHash(), TypeName(type_), area_,
             added ? "on the command cursor" : "not added");
  }
  // Reached for an area that was not found too, so the hide callback still runs and clears shown_.
  if (watch_hide && !hide_condition_.IsEmpty()) ScheduleCallback(kOnHideCallback, hide_condition_, 0.0f);
}

void CActivateCursor::TakeAreaOff(bool destroying) {
  // Makes repeated calls harmless, for instance the destructor after a hide that already removed
  // the area.
  if (listed_ == 0) return;
  CCommandCursor& cursor = CCommandCursor::Get();
  switch (type_) {
    case kExitCursor:
      cursor.RemoveExitArea(cursor_area_);
      break;
    case kTemporaryNoGo:
      cursor.RemoveTemporaryNoGo(cursor_area_);
      break;
    case kPermanentNoGo:
      // Hiding leaves a permanent no-go area; only the behaviour's end
      // takes it off.
      if (!destroying) return;
      cursor.RemovePermanentNoGo(cursor_area_);
      break;
    case kActivateManualTrigger:
      if (target_ != nullptr) target_->SwitchOff();
      break;
    default:
      break;
  }
  listed_ = 0;
  cursor_area_ = CursorArea{};
}

// For a permanent no-go area only shown_ changes, since TakeAreaOff(false) leaves it listed.
// DescribeState then reads "hidden, on the cursor".
bool CActivateCursor::OnHide() {
  shown_ = 0;
  TakeAreaOff(false);
  LOG_INFO(logcat::kScript, "behaviour 0x%08X: %s area 0x%08X hidden", NameHash(), TypeName(type_), area_);
  return false;
}

std::string CActivateCursor::DescribeState() const {
  char line[160];
  std::snprintf(line, sizeof line, "%s area 0x%08X %s%s", TypeName(type_), area_, shown_ ? "shown" : "hidden",
                listed_ ? ", on the cursor" : "");
  return line;
}

// --- CActivateStrikeCursor -------------------------------------------------------------

CActivateStrikeCursor::~CActivateStrikeCursor() {
  // Comes first, while zone_area_ still names the area to remove; the triggers are let go
  // afterwards.
  TakeZoneOff();
  zone_trigger_ = CTrigger();
  activation_ = CTrigger();
  triggers_.Clear();
}

void CActivateStrikeCursor::ReadParam(const char* key, const char* value) {
  static const ParamKey<CActivateStrikeCursor> kKeys[] = {
      {"Trigger", ParamKind::kTriggerEntry, BEHAVIOUR_PARAM(CActivateStrikeCursor, triggers_)},
      {"ManualTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateStrikeCursor, manual_trigger_)},
      {"TargetZoneTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateStrikeCursor, target_zone_)},
      {"UseTriggerList", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateStrikeCursor, use_trigger_list_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// The cursor is not touched here: the zone goes on in OnActivateCursor, when the condition fires.
// An empty condition schedules nothing, and the flag passed in has no influence.
void CActivateStrikeCursor::Activate(bool) {
  const CTrigger condition =
      use_trigger_list_ != 0 ? triggers_.Build(NameHash()) : CManualTrigger::Create(true, true, 0);
  ReplaceHeldTrigger(activation_, condition);
  if (!activation_.IsEmpty()) ScheduleCallback(kOnActivateCursorCallback, activation_, 0.0f);
}

void CActivateStrikeCursor::PutZoneOn() {
  CScriptManager& scripts = CScriptManager::Get();
  ReplaceHeldTrigger(zone_trigger_, scripts.GetTrigger(target_zone_));
  const auto* box = dynamic_cast<const CLevelBoxRecord*>(scripts.FindLevelTriggerRecord(target_zone_));
  // Set from the trigger alone, so a zone whose trigger exists but is no box still counts as held
  // and is saved that way.
  zone_held_ = !zone_trigger_.IsEmpty();
  if (box == nullptr) {
    LogUnresolvedName(*this, "TargetZoneTrigger", target_zone_, "box trigger");
    return;
  }
  // Removes a zone listed earlier, so that it is not on the cursor twice. The call also clears
  // zone_held_, which is why the flag is set again right after it.
  TakeZoneOff();
  zone_held_ = true;
  zone_area_ = CursorArea::OfBox(*box);
  zone_listed_ = CCommandCursor::Get().AddStrikeArea(zone_area_);
}

// The trigger reference stays, as only the cursor entry and its flags are dealt with here;
// OnCursorHit and the destructor drop zone_trigger_ themselves.
void CActivateStrikeCursor::TakeZoneOff() {
  if (zone_listed_) CCommandCursor::Get().RemoveStrikeArea(zone_area_);
  zone_listed_ = false;
  zone_held_ = false;
  zone_area_ = CursorArea{};
}

bool CActivateStrikeCursor::OnActivateCursor() {
  PutZoneOn();
  // The wait for the hit starts even if the zone could not be listed.
  ScheduleCallback(kOnCursorHitCallback, CSpecialAssetTrigger::Create(), 0.0f);
  LOG_INFO(logcat::kScript, "strike cursor 0x%08X: zone 0x%08X %s", NameHash(), target_zone_,
           zone_listed_ ? "on the command cursor" : "not added");
  return false;
}

bool CActivateStrikeCursor::OnCursorHit() {
  CManualTrigger::SetByName(manual_trigger_, true, 0);
  TakeZoneOff();
  zone_trigger_ = CTrigger();
  LOG_INFO(logcat::kScript, "strike cursor 0x%08X: hit; sets 0x%08X", NameHash(), manual_trigger_);
  return false;
}

void CActivateStrikeCursor::Serialize(CBitStream& stream, int pass) {
  CScript::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(zone_held_ ? 1u : 0u, 1);
  } else if (pass == 5) {
    // One bit must be left: at position 99 of 100 it is read, at 100 the load fault is noted and
    // zone_held_ stays as it was. The sum is done in 64 bits so that adding 1 cannot wrap round.
    if (uint64_t{stream.GetPosition()} + 1 > stream.GetSize()) return NoteScriptLoadFault("a strike cursor");
    zone_held_ = stream.ReadBits(1) != 0;
  }
}

void CActivateStrikeCursor::OnAfterLoad() {
  // Copied first because TakeZoneOff clears the flag. Only this one bit is saved, so PutZoneOn
  // looks the trigger and the box up again by name.
  const bool held = zone_held_;
  TakeZoneOff();
  if (held) PutZoneOn();
}
