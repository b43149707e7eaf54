#pragma once
// Unit reporting: the lines the player's units offer through the reporting
// menu. A report is visible while its conditions hold (the player's unit is
// in one of its groups, of its faction, or his fire team entered its entry
// trigger), announces itself once (game message 28, which starts its
// radio-report cinematic on every console) and, chosen from the menu (game
// message 27), sets its trigger and hands its order to an NPC group.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"

class CBitStream;
class CExpression;
class CUIWidget;

// The order that goes with a report: the group that receives it, its
// parameter (the move type) and kind (the order), the area it covers, the
// second parameter (the path) and the object it names (the turret vehicle).
struct ReportOrder {
  uint8_t give_order = 0;  // the order exists
  uint32_t group = 0;
  int32_t move_type = 0;   // the parameter
  int32_t order = 0;       // the kind
  uint8_t has_area = 0;    // the transform below is passed on
  Matrix44 area{};
  Vector3 half_sizes{0.0f, 0.0f, 0.0f};
  uint32_t path = 0;       // the second parameter
  uint8_t set_turret = 0;  // the object below is looked up
  uint32_t turret_vehicle = 0;
  float turret_angle = 0.0f;  // kept and saved with the order

  // Hands the order to the group manager for `group`, addressed to the
  // choosing entity; nothing when the order is not given.
  void Execute(uint32_t entity) const;
};

// A line of the reporting menu.
struct UnitReport {
  // Where a report without a waypoint stands on every axis; map positions
  // count only below kMapLimit.
  static constexpr float kNoWaypoint = 10000000000.0f;
  static constexpr float kMapLimit = 100000000.0f;
  // The text's capacity, terminator included.
  static constexpr uint32_t kTextCapacity = 64;
  // States: created with a cinematic and not yet announced; announced by
  // this console; played (or nothing to play).
  static constexpr uint32_t kNew = 0;
  static constexpr uint32_t kAnnounced = 1;
  static constexpr uint32_t kPlayed = 2;

  uint32_t set_trigger = 0;
  uint32_t id = 0;
  uint32_t text_key = 0;
  char16_t text[kTextCapacity] = {};
  uint8_t remove_when_set = 0;
  // The groups the player's unit must belong to (one of them); empty for
  // no list.
  std::vector<uint32_t> groups;
  uint32_t faction = 0;  // name hash, 0 for any
  uint8_t visible = 1;
  uint8_t box_report = 0;  // team entry: the fire team must enter box_trigger
  uint32_t cinematic = 0;
  uint32_t state = kPlayed;
  Vector3 waypoint{kNoWaypoint, kNoWaypoint, kNoWaypoint};
  uint32_t box_trigger = 0;
  uint8_t entered = 0;
  uint8_t must_stay_in_box = 0;  // the entry is tested anew every frame
  uint8_t give_to_all = 0;       // one entry unlocks it for every fire team
  // The fire teams (actor handles) that entered the box.
  std::vector<uint32_t> entered_teams;
  ReportOrder order;
  // The expressions of the set and entry triggers, each holding one watcher
  // and one reference of this report (null for none).
  CExpression* set_watch = nullptr;
  CExpression* entry_watch = nullptr;
};

// The three-byte menu-request record shared by the HUD and the reports,
// allocated and cleared at start-up. Byte kShown: the reporting menu is
// shown; byte kShownAgain: the map was requested (the HUD's; only saved
// here); byte kRequest: the reporting menu is requested.
struct UnitReportingState {
  static constexpr int kShown = 0;
  static constexpr int kShownAgain = 1;
  static constexpr int kRequest = 2;
  uint8_t bytes[3] = {0, 0, 0};
};

// Allocates the state (once) and clears it to 0.
UnitReportingState* CreateUnitReportingState();
UnitReportingState* GetUnitReportingState();

// The units' report list: one per game, with the selection of the reporting
// menu, the chosen report and the id counter.
class CReportList {
 public:
  // The reporting menu's screen slot.
  static constexpr uint32_t kReportingScreen = 78;

  static CReportList& Get();

