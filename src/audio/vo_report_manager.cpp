/*
 * Reads the report table from text and keeps the current hint and report as name hashes, which are
 * looked up again on each use, so that reloading the table leaves no dangling pointers. Names
 * become current through SetReport, whether they come from the console, a team's default or a
 * snapshot, and a failed lookup there clears the whole state. The table has to be loaded before
 * names are set or a snapshot is read. The indicator's time lives in the HUD, not here.
 */
#include "audio/vo_report_manager.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "audio/vo_text_lines.h"
#include "core/containers/list.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/serial/bit_stream.h"
#include "core/text/crc_string.h"
#include "core/text/text_fields.h"
#include "hud/fire_team_services.h"
#include "hud/hud_controller.h"

namespace {
constexpr size_t kNameChars = 63;

// The match ignores case. A result of 0 tells LoadFromText that the line is a variant of the open
// record, not the start of a new one.
int32_t KindOf(const char* field) {
  if (strcasecmp(field, "REPORT") == 0) return CVOReport::kReport;
  if (strcasecmp(field, "HINT") == 0) return CVOReport::kHint;
  if (strcasecmp(field, "REMINDER") == 0) return CVOReport::kReminder;
  return 0;
}

// The name's hash, lower-cased and cut to 63 characters.
uint32_t NameHash(const char* field) {
  char name[kNameChars + 1];
  size_t length = std::strlen(field);
  if (length > kNameChars) length = kNameChars;
  std::memcpy(name, field, length);
  name[length] = '\0';
  return CrcString(0, name);
}
}  // namespace

CVOReportManager& CVOReportManager::Get() {
  static CVOReportManager manager;
  return manager;
}

// The first match wins when names repeat. 0 means no name, so a record built from variants ahead
// of any header cannot be found. The pointer holds until the table changes.
const CVOReport* CVOReportManager::Find(uint32_t name_hash) const {
  if (name_hash == 0) return nullptr;
  for (const CVOReport& record : table_)
    if (record.name == name_hash) return &record;
  return nullptr;
}

void CVOReportManager::ClearCurrent() {
  hint_ = report_ = 0;
  CHUDController::Get().SwitchOffReportRecords();
}

void CVOReportManager::SetReport(uint32_t name_hash, bool light) {
  const CVOReport* record = Find(name_hash);
  if (record == nullptr) {
    LOG_DEBUG("audio", "voice-over report 0x%08X is not in the table: no report, no hint", name_hash);
    ClearCurrent();
    return;
  }
  // Hint and report are independent: setting one leaves the other current. A REMINDER lands in the
  // hint but does not light the indicator.
  if (record->kind == CVOReport::kReport) report_ = record->name;
  else hint_ = record->name;
  const bool lights = light && (record->kind == CVOReport::kReport || record->kind == CVOReport::kHint);
  if (lights) CHUDController::Get().LightReportRecords(kLightSeconds);
  LOG_INFO("audio", "voice-over %s 0x%08X current%s", record->kind == CVOReport::kReport ? "report" : "hint",
           record->name, lights ? ", indicator lit" : "");
}

// The number down matters just for a team of three: 3 soldiers with 1 down give the full-team
// report, 3 with 2 down the small-team one, while 4 with all down still give the large-team one.
uint32_t CVOReportManager::DefaultReportFor(int32_t soldiers, int32_t down) {
  if (soldiers < 3) return kReportSmallTeam;
  if (soldiers >= 4) return kReportLargeTeam;
  return down <= 1 ? kReportFullTeam : kReportSmallTeam;
}

uint32_t CVOReportManager::ChooseDefaultReport(CAITeam* team) {
  CList<CGameObject*> units;
  team->CollectSoldierUnits(units, false);
  int32_t soldiers = 0, down = 0;
  for (auto* node = units.Head(); node != nullptr; node = node->next) {
    ++soldiers;
    const CAISoldier* soldier = AISoldierOfObject(node->value);
    // A unit without an AI soldier still counts towards the team's size, but not as down.
    if (soldier != nullptr && soldier->IsOutOfAction()) ++down;
  }
  units.Clear();
  return DefaultReportFor(soldiers, down);
}

