#pragma once
// The capture and explosives modules of a match (game-rule modules, see
// world/mode_module.h), as the mission script's module behaviours fill
// them. The capture module ends the match for every faction whose captures
// reach its count to win, checked once a second; the explosives module
// activates its first targets at random and ends the match for its winning
// faction once enough targets are destroyed.
#include <cstdint>
#include <vector>

#include "core/containers/list.h"
#include "world/mode_module.h"

// The twenty settings of a capture module, in the behaviour's order.
struct CaptureModuleSettings {
  int32_t objects_at_start = 1;
  int32_t objects_to_win = 1;
  std::vector<uint32_t> objects;
  uint32_t score_positions = 0;
  uint32_t pickup_cinematic = 0;
  uint32_t picked_up_trigger = 0;
  uint32_t dropped_trigger = 0;
  uint32_t captured_trigger = 0;
  uint8_t capture_on_collection = 0;
  uint8_t despawn_on_capture = 0;
  uint8_t no_drop = 0;
  uint32_t carried_message = 0;
  uint32_t collected_message = 0;
  uint32_t captured_message = 0;
  uint32_t dropped_message = 0;
  uint32_t capture_count_message = 0;
  uint8_t show_dropped_objective = 0;
  uint8_t show_score_objective = 0;
  uint32_t dropped_objective_message = 0;
  uint32_t score_objective_message = 0;
};

class CModule_Capture final : public CModule {
 public:
  static constexpr float kCheckSeconds = 1.0f;
  explicit CModule_Capture(CGameModeRegistry* owner) : CModule(owner, kModuleCapture) {}
  void Start() override;
  // Once a second until the match is over: a faction whose captures (score
  // actions of kind 3 credited to it) reach the count to win has its
  // victory trigger set, and the match is over.
  void Update(float seconds) override;
  bool Serialize(CBitStream& stream, int pass) override;
  const char* Describe(char* text, uint32_t size) const override;

  CaptureModuleSettings settings;
  float check_timer = kCheckSeconds;
  uint8_t over = 0;
};

// The explosives module's parameters: ten words, then seven flags, in the
// record's order (read and saved field by field).
struct ExplosivesBlock {
  int32_t targets_at_start = 0;
  int32_t targets_to_win = 0;
  uint32_t unset_word_1 = 0;
  uint32_t has_explosives_message = 0;
  uint32_t needs_explosives_message = 0;
  uint32_t explosive_set_message = 0;
  uint32_t unset_word_2 = 0;
  uint32_t trained_group = 0;
  uint32_t equipped_group = 0;
  uint32_t winning_faction = 0;
  uint8_t infinite_explosives = 0;
  uint8_t explosives_at_caches = 0;
  uint8_t allow_disarming = 0;
  uint8_t show_total_destroyed = 0;
  uint8_t set_victory_trigger = 0;
  uint8_t targets_as_primaries = 0;
  uint8_t targets_as_secondaries = 0;
};
// The block's size as the record stores it: 10 words and 7 bytes.
inline constexpr uint32_t kExplosivesBlockBytes = 10 * 4 + 7;
// Reads the block from its stored bytes (little-endian); false when fewer
// than kExplosivesBlockBytes are given.
bool ReadExplosivesBlock(const uint8_t* bytes, uint32_t length, ExplosivesBlock* block);
void WriteExplosivesBlock(const ExplosivesBlock& block, uint8_t (&bytes)[kExplosivesBlockBytes]);

class CModule_Explosives final : public CModule {
 public:
  explicit CModule_Explosives(CGameModeRegistry* owner) : CModule(owner, kModuleExplosives) {}
  // Every target disabled; then TargetsAtStart times a disabled target
  // drawn from generator 2 is enabled (none left: nothing).
  void Start() override;
  // Until won: the destroyed targets counted against TargetsToWin.
  void Update(float seconds) override;
  bool Serialize(CBitStream& stream, int pass) override;
  const char* Describe(char* text, uint32_t size) const override;

  ExplosivesBlock block;
  // Game-mode object ids of the targets, in list order.
  std::vector<int32_t> targets;
  uint8_t won = 0;
};
