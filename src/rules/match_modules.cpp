#include "rules/match_modules.h"

#include <cstdio>

#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/serial/bit_stream.h"
#include "core/time/game_random.h"
#include "rules/faction_manager.h"
#include "rules/score_keeper.h"
#include "rules/score_targets.h"
#include "script/manual_trigger.h"
#include "script/npc/game_mode_registry.h"
#include "world/mode_object.h"

namespace {

void SetVictory(const CFaction& faction) {
  if (!IsUnsetName(faction.victory_trigger)) CManualTrigger::SetByName(faction.victory_trigger, true, 0);
  LOG_INFO("gamemode", "faction %08X wins the match (victory trigger %08X)", faction.name, faction.victory_trigger);
}

uint32_t LittleWord(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

// The block's words and flags, in their stored order.
template <class Block, class Word, class Flag>
void ForEachBlockField(Block& block, Word&& word, Flag&& flag) {
  word(block.targets_at_start);
  word(block.targets_to_win);
  word(block.unset_word_1);
  word(block.has_explosives_message);
  word(block.needs_explosives_message);
  word(block.explosive_set_message);
  word(block.unset_word_2);
  word(block.trained_group);
  word(block.equipped_group);
  word(block.winning_faction);
  flag(block.infinite_explosives);
  flag(block.explosives_at_caches);
  flag(block.allow_disarming);
  flag(block.show_total_destroyed);
  flag(block.set_victory_trigger);
  flag(block.targets_as_primaries);
  flag(block.targets_as_secondaries);
}

}  // namespace

// --- capture -----------------------------------------------------------------

void CModule_Capture::Start() {
  check_timer = kCheckSeconds;
  over = 0;
  LOG_INFO("gamemode", "capture module started: %d objects at start, %d to win, %zu objects listed",
           settings.objects_at_start, settings.objects_to_win, settings.objects.size());
}

void CModule_Capture::Update(float seconds) {
  if (over != 0) return;
  check_timer = check_timer - seconds;
  if (check_timer > 0.0f) return;
  check_timer = kCheckSeconds;
  const CScoreKeeper& keeper = CScoreKeeper::Get();
  for (const CFaction* faction : CFactionManager::Get().Factions()) {
    if (faction == nullptr) continue;
    const CScoreTarget scorer(static_cast<int32_t>(faction->name + 10000u), kTargetFaction, faction->name);
    if (keeper.CountCaptures(&scorer) < settings.objects_to_win) continue;
    over = 1;
    SetVictory(*faction);
  }
}

bool CModule_Capture::Serialize(CBitStream& stream, int pass) {
  CModule::Serialize(stream, pass);
  CaptureModuleSettings& s = settings;
  uint32_t* words[] = {reinterpret_cast<uint32_t*>(&s.objects_at_start), reinterpret_cast<uint32_t*>(&s.objects_to_win),
                       &s.score_positions, &s.pickup_cinematic, &s.picked_up_trigger, &s.dropped_trigger,
                       &s.captured_trigger, &s.carried_message, &s.collected_message, &s.captured_message,
                       &s.dropped_message, &s.capture_count_message, &s.dropped_objective_message,
                       &s.score_objective_message};
  uint8_t* flags[] = {&s.capture_on_collection, &s.despawn_on_capture, &s.no_drop, &s.show_dropped_objective,
                      &s.show_score_objective, &over};
  constexpr uint32_t kBits = 14 * 32 + 32 + 6 + 32;
  if (pass == 0) {
    for (uint32_t* word : words) stream.WriteBits(*word, 32);
    stream.WriteFloat(check_timer);
    for (uint8_t* flag : flags) stream.WriteBool(*flag != 0);
    stream.WriteBits(static_cast<uint32_t>(s.objects.size()), 32);
    for (uint32_t object : s.objects) stream.WriteBits(object, 32);
  } else if (pass == 1) {
    if (ModeBitsLeft(stream) < kBits) return false;
    for (uint32_t* word : words) *word = stream.ReadBits(32);
    check_timer = stream.ReadFloat();
    for (uint8_t* flag : flags) *flag = stream.ReadBool() ? 1 : 0;
    const uint32_t count = stream.ReadBits(32);
    if (uint64_t{count} * 32 > ModeBitsLeft(stream)) return false;
    s.objects.clear();
    for (uint32_t i = 0; i < count; ++i) s.objects.push_back(stream.ReadBits(32));
  }
  return true;
}

const char* CModule_Capture::Describe(char* text, uint32_t size) const {
  std::snprintf(text, size, "capture, %d to win, next check in %.1f s%s", settings.objects_to_win,
                static_cast<double>(check_timer), over != 0 ? ", over" : "");
  return text;
}

// --- explosives --------------------------------------------------------------

bool ReadExplosivesBlock(const uint8_t* bytes, uint32_t length, ExplosivesBlock* block) {
  if (bytes == nullptr || block == nullptr || length < kExplosivesBlockBytes) return false;
  uint32_t at = 0;
  ForEachBlockField(
      *block,
      [&](auto& word) {
        word = static_cast<std::remove_reference_t<decltype(word)>>(LittleWord(bytes + at));
        at += 4;
      },
      [&](uint8_t& flag) { flag = bytes[at++]; });
  return true;
}

void WriteExplosivesBlock(const ExplosivesBlock& block, uint8_t (&bytes)[kExplosivesBlockBytes]) {
  uint32_t at = 0;
  ForEachBlockField(
      block,
      [&](const auto& word) {
        const auto value = static_cast<uint32_t>(word);
        for (int i = 0; i < 4; ++i) bytes[at++] = static_cast<uint8_t>(value >> (8 * i));
      },
      [&](const uint8_t& flag) { bytes[at++] = flag; });
}

void CModule_Explosives::Start() {
  if (owner == nullptr) return;
  for (int32_t id : targets)
    if (CModeObject* target = owner->FindById(id)) target->Disable();
  CRandom& random = CGameRandom::Get().Generator(CGameRandom::kAI);
  for (int32_t round = 0; round < block.targets_at_start; ++round) {
    std::vector<CModeObject*> inactive;
    for (int32_t id : targets)
      if (CModeObject* target = owner->FindById(id); target != nullptr && !target->IsEnabled())
        inactive.push_back(target);
    if (inactive.empty()) break;
    inactive[random.NextBelow(static_cast<uint32_t>(inactive.size()))]->Enable();
  }
  won = 0;
  LOG_INFO("gamemode", "explosives module started: %zu targets, %d at start, %d to win", targets.size(),
           block.targets_at_start, block.targets_to_win);
}

void CModule_Explosives::Update(float) {
  if (won != 0) return;
  // Destroyed targets are counted once the explosive targets keep their
  // detonations; until then none is.
  NoteStandIn("CModule_Explosives::Update (destroyed targets)");
  const int32_t destroyed = 0;
  if (destroyed < block.targets_to_win) return;
  if (const CFaction* faction = CFactionManager::Get().FindFaction(block.winning_faction)) SetVictory(*faction);
  won = 1;
}

bool CModule_Explosives::Serialize(CBitStream& stream, int pass) {
  CModule::Serialize(stream, pass);
  if (pass == 0) {
    ForEachBlockField(
        block, [&](auto& word) { stream.WriteBits(static_cast<uint32_t>(word), 32); },
        [&](uint8_t& flag) { stream.WriteBool(flag != 0); });
    stream.WriteBool(won != 0);
    stream.WriteBits(static_cast<uint32_t>(targets.size()), 32);
    for (int32_t id : targets) stream.WriteBits(static_cast<uint32_t>(id), 32);
  } else if (pass == 1) {
    if (ModeBitsLeft(stream) < 10 * 32 + 8 + 32) return false;
    ForEachBlockField(
        block,
        [&](auto& word) { word = static_cast<std::remove_reference_t<decltype(word)>>(stream.ReadBits(32)); },
        [&](uint8_t& flag) { flag = stream.ReadBool() ? 1 : 0; });
    won = stream.ReadBool() ? 1 : 0;
    const uint32_t count = stream.ReadBits(32);
    if (uint64_t{count} * 32 > ModeBitsLeft(stream)) return false;
    targets.clear();
    for (uint32_t i = 0; i < count; ++i) targets.push_back(static_cast<int32_t>(stream.ReadBits(32)));
  }
  return true;
}

const char* CModule_Explosives::Describe(char* text, uint32_t size) const {
  std::snprintf(text, size, "explosives, %zu targets, %d to win%s", targets.size(), block.targets_to_win,
                won != 0 ? ", won" : "");
  return text;
}
