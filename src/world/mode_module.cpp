/*
 * Adds up how long each faction holds the map's hills and saves that tally with the module. Start
 * makes one record per faction, and Update recounts the hills from the registry's objects on each
 * step, then adds the step's seconds to the records the mode favours. Update needs the owner,
 * which a load relinks in pass 3. The per-step hill counts are scratch values, so the stream
 * leaves them out.
 */
#include "world/mode_module.h"

#include <cstdio>

#include "core/serial/bit_stream.h"
#include "rules/faction_manager.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_manager.h"
#include "world/hill.h"

bool CModule::Serialize(CBitStream&, int pass) {
  if (pass == 3) owner = &CScriptManager::Get().GameModeRegistry();
  return true;
}

const char* CModule::Describe(char* text, uint32_t size) const {
  std::snprintf(text, size, "module of type %u", type);
  return text;
}

// --- CKOHModule --------------------------------------------------------------

void CKOHModule::Start() {
  records.clear();
  for (const CFaction* faction : CFactionManager::Get().Factions())
    if (faction != nullptr) records.push_back(HillControlRecord{faction->name, 0.0f, 0});
  finished = 0;
}

// Returns a pointer into the records vector, so it holds only until records are added or cleared.
// Null means the faction has no record.
HillControlRecord* CKOHModule::FindRecord(uint32_t faction) {
  for (HillControlRecord& record : records)
    if (record.faction == faction) return &record;
  return nullptr;
}

void CKOHModule::Update(float seconds) {
  if (finished != 0 || owner == nullptr) return;
  for (HillControlRecord& record : records) record.hill_count = 0;
  int32_t hills = 0;
  for (const auto& object : owner->Objects()) {
    if (object->type_id != kModeHill || !object->IsEnabled()) continue;
    // Counted before the controller is looked up, so a hill held by no recorded faction still
    // counts. With 3 enabled hills and a faction on 2 of them, mode 1 gives it nothing.
    ++hills;
    if (HillControlRecord* record = FindRecord(static_cast<const CHill&>(*object).controller)) ++record->hill_count;
  }
  int32_t highest = 0;
  bool tie = false;
  for (const HillControlRecord& record : records) {
    // A new highest count cancels an earlier tie: counts 2, 2, 3 tie at 2, then 3 leads alone.
    if (record.hill_count > highest) {
      highest = record.hill_count;
      tie = false;
    } else if (record.hill_count == highest && highest >= 1) {
      tie = true;
    }
  }
  if (mode == 2 && (tie || highest == 0)) {
    // This clearing happens whatever reset_when_not_holding says.
    for (HillControlRecord& record : records) record.held_seconds = 0.0f;
    return;
  }
  for (HillControlRecord& record : records) {
    bool gains = false;
    if (mode == 0) gains = record.hill_count > 0;
    else if (mode == 1) gains = record.hill_count == hills;
    else if (mode == 2) gains = record.hill_count == highest;
    if (gains) record.held_seconds = record.held_seconds + seconds;
    else if (reset_when_not_holding != 0) record.held_seconds = 0.0f;
  }
}

bool CKOHModule::Serialize(CBitStream& stream, int pass) {
  CModule::Serialize(stream, pass);
  if (pass == 0) {
    stream.WriteBits(static_cast<uint32_t>(mode), 32);
    stream.WriteBool(reset_when_not_holding != 0);
    stream.WriteBool(finished != 0);
    stream.WriteBits(static_cast<uint32_t>(records.size()), 32);
    for (const HillControlRecord& record : records) {
      stream.WriteBits(record.faction, 32);
      stream.WriteFloat(record.held_seconds);
    }
  } else if (pass == 1) {
    // The fixed part is 32 + 1 + 1 + 32 = 66 bits: mode, two flags and the record count.
    if (ModeBitsLeft(stream) < 66) return false;
    const auto read_mode = static_cast<int32_t>(stream.ReadBits(32));
    if (read_mode < 0 || read_mode > 2) return false;
    mode = read_mode;
    reset_when_not_holding = stream.ReadBool() ? 1 : 0;
    finished = stream.ReadBool() ? 1 : 0;
    const uint32_t count = stream.ReadBits(32);
    // A record takes 64 bits. The product is 64-bit because a count of 0x04000000 would wrap to 0
    // in 32 bits and pass the check.
    if (uint64_t{count} * 64 > ModeBitsLeft(stream)) return false;
    records.clear();
    for (uint32_t i = 0; i < count; ++i) {
      HillControlRecord record;
      record.faction = stream.ReadBits(32);
      record.held_seconds = stream.ReadFloat();
      records.push_back(record);
    }
  }
  return true;
}

const char* CKOHModule::Describe(char* text, uint32_t size) const {
  int used = std::snprintf(text, size, "hill control, mode %d%s", mode, finished != 0 ? ", finished" : "");
  for (const HillControlRecord& record : records) {
    // snprintf returns the length it wanted, so used can reach size once the text is cut. Stopping
    // here keeps text + used inside the buffer and the remaining size from wrapping.
    if (used < 0 || static_cast<uint32_t>(used) >= size) break;
    used += std::snprintf(text + used, size - static_cast<uint32_t>(used), "; %08X %.1f s", record.faction,
                          static_cast<double>(record.held_seconds));
  }
  return text;
}
