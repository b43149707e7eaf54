/*
 * Connects mission scripts to the player's reports: one kind files a report and withdraws it on an
 * end trigger, one replaces the current voice-over report, and one opens or closes the reporting
 * menu. CActivateReport gathers its settings, including an order, while its keys are read, and
 * hands them to CReportList in Activate. CActivateVOReport waits for a condition and then talks to
 * CVOReportManager. CForceReportMenu acts at once, and only when the unit the player controls
 * belongs to its group.
 */
#include "script/actions/report_behaviours.h"

#include <strings.h>

#include <cstdio>

#include "audio/vo_report_manager.h"
#include "core/debug/log.h"
#include "core/math/math_types.h"
#include "characters/human.h"
#include "hud/hud_controller.h"
#include "script/actions/behaviour_lookups.h"
#include "script/behaviour_params.h"
#include "script/level_triggers.h"
#include "script/manual_trigger.h"
#include "script/npc/group_manager.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "ui/ui_manager.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CActivateReport, "[CActivateReportDescriptor]")
SCRIPT_MEMBER_CALLBACK(CActivateReport, OnDeactivate);
REGISTER_SCRIPT_DESCRIPTOR(CActivateVOReport, "[CActivateVOReportDescriptor]")
SCRIPT_MEMBER_CALLBACK(CActivateVOReport, OnSetVOReport);
REGISTER_SCRIPT_DESCRIPTOR(CForceReportMenu, "[CForceReportMenuDescriptor]")

namespace {

// The value of a keyword among the words given; -1 for another word.
template <size_t N>
int32_t KeywordValue(const char* value, const char* const (&words)[N], const int32_t (&values)[N]) {
  char word[64] = {};
  ReadParamValue(ParamKind::kText, word, sizeof word, value);
  // Case is ignored, so "sprint" finds "Sprint". The two arrays are matched by position, and the
  // shared N makes the compiler reject lists of different lengths.
  for (size_t i = 0; i < N; ++i)
    if (strcasecmp(word, words[i]) == 0) return values[i];
  return -1;
}

// Stands in for the box's own half height in an order's area, so the height drawn in the level has
// no effect there.
constexpr float kAreaHalfHeight = 3.0f;

}  // namespace

// --- CActivateReport ------------------------------------------------------------------

