#pragma once
// Behaviours through which the mission script offers the player reports:
//   CActivateReport  ("[CActivateReportDescriptor]") puts a line into the
//     reporting menu (optionally for a fire team that entered a box, with a
//     waypoint, an order the using unit carries out and a cinematic) and
//     withdraws it again on its end trigger;
//   CActivateVOReport ("[CActivateVOReportDescriptor]") makes a voice-over
//     report and a reminder of "VOReports.csv" the current ones once its
//     trigger holds;
//   CForceReportMenu ("[CForceReportMenuDescriptor]") opens or closes the
//     reporting menu for the player whose unit belongs to its group.
#include <cstdint>
#include <string>
#include <vector>

#include "rules/unit_reporting.h"
#include "script/behaviour_params.h"
#include "script/npc/behaviour/behavior.h"
#include "script/script.h"
#include "script/trigger.h"

class CActivateReport final : public CBehavior {
 public:
  static const uint32_t kOnDeactivateCallback;
  static constexpr uint32_t kNone = CrcStringConst("<None>");

  const char* GetClassName() const override { return "CBehavior"; }
  void ReadParam(const char* key, const char* value) override;
  // Hands the report to the report list (a box report with
  // "TeamMustEnterBoxTrigger") and watches the end trigger.
  void Activate(bool on) override;
  // The end trigger, still held once the report closed.
  std::vector<CTrigger*> HeldConditions() override { return {&end_}; }
  // The end trigger withdraws the first report of the text key. False.
  bool OnDeactivate();
  std::string DescribeState() const override;

  // The position of the unit or named point "Waypoint" names; false when
  // it names neither.
  bool GetWaypointPosition(Vector3* out) const;
  const ReportOrder& Order() const { return order_; }
  uint32_t SetTrigger() const { return set_trigger_; }
  const std::vector<uint32_t>& Groups() const { return groups_; }

 private:
  uint32_t report_ = 0;
  uint32_t set_trigger_ = 0;
  uint32_t end_trigger_ = 0;
  uint8_t remove_when_set_ = 0;
  uint8_t box_report_ = 0;
  uint32_t box_trigger_ = 0;
  uint8_t must_stay_ = 0;
  uint8_t give_to_all_ = 0;
  std::vector<uint32_t> groups_;
  ReportOrder order_;
  uint32_t cinematic_ = 0;
  uint32_t waypoint_ = 0;
  CTrigger end_;
};

class CActivateVOReport final : public CScript {
 public:
  static const uint32_t kOnSetVOReportCallback;

  ~CActivateVOReport() override;
  const char* GetClassName() const override { return "CScript"; }
  void ReadParam(const char* key, const char* value) override;
  // On being enabled: the trigger list (or a trigger already true) is held
  // and the setting waits on it.
  void Activate(bool on) override;
  std::vector<CTrigger*> HeldConditions() override { return {&condition_}; }
  // Clears the current report and reminder (and the indicator), then sets
  // "reportCRC" and "reminderCRC" in that order. False (not kept).
  bool OnSetVOReport();
  uint32_t Report() const { return report_; }
  uint32_t Reminder() const { return reminder_; }

 private:
  uint8_t use_trigger_list_ = 0;
  BehaviourTriggerList triggers_;
  uint32_t report_ = 0;
  uint32_t reminder_ = 0;
  CTrigger condition_;
};

class CForceReportMenu final : public CBehavior {
 public:
  // The reporting menu's screen number.
  static constexpr uint32_t kReportingMenuScreen = 78;

  const char* GetClassName() const override { return "CBehavior"; }
  void ReadParam(const char* key, const char* value) override;
  // Opens (or closes) the reporting menu when the controlled unit belongs
  // to the group.
  void Activate(bool on) override;
  bool Opens() const { return open_ != 0; }

 private:
  uint8_t open_ = 0;
  uint32_t group_ = 0;
};
