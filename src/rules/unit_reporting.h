#pragma once
// Unit reporting: the per-frame reports units give of what they see and do.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"

class CBitStream;

// The order that goes with a report: what the unit that uses the report
// then does, and the turret it sets.
struct ReportOrder {
  uint8_t give_order = 0;
  uint32_t group = 0;
  int32_t move_type = 0;
  int32_t order = 0;
  uint8_t has_area = 0;
  Matrix44 area{};
  Vector3 half_sizes{0.0f, 0.0f, 0.0f};
  uint32_t path = 0;
  uint8_t set_turret = 0;
  uint32_t turret_vehicle = 0;
  float turret_angle = 0.0f;
};

// A line of the reporting menu that the mission script offers.
struct UnitReport {
  // Where a report without a waypoint stands on every axis.
  static constexpr float kNoWaypoint = 10000000000.0f;
  uint32_t id = 0;
  uint32_t text_key = 0;
  uint32_t set_trigger = 0;
  uint8_t remove_when_set = 0;
  std::vector<uint32_t> groups;
  uint8_t box_report = 0;
  uint32_t box_trigger = 0;
  uint8_t must_stay_in_box = 0;
  uint8_t give_to_all = 0;
  ReportOrder order;
  uint32_t cinematic = 0;
  Vector3 waypoint{kNoWaypoint, kNoWaypoint, kNoWaypoint};
};

// The three-byte unit-reporting state, allocated and cleared at start-up.
// Byte 0 and 1: the reporting overlay was shown (the second while the
// player is not spectating); byte 2: the HUD asks for the reporting overlay.
struct UnitReportingState {
  static constexpr int kShown = 0;
  static constexpr int kShownAgain = 1;
  static constexpr int kRequest = 2;
  uint8_t bytes[3] = {0, 0, 0};
};

// Allocates the state (once) and clears it to 0.
UnitReportingState* CreateUnitReportingState();
UnitReportingState* GetUnitReportingState();

// The units' report list and the reporting state the level teardown clears.
class CReportList {
 public:
  static CReportList& Get();
  // Whole-world snapshot share (passes 0 to 5; even passes write, odd passes
  // read). Carries nothing until its saved state is built.
  void Serialize(CBitStream& stream, int pass);
  // The per-frame reporting step: a report that goes when its set trigger
  // is true leaves once it is.
  void Update();
  // Deletes the owned reports and clears the count; clears the flag, the
  // pending map report and the two bytes of the reporting state; sets both
  // report indices to -1.
  void ResetForLevel();
  // Adds a report (a waypoint of null is none) and answers its id; the set
  // trigger is built when no trigger of that name exists yet.
  uint32_t AddReport(const Vector3* waypoint, uint32_t text_key, uint32_t set_trigger, bool remove_when_set,
                     std::vector<uint32_t> groups, const ReportOrder& order, uint32_t cinematic);
  // The same, for a report offered once a fire team entered the box.
  uint32_t AddBoxReport(const Vector3* waypoint, uint32_t text_key, uint32_t set_trigger, bool remove_when_set,
                        std::vector<uint32_t> groups, uint32_t box_trigger, bool must_stay_in_box, bool give_to_all,
                        const ReportOrder& order, uint32_t cinematic);
  // The first report of the text key leaves; false when there is none.
  bool RemoveReport(uint32_t text_key);
  const std::vector<UnitReport>& Reports() const { return reports_; }
  // Starts the pending reports of a unit (game message kind 28).
  void StartReportsOfUnit(uint32_t report, uint32_t unit);
  uint32_t unit_report_starts = 0;
  // A unit-report message applied: the report's manual trigger is set with
  // the unit's id (an id no report has changes nothing).
  void ApplyReport(uint32_t report_id, uint32_t unit_id);
  // The reports on offer to the player, as their text keys; `count` is
  // their number, `flag` the reporting overlay's closed flag and
  // report_index[0] the current, report_index[1] the chosen report.
  void Offer(uint32_t text_key);
  // The first report on offer becomes current (-1 when none); the closed
  // flag is cleared.
  void SelectFirst();
  // The current report's text key, 0 when none.
  uint32_t GetCurrentText() const;
  // The reporting overlay's buttons: ACTION or START choose the current
  // report and close, LEFT and RIGHT step through the offers, wrapping;
  // only the first press taken acts.
  void HandleMenuInput();
  // The chosen report (report_index[1]) becomes the pending map report for
  // the unit: sent as the GPS map is put away. False when the choice names
  // no report.
  bool ChooseMapReport(uint32_t unit_id);
  uint32_t offers[16] = {};
  uint32_t count = 0;
  uint8_t flag = 0;
  // A report chosen on the GPS map, sent (report id, unit id) as the map is
  // put away.
  uint8_t map_report_pending = 0;
  uint32_t map_report[2] = {0, 0};
  uint8_t bytes[2] = {0, 0};
  int32_t report_index[2] = {-1, -1};
  // Raised to close the reporting menu.
  uint8_t close_requested = 0;

 private:
  CReportList() = default;
  std::vector<UnitReport> reports_;
  uint32_t next_report_id_ = 0;
};
inline void UpdateUnitReporting() { CReportList::Get().Update(); }