void CActivateReport::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CActivateReport> kKeys[] = {
      {"reportCRC", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateReport, report_)},
      {"SetTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateReport, set_trigger_)},
      {"EndTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateReport, end_trigger_)},
      {"RemoveWhenSet", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateReport, remove_when_set_)},
      {"TeamMustEnterBoxTrigger", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateReport, box_report_)},
      {"TeamBoxTrigger", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateReport, box_trigger_)},
      {"MustStayInBoxTrigger", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateReport, must_stay_)},
      {"GiveToAll", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateReport, give_to_all_)},
      {"ord_GroupName", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateReport, order_.group)},
      {"ord_Path", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateReport, order_.path)},
      {"tur_VehicleName", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateReport, order_.turret_vehicle)},
      {"GiveOrder", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateReport, order_.give_order)},
      {"SetTurret", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateReport, order_.set_turret)},
      {"AddedCinematic", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateReport, cinematic_)},
      {"Waypoint", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateReport, waypoint_)},
  };
  // Each line with this key adds one more group, whereas the table's keys overwrite their earlier
  // value.
  if (ParamKeyIs(key, "GenericString")) {
    uint32_t group = 0;
    ReadParamValue(ParamKind::kHash, &group, 0, value);
    groups_.push_back(group);
  } else if (ParamKeyIs(key, "ord_MoveType")) {
    static const char* const kWords[] = {"SlowAdvance", "SlowEngage", "Sprint"};
    // Values follow the position of the words, so "SlowEngage" gives 0. As 0 is a real move type,
    // an unknown word has to be told apart by -1, and it leaves the earlier setting in place.
    static const int32_t kValues[] = {1, 0, 2};
    const int32_t move = KeywordValue(value, kWords, kValues);
    if (move >= 0) order_.move_type = move;
  } else if (ParamKeyIs(key, "ord_Order")) {
    static const char* const kWords[] = {"Hold", "Follow", "Hold_Steal", "MP_Form", "MP_Stay", "MP_Solo"};
    // The values are not consecutive: "MP_Form" is 5, and no word gives 3 or 4. A new word needs
    // its value at the same position in this array.
    static const int32_t kValues[] = {0, 1, 2, 5, 6, 7};
    const int32_t order = KeywordValue(value, kWords, kValues);
    if (order >= 0) order_.order = order;
  } else if (ParamKeyIs(key, "tur_Degrees")) {
    float degrees = 0.0f;
    ReadParamValue(ParamKind::kFloat, &degrees, 0, value);
    // The script gives degrees and the order keeps radians: 90 becomes about 1.571.
    order_.turret_angle = degrees * kDegreesToRadians;
  } else if (ParamKeyIs(key, "ord_Area")) {
    uint32_t area = 0;
    ReadParamValue(ParamKind::kHash, &area, 0, value);
    // The box is looked up while the key is being read, so its record must already be known to the
    // script manager by then. A name that finds no box record leaves the order's area fields as
    // they were.
    const auto* box =
        area != kNone ? dynamic_cast<const CLevelBoxRecord*>(CScriptManager::Get().FindLevelTriggerRecord(area))
                      : nullptr;
    if (box != nullptr) {
      Matrix44 matrix{};
      // Rows 0 to 2 take the box's axes and row 3 its centre, the layout in which a point is a row
      // vector multiplied from the left.
      for (int row = 0; row < 3; ++row) {
        matrix.At(row, 0) = box->Axis(row).x;
        matrix.At(row, 1) = box->Axis(row).y;
        matrix.At(row, 2) = box->Axis(row).z;
      }
      matrix.At(3, 0) = box->Centre().x;
      matrix.At(3, 1) = box->Centre().y;
      matrix.At(3, 2) = box->Centre().z;
      matrix.At(3, 3) = 1.0f;
      order_.area = matrix;
      // Only the x and z sizes come from the box: half sizes of (10, 8, 4) are stored as (10, 3,
      // 4).
      order_.half_sizes = Vector3{box->HalfSize(0), kAreaHalfHeight, box->HalfSize(2)};
      order_.has_area = 1;
    }
  } else {
    ReadParamTable(*this, kKeys, key, value);
  }
}

bool CActivateReport::GetWaypointPosition(Vector3* out) const {
  // A unit is preferred to a named point of the same hash, and the position is where it stands at
  // the moment of the call. A unit with neither human nor vehicle falls through to the named
  // point.
  if (CCore* unit = waypoint_ != 0 ? CSpawnManager::Get().FindCore(waypoint_) : nullptr) {
    CGameObject* body = unit->GetHuman() != nullptr ? static_cast<CGameObject*>(unit->GetHuman()) : unit->GetVehicle();
    if (body != nullptr) {
      *out = body->GetPosition();
      return true;
    }
  }
  if (const CNamedPoint* point = CScriptManager::Get().FindNamedRecord(waypoint_)) {
    *out = point->position;
    return true;
  }
  // The output is left untouched here, so the caller has to go by the result and not by the
  // position.
  return false;
}

void CActivateReport::Activate(bool on) {
  SetActivated(on);
  if (on) OnActivate();
  // An explicit "none" becomes 0 before GetWaypointPosition is called, because that method skips
  // the unit search only for 0.
  if (set_trigger_ == kNone) set_trigger_ = 0;
  if (cinematic_ == kNone) cinematic_ = 0;
  if (waypoint_ == kNone) waypoint_ = 0;
  Vector3 position{0.0f, 0.0f, 0.0f};
  const bool has_waypoint = GetWaypointPosition(&position);
  CReportList& reports = CReportList::Get();
  // The group list goes with the report; a later firing passes none.
  std::vector<uint32_t> groups = std::move(groups_);
  // A moved-from vector is valid but its contents are unspecified; clearing it makes sure it is
  // empty for the next activation.
  groups_.clear();
  // Both calls get a null position when there is no waypoint, so that the zero vector is not taken
  // for a real place at the origin. The box trigger, must-stay and give-to-all settings are passed
  // on only for a box report.
  if (box_report_ != 0) {
    reports.AddBoxReport(has_waypoint ? &position : nullptr, report_, set_trigger_, remove_when_set_ != 0,
                         std::move(groups), box_trigger_, must_stay_ != 0, give_to_all_ != 0, order_, cinematic_);
  } else {
    reports.AddReport(has_waypoint ? &position : nullptr, report_, set_trigger_, remove_when_set_ != 0,
                      std::move(groups), order_, cinematic_);
  }
  ReplaceHeldTrigger(end_, CScriptManager::Get().GetTrigger(end_trigger_));
  // Without an end trigger nothing is queued, and this script does not withdraw the report itself.
  if (!end_.IsEmpty()) ScheduleCallback(kOnDeactivateCallback, end_, 0.0f);
}

