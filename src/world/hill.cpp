/*
 * Works out each frame which faction holds a hill and for how long, and saves and restores that
 * state. Configure resets the hill, then takes its settings and position; Reset rebuilds one
 * record per faction, so it must run before Update can credit held time. Update passes the live
 * actors through Contains, picks a controlling faction, adds the time to its record and drives the
 * captured trigger. Serialize stores the settings and held times, and on reading goes through
 * Configure to rebuild the records before filling them.
 */
#include "world/hill.h"

#include <cmath>

#include "ai/ai_actor.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "rules/faction_manager.h"
#include "script/level_triggers.h"
#include "script/manual_trigger.h"
#include "script/npc/group_manager.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/world_services.h"

int32_t HillConditionOfWord(uint32_t word_hash) {
  for (int32_t condition = 0; condition < 3; ++condition)
    if (kHillConditionWords[condition] == word_hash) return condition;
  return -1;
}

CHill::CHill(int32_t object_id, bool made_while_loading) : CModeItem(object_id, made_while_loading) {
  type_id = kModeHill;
}

void CHill::Reset() {
  // The name is carried across the base reset, so the hill keeps its identity whatever that reset
  // does to it.
  const uint32_t name = name_hash;
  CModeItem::Reset();
  name_hash = name;
  type_id = kModeHill;
  records.clear();
  for (const CFaction* faction : CFactionManager::Get().Factions())
    if (faction != nullptr) records.push_back(HillFactionRecord{faction->name, 0.0f, 0});
  controller = kModeNoFaction;
}

void CHill::Configure(const HillSettings& values) {
  Reset();
  settings = values;
  const CScriptManager& scripts = CScriptManager::Get();
  if (const CNamedPoint* centre = scripts.FindNamedRecord(settings.centre)) position = centre->position;
  LOG_INFO("gamemode", "hill %08X: centre %08X%s, radius %.1f, area %08X, condition %d, group %08X", name_hash,
           settings.centre, scripts.FindNamedRecord(settings.centre) != nullptr ? "" : " (none)",
           static_cast<double>(settings.radius), settings.area, settings.condition, settings.control_group);
}

bool CHill::Contains(const Vector3& at) const {
  const CScriptManager& scripts = CScriptManager::Get();
  if (const CNamedPoint* centre = scripts.FindNamedRecord(settings.centre))
    return AIIsWithinReach(centre->position, at, settings.radius);
  // The box counts only when no centre record is found. The height test is measured from the box's
  // centre: with the centre at 10, a unit at 11.5 is inside and one at 11.6 is not, however tall
  // the box.
  const auto* box = dynamic_cast<const CLevelBoxRecord*>(scripts.FindLevelTriggerRecord(settings.area));
  if (box == nullptr) return false;
  return BoxContainsPoint(*box, at) && std::fabs(at.y - box->Centre().y) <= 1.5f;
}

HillFactionRecord* CHill::FindRecord(uint32_t faction) {
  for (HillFactionRecord& record : records)
    if (record.faction == faction) return &record;
  return nullptr;
}

const HillFactionRecord* CHill::FindRecord(uint32_t faction) const {
  return const_cast<CHill*>(this)->FindRecord(faction);
}

