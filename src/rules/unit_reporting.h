#pragma once
// Unit reporting: the per-frame reports units give of what they see and do.
#include <cstdint>

class CBitStream;

// The three-byte unit-reporting state, allocated and cleared at start-up.
struct UnitReportingState {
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
  uint32_t count = 0;
  uint8_t flag = 0;
  uint32_t words[2] = {0, 0};
  uint8_t bytes[2] = {0, 0};
  int32_t report_index[2] = {-1, -1};

 private:
  CReportList() = default;
};
inline void UpdateUnitReporting() { CReportList::Get().Update(); }