bool CActivateReport::OnDeactivate() {
  // Removal goes by the report's hash, not by a handle to the entry this script added.
  CReportList::Get().RemoveReport(report_);
  return false;
}

std::string CActivateReport::DescribeState() const {
  char line[120];
  std::snprintf(line, sizeof line, "report 0x%08X, sets 0x%08X%s", report_, set_trigger_,
                box_report_ != 0 ? ", box report" : "");
  return line;
}

// --- CActivateVOReport ----------------------------------------------------------------

CActivateVOReport::~CActivateVOReport() {
  condition_ = CTrigger();
  triggers_.Clear();
}

void CActivateVOReport::ReadParam(const char* key, const char* value) {
  static const ParamKey<CActivateVOReport> kKeys[] = {
      {"reportCRC", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateVOReport, report_)},
      {"reminderCRC", ParamKind::kHash, BEHAVIOUR_PARAM(CActivateVOReport, reminder_)},
      {"UseTriggerList", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CActivateVOReport, use_trigger_list_)},
      {"Trigger", ParamKind::kTriggerEntry, BEHAVIOUR_PARAM(CActivateVOReport, triggers_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CActivateVOReport::Activate(bool) {
  // Without UseTriggerList the list is ignored, even if "Trigger" entries were read.
  const CTrigger condition =
      use_trigger_list_ != 0 ? triggers_.Build(NameHash()) : CManualTrigger::Create(true, true, 0);
  ReplaceHeldTrigger(condition_, condition);
  if (!condition_.IsEmpty()) ScheduleCallback(kOnSetVOReportCallback, condition_, 0.0f);
}

bool CActivateVOReport::OnSetVOReport() {
  CVOReportManager& reports = CVOReportManager::Get();
  // Clearing comes first, so a script with neither hash set serves to drop the current report. The
  // reminder is handed over after the report, and the log line below shows what the manager made
  // of both.
  reports.ClearCurrent();
  if (report_ != 0) reports.SetReport(report_, true);
  if (reminder_ != 0) reports.SetReport(reminder_, true);
  LOG_INFO(logcat::kScript, "voice-over report 0x%08X: report 0x%08X, reminder 0x%08X; current report 0x%08X, hint 0x%08X",
           NameHash(), report_, reminder_, reports.CurrentReportName(), reports.CurrentHintName());
  return false;
}

// --- CForceReportMenu -----------------------------------------------------------------

void CForceReportMenu::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CForceReportMenu> kKeys[] = {
      {"Group", ParamKind::kHash, BEHAVIOUR_PARAM(CForceReportMenu, group_)},
      {"Open", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CForceReportMenu, open_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CForceReportMenu::Activate(bool on) {
  SetActivated(on);
  if (on) OnActivate();
  CHUDController& hud = CHUDController::Get();
  const CCore* unit = hud.ControlledUnit();
  // The base's activation has already run by now, so the behaviour counts as activated even if
  // there is no controlled unit or it is outside the group.
  if (unit == nullptr || !CGroupManager::Get().IsUnitInGroup(group_, unit)) return;
  // Only a mismatch leads to action: Open 1 with the menu already showing does nothing, and
  // neither does Open 0 with another screen up.
  const bool showing = CUIManager::Get().CurrentScreen() == kReportingMenuScreen;
  if (open_ != 0) {
    if (!showing) {
      const bool opened = hud.OpenReportingMenu();
      LOG_INFO(logcat::kScript, "force report menu 0x%08X: %s", NameHash(), opened ? "opened" : "not opened");
    }
  } else if (showing) {
    // Closing is a request left in the shared report list, not a direct call, so the menu may
    // still be showing when this method returns.
    CReportList::Get().close_requested = 1;
    LOG_INFO(logcat::kScript, "force report menu 0x%08X: asks the menu to close", NameHash());
  }
}