  // Builders: each allocates, fills and appends one report, rebinds the
  // menu lines and answers the report's id (from 1). A waypoint of null is
  // none; a set or entry trigger that does not exist yet is made as a
  // manual trigger.
  uint32_t AddReport(const Vector3* waypoint, uint32_t text_key, uint32_t set_trigger, bool remove_when_set,
                     std::vector<uint32_t> groups, const ReportOrder& order, uint32_t cinematic);
  uint32_t AddFactionReport(const Vector3* waypoint, uint32_t text_key, uint32_t set_trigger, bool remove_when_set,
                            uint32_t faction, uint32_t cinematic);
  // A report offered once a fire team entered the box trigger.
  uint32_t AddBoxReport(const Vector3* waypoint, uint32_t text_key, uint32_t set_trigger, bool remove_when_set,
                        std::vector<uint32_t> groups, uint32_t box_trigger, bool must_stay_in_box, bool give_to_all,
                        const ReportOrder& order, uint32_t cinematic);
  // The first report of the text key leaves; false when there is none.
  bool RemoveReport(uint32_t text_key);
  const std::vector<UnitReport>& Reports() const { return reports_; }
  // The report of that id, or null.
  UnitReport* FindReport(uint32_t id);
  uint32_t NextId() const { return next_report_id_; }

  // The per-frame step: UpdateReports, the selection dropped off the
  // reporting screen, and the menu gate of the request record.
  void Update();
  // Removes the reports whose set trigger ended them, evaluates visibility,
  // announces new visible reports (message 28) and sets the roster's pulse;
  // answers the visible count.
  int32_t UpdateReports();
  bool IsReportVisible(UnitReport& report, CExpression* entry) const;
  bool CheckTeamEntry(UnitReport& report, CExpression* entry) const;
  // The player's unit is a vehicle, or the selected fire team's leader is
  // free for the menu.
  bool CanUseReportingMenu() const;

  // The reporting menu.
  void ResetSelection();
  void SelectNext();
  void SelectPrevious();
  uint32_t GetSelectedReportId() const;
  // Each frame of the reporting screen: ACTION or START choose the selected
  // report and ask the screen to close, LEFT and RIGHT move the selection.
  void UpdateReportingMenu();
  // Positions of the visible reports for the GPS map: the selected one into
  // `selected`, the others into `others`.
  void CollectMapPositions(std::vector<Vector3>& selected, std::vector<Vector3>& others) const;
  // The visible flag of the report at the menu line's index among its
  // siblings.
  bool IsLineVisible(const CUIWidget* line) const;
  // Writes the reporting request (and the shown byte when asked); a request
  // to open is ignored while a replay plays back or the player spectates.
  void RequestMenu(bool value, bool also_shown);
  // The entity id of the controlled unit's core when it is spawned; `out`
  // untouched otherwise.
  void GetControlledEntityId(uint32_t& out) const;

  // Game message 27 applied: the report's set trigger becomes true with the
  // entity as its extra word and its order runs (an unknown id does nothing).
  void ApplyReport(uint32_t report_id, uint32_t unit_id);
  // Game message 28 applied: every report of that id not yet played starts
  // its cinematic for the entity's core (none without a core) and is played.
  void StartReportsOfUnit(uint32_t report, uint32_t unit);

  // Whole-world snapshot share: passes 0 and 1 the headers, 4 and 5 the
  // values. False (logged, naming the record) when a read runs short or
  // counts beyond the stream.
  bool Serialize(CBitStream& stream, int pass);
  // Level teardown: every report released, the menu state and ids back to
  // their start, the menu lines bound to the empty text.
  void Clear();

  // The expression a report watches for a trigger name: the level
  // trigger's, else the manual trigger of that name (made when there is
  // none); it holds one watcher and one reference until UnwatchTrigger,
  // which also forgets it.
  static CExpression* WatchTrigger(uint32_t name_hash);
  static void UnwatchTrigger(CExpression*& expression);

  // The visible count of the last update.
  uint32_t count = 0;
  int32_t selection = -1;
  // The report the player picked and his unit's entity id then; sent as
  // message 27 when the HUD leaves the GPS map.
  uint8_t chosen = 0;
  uint32_t chosen_id = 0xFFFFFFFFu;
  uint32_t chosen_entity = 0;
  // Asks the reporting screen to close.
  uint8_t close_requested = 0;

 private:
  CReportList() = default;
  UnitReport& Append(const Vector3* waypoint, uint32_t text_key, uint32_t set_trigger, bool remove_when_set,
                     uint32_t cinematic);
  void Finish(UnitReport& report);
  void RemoveAt(size_t index);
  void RefreshReportingText();
  bool SerializeReport(UnitReport& report, CBitStream& stream, int pass);

  std::vector<UnitReport> reports_;
  uint32_t next_report_id_ = 0;
  // The menu lines bound so far ("ReportingText1" up to this).
  uint32_t bound_lines_ = 0;
};
inline void UpdateUnitReporting() { CReportList::Get().Update(); }
// Registers "Reports.List".
void RegisterReportConsoleCommands();
