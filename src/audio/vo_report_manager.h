#pragma once
// The voice-over report state: a table of named reports (REPORT, HINT and
// REMINDER records from "VOReports.csv"), which report and which hint are
// current, and whether the player asked a team for its report. Setting a
// report or a hint may light the HUD's report indicator for 30 seconds; the
// whole-world snapshot keeps the current names and the indicator's time.
#include <cstdint>
#include <string>
#include <vector>

class CAITeam;
class CBitStream;

struct CVOReport {
  static constexpr uint32_t kMaxVariants = 25;
  static constexpr int32_t kReport = 1;
  static constexpr int32_t kHint = 2;
  static constexpr int32_t kReminder = 3;
  uint32_t name = 0;
  uint32_t variant_count = 0;
  uint32_t variants[kMaxVariants] = {};
  int32_t kind = 0;
};

class CVOReportManager {
 public:
  static constexpr const char* kFileName = "VOReports.csv";
  // The time the indicator stays lit, in seconds.
  static constexpr float kLightSeconds = 30.0f;
  // The default reports of a team: fewer than three soldiers, four or more,
  // three with at most one of them down.
  static constexpr uint32_t kReportSmallTeam = 0x5F59D941u;
  static constexpr uint32_t kReportLargeTeam = 0x457AE2A3u;
  static constexpr uint32_t kReportFullTeam = 0x582D55C8u;

  static CVOReportManager& Get();
  // Makes the first table record of the name current (a REPORT as the
  // report, any other kind as the hint); a REPORT or HINT with `light`
  // lights the indicator. A name the table lacks clears both and switches
  // the indicator off.
  void SetReport(uint32_t name_hash, bool light);
  // The HUD's report request for a team: without a current hint the team's
  // default report is set; with a hint, opened is set and the current
  // report dropped (true). A null team, one whose leader has no AI soldier,
  // or one left without a hint does nothing else (false).
  bool OpenReport(CAITeam* team);
  // The team's default report by its soldiers (its own and its buddy
  // teams') and how many of them are down or dead.
  static uint32_t ChooseDefaultReport(CAITeam* team);
  static uint32_t DefaultReportFor(int32_t soldiers, int32_t down);
  // No current hint or report; the indicator off.
  void ClearCurrent();
  // Whole-world snapshot share: pass 4 writes the hint's and the report's
  // name hashes (0 for none) and the bits of the indicator's remaining time
  // (32 bits each); pass 5 reads them back, sets the names without light
  // and lights the indicator with the time read (a time that is not a
  // finite number reads as 0).
  void Serialize(CBitStream& stream, int pass);

  // The table from "VOReports.csv" (at level load). Clears opened; true
  // when the whole file was read (a missing file leaves the table empty).
  bool Load();
  bool LoadFromText(const std::string& text);
  // The table emptied and the current names dropped.
  void ClearTable();
  const CVOReport* Find(uint32_t name_hash) const;

  const std::vector<CVOReport>& Table() const { return table_; }
  const CVOReport* CurrentHint() const { return Find(hint_); }
  const CVOReport* CurrentReport() const { return Find(report_); }
  uint32_t CurrentHintName() const { return hint_; }
  uint32_t CurrentReportName() const { return report_; }
  // The player's report request: set by OpenReport, cleared by a team's
  // order.
  bool HasPending() const { return opened_ != 0; }
  void SetPending() { opened_ = 1; }
  void ClearPending() { opened_ = 0; }

 private:
  CVOReportManager() = default;
  std::vector<CVOReport> table_;
  // The current records by name hash (0 for none): the table's records are
  // found again by name, so nothing points into it.
  uint32_t hint_ = 0;
  uint32_t report_ = 0;
  uint8_t opened_ = 0;
};
