#pragma once
// Unit reporting: the per-frame reports units give of what they see and do.
#include <cstdint>

class CBitStream;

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
  // The per-frame reporting step.
  void Update();
  // Deletes the owned reports and clears the count; clears the flag, the two
  // words and the two bytes of the reporting state; sets both report indices
  // to -1.
  void ResetForLevel();
  // Starts the pending reports of a unit (game message kind 28).
  void StartReportsOfUnit(uint32_t report, uint32_t unit);
  uint32_t unit_report_starts = 0;
  // A unit-report message applied: the report's manual trigger is set with
  // the unit's id and the report starts.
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
  uint32_t offers[16] = {};
  uint32_t count = 0;
  uint8_t flag = 0;
  uint32_t words[2] = {0, 0};
  uint8_t bytes[2] = {0, 0};
  int32_t report_index[2] = {-1, -1};

 private:
  CReportList() = default;
};
inline void UpdateUnitReporting() { CReportList::Get().Update(); }
