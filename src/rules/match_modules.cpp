/*
 * Runs two kinds of match rules, capture and explosives, each as a module that is filled with
 * settings, started once and then updated until it reports its own end. Targets and stands are
 * held as object ids and looked up in the owning registry on each use, so an id that no longer
 * resolves is skipped during play and refused when a snapshot is read. Start draws its objects at
 * random through one shared pick, Update counts progress and sets a faction's victory trigger, and
 * Serialize writes or reads the state in a fixed field order. The explosives settings have a
 * second, byte-level form that shares its field order with the snapshot.
 */
#include "rules/match_modules.h"

#include <bit>
#include <cstdio>

#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/time/game_random.h"
#include "rules/faction_manager.h"
#include "rules/score_keeper.h"
#include "rules/score_targets.h"
#include "script/manual_trigger.h"
#include "script/npc/game_mode_registry.h"
#include "script/npc/group_manager.h"
#include "shell/player_records.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/explosives.h"
#include "world/flag.h"
#include "world/mode_object.h"

namespace {

// Both modules end a match through here. A faction without a victory trigger still gets its log
// line, but no script trigger is touched.
void SetVictory(const CFaction& faction) {
  if (!IsUnsetName(faction.victory_trigger)) CManualTrigger::SetByName(faction.victory_trigger, true, 0);
  LOG_INFO("gamemode", "faction %08X wins the match (victory trigger %08X)", faction.name, faction.victory_trigger);
}

// Builds the word from single bytes, so neither the alignment of the pointer nor the byte order of
// the machine matters: 78 56 34 12 gives 0x12345678. The caller must make sure that four bytes are
// readable.
uint32_t LittleWord(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

// The block's words and flags, in their stored order.
template <class Block, class Word, class Flag>
void ForEachBlockField(Block& block, Word&& word, Flag&& flag) {
  // This order is the storage format for ReadExplosivesBlock, WriteExplosivesBlock and the
  // snapshot alike, so moving a line breaks all stored data. A new field must also be counted in
  // kExplosivesBlockBytes and in the fixed bit count that CModule_Explosives::Serialize checks.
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

// --- the random pick ---------------------------------------------------------

int32_t PickModuleCandidate(uint32_t candidates) {
  // Zero is answered before the generator is touched, so NextBelow is never asked for a number
  // below 0. Both Start methods take the -1 as the sign to stop their rounds.
  if (candidates == 0) return -1;
  return static_cast<int32_t>(CGameRandom::Get().Generator(CGameRandom::kAI).NextBelow(candidates));
}

// --- capture -----------------------------------------------------------------

bool IsCaptureMessagePresent(uint32_t key) { return key != kModeNoneName; }

namespace {

// The type is compared before the cast, because the registry hands out the common base type for
// every kind of object. A null owner, an unknown id and an object of another kind all give null.
CFlagStand* StandOf(const CGameModeRegistry* owner, int32_t id) {
  CModeObject* object = owner != nullptr ? owner->FindById(id) : nullptr;
  return object != nullptr && object->type_id == kModeFlagStand ? static_cast<CFlagStand*>(object) : nullptr;
}

// A stand whose flag is out holds it, or has it carried or lying about.
bool HasFlagOut(const CFlagStand& stand) {
  // An item on the stand settles the question at once. Otherwise the stand's current flag decides,
  // and a flag that exists but is disabled leaves the stand free for a new one.
  if (stand.items.Count() > 0) return true;
  const CFlag* flag = stand.CurrentFlag();
  return flag != nullptr && flag->IsEnabled();
}

}  // namespace

// Can be called again: the flags bytes, the timer and the stand list are rebuilt from nothing.
// Start must come afterwards, since it draws from the stands gathered here.
void CModule_Capture::Configure(const CaptureModuleSettings& s, const std::vector<uint32_t>& stand_names) {
  objects_at_start = s.objects_at_start;
  objects_to_win = s.objects_to_win;
  pickup_cinematic = s.pickup_cinematic;
  picked_up_trigger = s.picked_up_trigger;
  dropped_trigger = s.dropped_trigger;
  captured_trigger = s.captured_trigger;
  carried_message = s.carried_message;
  collected_message = s.collected_message;
  captured_message = s.captured_message;
  dropped_message = s.dropped_message;
  capture_count_message = s.capture_count_message;
  flags = 0;
  // The array order must match bits 0 to 4 of CaptureFlagBits, because the index becomes the
  // shift. The dropped message at index 3 sets 1 << 3 = 8, which is kCaptureDroppedPresent.
  const uint32_t messages[] = {carried_message, collected_message, captured_message, dropped_message,
                               capture_count_message};
  for (uint32_t i = 0; i < 5; ++i)
    if (IsCaptureMessagePresent(messages[i])) flags = static_cast<uint8_t>(flags | (1u << i));
  if (s.capture_on_collection != 0) flags = static_cast<uint8_t>(flags | kCaptureOnCollection);
  if (s.despawn_on_capture != 0) flags = static_cast<uint8_t>(flags | kCaptureDespawnOnCapture);
  flags2 = s.no_drop != 0 ? kCaptureNoDrop : 0;
  status_timer = kCheckSeconds;
  stands.clear();
  // Without a registry no name can be resolved, so the module keeps its values and an empty stand
  // list.
  if (owner == nullptr) return;
  for (uint32_t name : stand_names) {
    CModeObject* object = owner->FindByName(name);
    if (object == nullptr || object->type_id != kModeFlagStand) {
      LOG_WARN("gamemode", "capture module: %08X names no flag stand, skipped", name);
      continue;
    }
    auto* stand = static_cast<CFlagStand*>(object);
    // A reference, so the assignments below write into the stand itself. The dropped-objective
    // switch and its key go only there; the module keeps no copy of them.
    FlagParameters& p = stand->flag_parameters;
    p.dropped_trigger = s.dropped_trigger;
    p.picked_up_trigger = s.picked_up_trigger;
    p.captured_trigger = s.captured_trigger;
    p.capture_on_collection = s.capture_on_collection;
    p.no_drop = s.no_drop;
    p.show_dropped_objective = s.show_dropped_objective;
    p.dropped_objective_key = s.dropped_objective_message;
    p.inventory_key = s.collected_message;
    p.captured_message = s.captured_message;
    p.dropped_message = s.dropped_message;
    p.carried_message = s.carried_message;
    // A name listed twice is stored twice, which gives that stand two entries in the draw of
    // Start.
    stands.push_back(stand->id);
  }
}

void CModule_Capture::Start() {
  for (int32_t round = 0; round < objects_at_start; ++round) {
    // The list is rebuilt every round so that a stand whose flag has just come out leaves the
    // draw. With 3 free stands and 5 objects at start, the rounds choose among 3, 2 and 1 stands,
    // and the fourth finds none and ends the loop.
    std::vector<CFlagStand*> free;
    for (int32_t id : stands)
      if (CFlagStand* stand = StandOf(owner, id); stand != nullptr && !HasFlagOut(*stand)) free.push_back(stand);
    const int32_t pick = PickModuleCandidate(static_cast<uint32_t>(free.size()));
    if (pick < 0) break;
    free[static_cast<size_t>(pick)]->SpawnFlag();
  }
  flags = static_cast<uint8_t>(flags & ~kCaptureGameOver);
  LOG_INFO("gamemode", "capture module started: %d objects at start, %d to win, %zu stands", objects_at_start,
           objects_to_win, stands.size());
}

void CModule_Capture::Update(float seconds) {
  // Once the match is over the carrier marks are no longer refreshed and keep what the last update
  // gave them.
  if (IsOver()) return;
  CPlayerManager& players = CPlayerManager::Get();
  // The old marks are kept only so that changes can be logged. A null record still adds a 0, which
  // keeps the indexes of both lists in step for the comparison below.
  std::vector<uint8_t> before;
  for (CPlayerRecord* record : players.records) {
    before.push_back(record != nullptr ? record->flag_carrier : 0);
    if (record != nullptr) record->flag_carrier = 0;
  }
  if (owner != nullptr) {
    for (const auto& object : owner->Objects()) {
      // Marks are derived afresh from the flags themselves, so a player who lost a flag needs no
      // separate clearing. Disabled flags and carriers with a negative player id mark nobody.
      if (object->type_id != kModeFlag || !object->IsEnabled()) continue;
      const CCore* carrier = static_cast<const CFlag&>(*object).Carrier();
      if (carrier == nullptr || carrier->player_id < 0) continue;
      if (CPlayerRecord* record = players.FindPlayerById(carrier->player_id)) record->flag_carrier = 1;
    }
  }
  for (size_t i = 0; i < before.size() && i < players.records.size(); ++i)
    if (const CPlayerRecord* record = players.records[i]; record != nullptr && record->flag_carrier != before[i])
      LOG_INFO("gamemode", "capture module: player %d %s", record->player_id,
               record->flag_carrier != 0 ? "carries a flag" : "no longer carries a flag");
  // The carrier marks above are updated on every call, but the score count below waits for this
  // timer.
  status_timer = status_timer - seconds;
  if (status_timer > 0.0f) return;
  // The timer restarts at the full second and drops the overshoot: at 0.02 s left, a step of 0.05
  // s gives -0.03, and the next check is again 1.0 s away. A long step therefore causes one check,
  // not several.
  status_timer = kCheckSeconds;
  const CScoreKeeper& keeper = CScoreKeeper::Get();
  for (const CFaction* faction : CFactionManager::Get().Factions()) {
    if (faction == nullptr) continue;
    // The sum is formed in unsigned arithmetic, where a large faction name wraps around, and only
    // then turned into the signed id.
    const CScoreTarget scorer(static_cast<int32_t>(faction->name + 10000u), kTargetFaction, faction->name);
    const int32_t captures = keeper.CountCaptures(&scorer);
    // The loop goes on after a winner, so factions that reach the count in the same check all get
    // their trigger. With 3 to win, counts of 3 and 4 both win and 2 does not.
    if (captures < objects_to_win) continue;
    flags = static_cast<uint8_t>(flags | kCaptureGameOver);
    LOG_INFO("gamemode", "capture module: faction %08X has %d captures of %d", faction->name, captures,
             objects_to_win);
    SetVictory(*faction);
    if (owner != nullptr) owner->SetMessageText(kGameOverText, kGameOverSeconds);
  }
}

// Pass 0 writes and pass 1 reads; any other pass goes no further than the base class. Both
// directions walk the same two tables, which keeps their field order identical.
bool CModule_Capture::Serialize(CBitStream& stream, int pass) {
  CModule::Serialize(stream, pass);
  uint32_t* words[] = {reinterpret_cast<uint32_t*>(&objects_at_start),
                       reinterpret_cast<uint32_t*>(&objects_to_win),
                       nullptr,  // the status timer, as its float bits
                       &pickup_cinematic,
                       &picked_up_trigger,
                       &dropped_trigger,
                       &captured_trigger,
                       &carried_message,
                       &collected_message,
                       &captured_message,
                       &dropped_message,
                       &capture_count_message};
  // The bits in their stored order: the three settings, the five
  // message-present bits, then game over.
  const uint8_t kBits[] = {kCaptureOnCollection,   kCaptureDespawnOnCapture, 0,
                           kCaptureCarriedPresent, kCaptureCollectedPresent, kCaptureCapturedPresent,
                           kCaptureDroppedPresent, kCaptureCountPresent,     kCaptureGameOver};
  // Twelve words, nine single bits and the 32-bit stand count make 384 + 9 + 32 = 425 bits. A
  // change to either table must be carried over here.
  constexpr uint32_t kValueBits = 12 * 32 + 9 + 32;
  if (pass == 0) {
    for (uint32_t* word : words) stream.WriteBits(word != nullptr ? *word : std::bit_cast<uint32_t>(status_timer), 32);
    // The 0 entry in the bit table stands for the no-drop setting, which lives in the second flags
    // byte and so has no bit in the first.
    for (uint8_t bit : kBits) stream.WriteBool(bit != 0 ? (flags & bit) != 0 : (flags2 & kCaptureNoDrop) != 0);
    stream.WriteBits(static_cast<uint32_t>(stands.size()), 32);
    for (int32_t id : stands) stream.WriteBits(static_cast<uint32_t>(id), 32);
  } else if (pass == 1) {
    // Checked before the first read, so a stream too short for the fixed part leaves the module's
    // own fields as they were.
    if (ModeBitsLeft(stream) < kValueBits) return false;
    for (uint32_t* word : words) {
      const uint32_t value = stream.ReadBits(32);
      if (word != nullptr) *word = value;
      else status_timer = std::bit_cast<float>(value);
    }
    flags = 0;
    flags2 = 0;
    for (uint8_t bit : kBits) {
      if (!stream.ReadBool()) continue;
      if (bit != 0) flags = static_cast<uint8_t>(flags | bit);
      else flags2 = kCaptureNoDrop;
    }
    const uint32_t count = stream.ReadBits(32);
    // The product is taken in 64 bits: a count of 0x08000000 times 32 is 2^32, which would wrap to
    // 0 in 32 bits and pass the test. The check also bounds the loop and the growth of the list.
    if (uint64_t{count} * 32 > ModeBitsLeft(stream)) return false;
    stands.clear();
    for (uint32_t i = 0; i < count; ++i) {
      const auto id = static_cast<int32_t>(stream.ReadBits(32));
      // The stands must already be in the registry when the module is read, because each id is
      // resolved here.
      if (StandOf(owner, id) == nullptr) {
        LOG_ERROR("gamemode", "capture module: stand %d of the snapshot is no flag stand", id);
        return false;
      }
      stands.push_back(id);
    }
  }
  return true;
}

const char* CModule_Capture::Describe(char* text, uint32_t size) const {
  std::snprintf(text, size, "capture, %zu stands, %d to win, next check in %.1f s%s", stands.size(), objects_to_win,
                static_cast<double>(status_timer), IsOver() ? ", over" : "");
  return text;
}

// --- explosives --------------------------------------------------------------

bool ReadExplosivesBlock(const uint8_t* bytes, uint32_t length, ExplosivesBlock* block) {
  // Longer input is accepted and the surplus ignored; on refusal the block is not touched.
  if (bytes == nullptr || block == nullptr || length < kExplosivesBlockBytes) return false;
  uint32_t at = 0;
  ForEachBlockField(
      *block,
      [&](auto& word) {
        // The cast to the field's own type lets one function fill the signed counts as well as the
        // unsigned keys.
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
        // Lowest byte first, the counterpart of LittleWord: 0x01020304 is stored as 04 03 02 01.
        for (int i = 0; i < 4; ++i) bytes[at++] = static_cast<uint8_t>(value >> (8 * i));
      },
      [&](const uint8_t& flag) { bytes[at++] = flag; });
}

namespace {

CExplosiveTarget* TargetOf(const CGameModeRegistry* owner, int32_t id) {
  CModeObject* object = owner != nullptr ? owner->FindById(id) : nullptr;
  return object != nullptr && object->type_id == kModeExplosiveTarget ? static_cast<CExplosiveTarget*>(object)
                                                                       : nullptr;
}

// The member units of the script group (none for an unset name or no group).
std::vector<CCore*> GroupUnits(uint32_t group_name) {
  // The units are gathered in a separate list, so the callers do not walk the group's own list
  // while they hand out items. The group holds const pointers, and the const is removed because
  // the callers change the units.
  std::vector<CCore*> units;
  if (IsUnsetName(group_name)) return units;
  const CGroupManager::Group* group = CGroupManager::Get().FindGroup(group_name);
  if (group == nullptr) return units;
  for (const CCore* unit : group->units)
    if (unit != nullptr) units.push_back(const_cast<CCore*>(unit));
  return units;
}

}  // namespace

void CModule_Explosives::Start() {
  // Every target is disabled before the first draw, as the draw below takes only disabled ones.
  // Without this, targets left enabled by an earlier start would add to the new number.
  for (int32_t id : targets) {
    if (CExplosiveTarget* target = TargetOf(owner, id)) {
      target->Disable();
      target->detonations = 0;
    }
  }
  for (int32_t round = 0; round < block.targets_at_start; ++round) {
    // Gathered anew each round, so a target enabled in an earlier round cannot be drawn twice.
    std::vector<CExplosiveTarget*> inactive;
    for (int32_t id : targets)
      if (CExplosiveTarget* target = TargetOf(owner, id); target != nullptr && !target->IsEnabled())
        inactive.push_back(target);
    const int32_t pick = PickModuleCandidate(static_cast<uint32_t>(inactive.size()));
    if (pick < 0) break;
    inactive[static_cast<size_t>(pick)]->Enable();
  }
  int32_t handed = 0;
  for (CCore* core : GroupUnits(block.equipped_group)) {
    // A unit that already holds an explosive is passed over, so a second Start does not give it
    // another. Its carrier setting is then left alone too, unless it also belongs to the trained
    // group.
    if (owner == nullptr || CountItemsOfType(core->FindInventory(), kModeExplosiveItem) > 0) continue;
    CUnitInventory* inventory = core->GetInventory();
    if (inventory == nullptr) continue;
    auto* explosive = static_cast<CExplosiveItem*>(owner->CreateObject(kModeExplosiveItem));
    if (explosive == nullptr) continue;
    explosive->Enable();
    explosive->Attach(inventory);
    core->explosive_carrier = block.explosives_at_caches;
    ++handed;
    LOG_INFO("gamemode", "explosives module: explosive %d handed to %s", explosive->id, core->GetName());
  }
  // The trained units get the setting whether or not they carry anything. Clearing it is part of
  // this as well, since the value is assigned as it stands.
  for (CCore* core : GroupUnits(block.trained_group)) core->explosive_carrier = block.explosives_at_caches;
  won = 0;
  LOG_INFO("gamemode", "explosives module started: %zu targets, %d at start, %d to win, %d explosives handed out",
           targets.size(), block.targets_at_start, block.targets_to_win, handed);
}

// Counts afresh from the targets on each call, so Update and Describe need no stored total. A
// target that needs 2 detonations counts at 2 or more, and an id that no longer resolves does not
// count.
int32_t CModule_Explosives::CountDestroyed() const {
  int32_t destroyed = 0;
  for (int32_t id : targets)
    if (const CExplosiveTarget* target = TargetOf(owner, id);
        target != nullptr && target->detonations_required <= target->detonations)
      ++destroyed;
  return destroyed;
}

void CModule_Explosives::Update(float) {
  if (won != 0) return;
  const int32_t destroyed = CountDestroyed();
  if (destroyed < block.targets_to_win) return;
  LOG_INFO("gamemode", "explosives module: %d of %d targets destroyed", destroyed, block.targets_to_win);
  if (const CFaction* faction = CFactionManager::Get().FindFaction(block.winning_faction)) SetVictory(*faction);
  // Set even when no faction was found, which stops the check and its log line from repeating on
  // later updates.
  won = 1;
}

bool CModule_Explosives::Serialize(CBitStream& stream, int pass) {
  CModule::Serialize(stream, pass);
  if (pass == 0) {
    // Flags shrink to one bit here, so a stored byte of 2 comes back as 1, while
    // WriteExplosivesBlock keeps the byte unchanged.
    ForEachBlockField(
        block, [&](auto& word) { stream.WriteBits(static_cast<uint32_t>(word), 32); },
        [&](uint8_t& flag) { stream.WriteBool(flag != 0); });
    stream.WriteBool(won != 0);
    stream.WriteBits(static_cast<uint32_t>(targets.size()), 32);
    for (int32_t id : targets) stream.WriteBits(static_cast<uint32_t>(id), 32);
  } else if (pass == 1) {
    // Ten words, the seven flags plus the won bit, and the 32-bit target count: 320 + 8 + 32 = 360
    // bits.
    if (ModeBitsLeft(stream) < 10 * 32 + 8 + 32) return false;
    ForEachBlockField(
        block,
        [&](auto& word) { word = static_cast<std::remove_reference_t<decltype(word)>>(stream.ReadBits(32)); },
        [&](uint8_t& flag) { flag = stream.ReadBool() ? 1 : 0; });
    won = stream.ReadBool() ? 1 : 0;
    const uint32_t count = stream.ReadBits(32);
    if (uint64_t{count} * 32 > ModeBitsLeft(stream)) return false;
    targets.clear();
    for (uint32_t i = 0; i < count; ++i) {
      const auto id = static_cast<int32_t>(stream.ReadBits(32));
      // As with the stands, the targets must be in the registry before this read.
      if (TargetOf(owner, id) == nullptr) {
        LOG_ERROR("gamemode", "explosives module: target %d of the snapshot is no explosive target", id);
        return false;
      }
      targets.push_back(id);
    }
  }
  return true;
}

const char* CModule_Explosives::Describe(char* text, uint32_t size) const {
  // The count of destroyed targets is taken at the moment of the call, and text that does not fit
  // is cut off at size.
  std::snprintf(text, size, "explosives, %zu targets, %d destroyed, %d to win%s", targets.size(), CountDestroyed(),
                block.targets_to_win, won != 0 ? ", won" : "");
  return text;
}
