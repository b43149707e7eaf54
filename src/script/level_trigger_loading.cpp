// The level start's hand-over of the "TRIG" and "BTRG" records to the
// script manager.
#include <cstdio>
#include <map>
#include <string>

#include "core/debug/log.h"
#include "script/level_trigger_names.h"
#include "script/level_triggers.h"
#include "script/script_manager.h"

namespace {

// Reads a little-endian word whatever the host's byte order, or 0 when it does not lie wholly
// inside the record. Testing offset > length first keeps the subtraction from wrapping: with 12
// bytes, offset 8 gives the last word and offset 9 gives 0.
uint32_t ReadWord(const uint8_t* record, uint32_t length, uint32_t offset) {
  if (record == nullptr || offset > length || length - offset < 4) return 0;
  const uint8_t* p = record + offset;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

bool CScriptManager::LoadLevelTrigger(const uint8_t* record, uint32_t length) {
  // Counted before any check, so refused records take a number too and the logged index is the
  // record's place in the load order.
  const uint32_t index = trigger_records_read_++;
  const uint32_t kind = ReadWord(record, length, level_trigger_field::kKind);
  const uint32_t name = ReadWord(record, length, level_trigger_field::kName);
  const char* kind_name = LevelTriggerKindName(kind);
  if (kind_name == nullptr) {
    LOG_ERROR(logcat::kScript, "level trigger record %u (name 0x%08X) refused: kind 0x%08X is unknown", index, name, kind);
    return false;
  }
  // A record too short for its kind is refused here, because the record's own readers would return
  // 0 for missing fields and build a trigger from those zeros.
  const uint32_t needed = LevelTriggerMinimumLength(kind);
  if (length < needed) {
    LOG_ERROR(logcat::kScript, "level trigger record %u (name 0x%08X, kind %s) refused: %u bytes of the %u its fields need",
              index, name, kind_name, length, needed);
    return false;
  }
  std::unique_ptr<CLevelTriggerRecord> trigger = CreateLevelTrigger(kind);
  trigger->Init(record, length);
  // Must be worked out before the move below, which leaves the local pointer empty.
  const bool keep_now = trigger->KeepExpression() && kind == CrcStringConst("Manual");
  AddTrigger(std::move(trigger));
  LOG_INFO(logcat::kScript, "level trigger 0x%08X: kind %s, subject 0x%08X: %s", name, kind_name,
           ReadWord(record, length, level_trigger_field::kSubject),
           LevelTriggerKindIsBuilt(kind) ? "built" : "stand-in (never true)");
  // A manual record makes its trigger now, so a set by name before any
  // script asks for it is kept.
  if (keep_now) GetTrigger(name);
  return true;
}

bool CScriptManager::LoadTriggerNames(const uint8_t* record, uint32_t length) {
  std::string error;
  // Names gather here first, so a refused payload leaves trigger_names_ untouched. If a hash
  // occurs twice in the payload, the later text wins.
  std::map<uint32_t, std::string> names;
  if (!ReadLevelTriggerNames(
          record, length, [&names](uint32_t hash, const std::string& text) { names[hash] = text; }, &error)) {
    LOG_WARN(logcat::kScript, "trigger names record refused (the log keeps the hashes): %s", error.c_str());
    return false;
  }
  // Merges into the names already held: a known hash gets the new text and the others stay.
  for (auto& [hash, text] : names) trigger_names_[hash] = std::move(text);
  LOG_INFO(logcat::kScript, "trigger names: %zu", names.size());
  return true;
}

// Null means the name is unknown. The text belongs to trigger_names_, so the pointer must not be
// kept across a later load that may replace it.
const char* CScriptManager::TriggerNameOf(uint32_t name_hash) const {
  const auto found = trigger_names_.find(name_hash);
  return found != trigger_names_.end() ? found->second.c_str() : nullptr;
}

bool CScriptManager::LoadLevelBox(const uint8_t* record, uint32_t length) {
  if (record == nullptr || length < CLevelBoxRecord::kLength) {
    LOG_ERROR(logcat::kScript, "box trigger record refused: %u bytes of the %u its fields need", length,
              CLevelBoxRecord::kLength);
    return false;
  }
  auto box = std::make_unique<CLevelBoxRecord>(record, length);
  const char* kind = BoxKindName(box->BoxKind());
  // Room for "0x", eight digits and the terminator, 11 characters in all; used when the box kind
  // has no name.
  char unknown[16];
  std::snprintf(unknown, sizeof unknown, "0x%08X", box->BoxKind());
  LOG_INFO(logcat::kScript, "box trigger 0x%08X: kind %s, target 0x%08X, centre (%g, %g, %g), half sizes %g x %g%s",
           box->GetName(), kind != nullptr ? kind : unknown, box->Target(), static_cast<double>(box->Centre().x),
           static_cast<double>(box->Centre().y), static_cast<double>(box->Centre().z),
           static_cast<double>(box->HalfSize(0)), static_cast<double>(box->HalfSize(2)),
           box->Latch() ? ", latched" : "");
  // The move comes last because the log line above still reads the box.
  AddTrigger(std::move(box));
  return true;
}