bool CVOReportManager::OpenReport(CAITeam* team) {
  // A request without a team has nobody to report.
  if (team == nullptr || team->GetLeaderSoldier() == nullptr) return false;
  uint32_t chosen = 0;
  if (hint_ == 0) {
    chosen = ChooseDefaultReport(team);
    SetReport(chosen, false);
    // The default reaches hint_ only if its record is a HINT or REMINDER; a REPORT record goes to
    // report_ and a missing one clears both, and either way the request fails here.
    if (hint_ == 0) return false;
  }
  opened_ = 1;
  // A default chosen for this request is dropped again, so the next request counts the team
  // afresh. A hint that was already current has chosen at 0 and stays.
  if (chosen != 0 && hint_ == chosen) ClearCurrent();
  report_ = 0;
  return true;
}

void CVOReportManager::Serialize(CBitStream& stream, int pass) {
  TraceCall("CVOReportManager::Serialize");
  if (pass == 4) {
    stream.WriteBits(hint_, 32);
    stream.WriteBits(report_, 32);
    float remaining = CHUDController::Get().report_records[0].remaining;
    uint32_t bits = 0;
    // The float travels as its raw bits, so the time comes back exactly; pass 5 must read the
    // three fields in this order.
    std::memcpy(&bits, &remaining, sizeof(bits));
    stream.WriteBits(bits, 32);
    return;
  }
  if (pass != 5) return;
  const uint32_t hint = stream.ReadBits(32);
  const uint32_t report = stream.ReadBits(32);
  const uint32_t bits = stream.ReadBits(32);
  // A saved 0 is skipped because SetReport would take it for an unknown name and clear both,
  // wiping a hint restored just before.
  if (hint != 0) SetReport(hint, false);
  if (report != 0) SetReport(report, false);
  float remaining = 0.0f;
  std::memcpy(&remaining, &bits, sizeof(remaining));
  if (!std::isfinite(remaining)) {
    LOG_WARN("audio", "voice-over report state: indicator time 0x%08X is not a number; read as 0", bits);
    remaining = 0.0f;
  }
  // Comes last, since SetReport can switch the indicator off; the names are set without light so
  // that the saved time applies and not the full 30 seconds.
  CHUDController::Get().LightReportRecords(remaining);
}

void CVOReportManager::ClearTable() {
  table_.clear();
  hint_ = report_ = 0;
}

bool CVOReportManager::LoadFromText(const std::string& text) {
  opened_ = 0;
  table_.clear();
  VOTextLines lines(text);
  char line[kVOLineBytes];
  CVOReport building;
  bool open = false;
  // Stores the open record, at the next header or at the end of the text. A record without
  // variants is dropped. "default" goes to the front, so of two such records the later one is
  // found first, unlike other names.
  auto finish = [&] {
    if (!open || building.variant_count == 0) return;
    if (building.name == CrcStringConst("default")) table_.insert(table_.begin(), building);
    else table_.push_back(building);
  };
  while (lines.Next(line)) {
    if (line[0] == '\0') continue;
    char* cursor = line;
    const char* first = NextTextField(&cursor, ",");
    if (first == nullptr) {
      LOG_ERROR("audio", "%s: line %d holds only separators; reading stops", kFileName, lines.Number());
      return false;
    }
    const int32_t kind = KindOf(first);
    if (kind != 0) {
      const char* name = NextTextField(&cursor, ",");
      if (name == nullptr) {
        LOG_ERROR("audio", "%s: line %d: \"%s\" without a name; reading stops", kFileName, lines.Number(), first);
        return false;
      }
      finish();
      building = CVOReport();
      building.kind = kind;
      building.name = NameHash(name);
      open = true;
      continue;
    }
    if (!open) {
      // Variants before the first record make a record of no kind and no
      // name.
      building = CVOReport();
      open = true;
    }
    // One variant per line, taken from its first field; those past the 25th are ignored.
    if (building.variant_count < CVOReport::kMaxVariants)
      building.variants[building.variant_count++] = CrcString(0, first);
  }
  finish();
  // Hashes set under the old table may have no record in the new one.
  ClearCurrent();
  LOG_INFO("audio", "%s loaded: %u reports", kFileName, static_cast<uint32_t>(table_.size()));
  return true;
}

bool CVOReportManager::Load() {
  TraceCall("CVOReportManager::Load");
  CFileStream stream(kFileName, "rt");
  // A missing file is a valid, empty setup and not a failure.
  if (!stream.IsOpen()) {
    opened_ = 0;
    table_.clear();
    LOG_DEBUG("audio", "%s not found: no named reports", kFileName);
    return true;
  }
  std::string text(stream.GetSize(), '\0');
  // Text mode can deliver fewer characters than the file's size, so the string is cut to what was
  // read.
  text.resize(stream.Read(text.data(), 1, text.size()));
  stream.Close();
  return LoadFromText(text);
}