void CHill::Update(float seconds) {
  CModeItem::Update(seconds);
  if (!IsEnabled()) return;
  const uint32_t before = controller;
  uint32_t control = 0;
  for (HillFactionRecord& record : records) record.unit_count = 0;
  // A null group turns the filter off, both when no group is set and when the named one is not
  // found.
  const CGroupManager::Group* group =
      settings.control_group != 0 ? CGroupManager::Get().FindGroup(settings.control_group) : nullptr;
  for (CAIActor* actor : CSpawnManager::Get().live_actors) {
    // Two factions have met, so no later unit can change the result.
    if (control == kModeNoFaction) break;
    if (actor == nullptr || actor->core == nullptr || actor->IsOutOfAction()) continue;
    if (group != nullptr && !group->ContainsUnit(actor->core)) continue;
    if (!Contains(actor->GetPosition())) continue;
    const uint32_t faction = actor->core->GetFaction();
    if (control == 0) control = faction;
    if (settings.condition == 1) {
      if (HillFactionRecord* record = FindRecord(faction)) ++record->unit_count;
      continue;
    }
    if (faction != control) {
      control = kModeNoFaction;
      continue;
    }
    // Stopping here leaves later actors unseen, so another faction further down the list does not
    // contest the hill.
    if (settings.condition == 2 && actor->threat_list.GetPrimaryTarget() != nullptr) break;
  }
  if (settings.condition == 1) {
    control = kModeNoFaction;
    int32_t most = 0;
    bool tie = false;
    for (const HillFactionRecord& record : records) {
      if (record.unit_count > most) {
        most = record.unit_count;
        control = record.faction;
        tie = false;
      } else if (record.unit_count == most && most > 0) {
        // A later, larger count clears the tie: counts 2, 2, 3 give the third faction control,
        // while 3, 3, 2 give nobody.
        tie = true;
      }
    }
    if (tie || most == 0) control = kModeNoFaction;
  }
  // A faction without a record cannot hold the hill.
  HillFactionRecord* held = control != kModeNoFaction ? FindRecord(control) : nullptr;
  if (held != nullptr) {
    held->held_seconds = held->held_seconds + seconds;
    controller = control;
  } else {
    controller = kModeNoFaction;
  }
  if (!IsUnsetName(settings.captured_trigger)) CManualTrigger::SetByName(settings.captured_trigger, held != nullptr, 0);
  if (controller != before)
    LOG_INFO("gamemode", "hill %08X: control %08X -> %08X", name_hash, before, controller);
}

bool CHill::Serialize(CBitStream& stream, int pass) {
  if (!CModeItem::Serialize(stream, pass)) return false;
  // The null entry marks the radius's place, as it is a float; both passes walk this one order.
  uint32_t* words[] = {&settings.area, &settings.centre, nullptr, &settings.faction_control_message,
                       &settings.global_control_message, &settings.captured_trigger, &settings.control_group};
  if (pass == 0) {
    for (uint32_t* word : words) {
      if (word != nullptr) stream.WriteBits(*word, 32);
      else stream.WriteFloat(settings.radius);
    }
    stream.WriteBits(static_cast<uint32_t>(settings.condition), 32);
    // The time each faction has held the hill so far (the control itself is
    // worked out anew every frame).
    stream.WriteBits(static_cast<uint32_t>(records.size()), 32);
    for (const HillFactionRecord& record : records) {
      stream.WriteBits(record.faction, 32);
      stream.WriteFloat(record.held_seconds);
    }
  } else if (pass == 1) {
    for (uint32_t* word : words) {
      if (word != nullptr) *word = stream.ReadBits(32);
      else settings.radius = stream.ReadFloat();
    }
    const auto condition = static_cast<int32_t>(stream.ReadBits(32));
    // Also refuses the -1 that HillConditionOfWord gives for an unknown word.
    if (condition < 0 || condition > 2) return false;
    settings.condition = condition;
    // The records come back from the factions; control is worked out anew
    // every frame.
    const HillSettings loaded = settings;
    // Configure moves the hill to its centre point, so the position already loaded is put back
    // afterwards.
    const Vector3 at = position;
    Configure(loaded);
    position = at;
    if (ModeBitsLeft(stream) < 32) return false;
    const uint32_t count = stream.ReadBits(32);
    // The product is taken in 64 bits: in 32, a count of 0x4000001 would wrap to 64 and pass.
    if (uint64_t{count} * 64 > ModeBitsLeft(stream)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t faction = stream.ReadBits(32);
      const float held = stream.ReadFloat();
      // Written as a negation so that NaN is refused along with negative times.
      if (!(held >= 0.0f)) return false;
      // A faction the level does not have any more is skipped.
      for (HillFactionRecord& record : records)
        if (record.faction == faction) record.held_seconds = held;
    }
  }
  return true;
}
