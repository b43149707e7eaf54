#pragma once
// The capture and explosives modules of a match (game-rule modules, see
// world/mode_module.h), as the mission script's module behaviours fill
// them. The capture module hands its settings to its flag stands, puts the
// first flags out at random stands, marks the players who carry a flag and
// ends the match for every faction whose captures reach its count to win,
// checked once a second; the explosives module activates its first targets
// at random, hands out the explosives and ends the match for its winning
// faction once enough targets are destroyed.
#include <cstdint>
#include <vector>

#include "core/containers/list.h"
#include "world/mode_module.h"

// The twenty settings of a capture module's behaviour, in the behaviour's
// order (the module keeps what its rules and its stands use).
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

// The capture module's flags byte: bits 0 to 4 a message is present
// (carried, collected, captured, dropped, capture count); bit 5 the match
// is over; bit 6 capture on collection; bit 7 despawn on capture. The
// second byte: bit 0 no drop.
enum CaptureFlagBits : uint8_t {
  kCaptureCarriedPresent = 1u << 0,
  kCaptureCollectedPresent = 1u << 1,
  kCaptureCapturedPresent = 1u << 2,
  kCaptureDroppedPresent = 1u << 3,
  kCaptureCountPresent = 1u << 4,
  kCaptureGameOver = 1u << 5,
  kCaptureOnCollection = 1u << 6,
  kCaptureDespawnOnCapture = 1u << 7,
};
inline constexpr uint8_t kCaptureNoDrop = 1u << 0;
// A message key counts as present unless it names "<None>" (an absent key,
// 0, is present).
bool IsCaptureMessagePresent(uint32_t key);

// The one random pick of the match modules: one draw of the rules'
// generator (2) among the candidates' count, none when there are none; the
// index of the candidate taken, -1 for none.
int32_t PickModuleCandidate(uint32_t candidates);

class CModule_Capture final : public CModule {
 public:
  static constexpr float kCheckSeconds = 1.0f;
  static constexpr float kGameOverSeconds = 3.0f;
  static constexpr const char* kGameOverText = "Game over man! Game OVER!";
  explicit CModule_Capture(CGameModeRegistry* owner) : CModule(owner, kModuleCapture) {}
  // The construction from the behaviour's parameters: the module's values
  // and flags bytes (game over clear, status timer 1.0), then every name of
  // the list that finds a flag stand of the owner becomes a stand and takes
  // the settings of the flags it makes; other names are skipped.
  void Configure(const CaptureModuleSettings& settings, const std::vector<uint32_t>& stand_names);
  // ObjectsAtStart times a stand without a flag out, picked at random, makes
  // its flag (none left: nothing); game over cleared.
  void Start() override;
  // Until the match is over: every player's flag-carrier mark cleared, then
  // set for the players whose units hold an enabled flag; once a second a
  // faction whose captures (score actions of kind 3 credited to it) reach
  // ObjectsToWin has its victory trigger set and the match is over (every
  // faction that reaches it in that pass wins).
  void Update(float seconds) override;
  bool Serialize(CBitStream& stream, int pass) override;
  const char* Describe(char* text, uint32_t size) const override;
  bool IsOver() const { return (flags & kCaptureGameOver) != 0; }

  // Game-mode object ids of the flag stands, in list order.
  std::vector<int32_t> stands;
  float status_timer = kCheckSeconds;
  int32_t objects_at_start = 1;
  int32_t objects_to_win = 1;
  uint32_t pickup_cinematic = 0;
  uint32_t picked_up_trigger = 0;
  uint32_t dropped_trigger = 0;
  uint32_t captured_trigger = 0;
  uint32_t carried_message = 0;
  uint32_t collected_message = 0;
  uint32_t captured_message = 0;
  uint32_t dropped_message = 0;
  uint32_t capture_count_message = 0;
  uint8_t flags = 0;
  uint8_t flags2 = 0;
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
  // Every target disabled with its detonations back at 0; then
  // TargetsAtStart times a disabled target picked at random is enabled
  // (none left: nothing); every member of EquippedGroup without an
  // explosive gets one and may collect explosives as ExplosivesAtCaches
  // says, as does every member of TrainedGroup; not won.
  void Start() override;
  // Until won: once the destroyed targets (detonations needed not above
  // those taken) reach TargetsToWin, the winning faction's victory trigger
  // is set (when the faction exists) and the module is won.
  void Update(float seconds) override;
  // The listed targets that are destroyed.
  int32_t CountDestroyed() const;
  bool Serialize(CBitStream& stream, int pass) override;
  const char* Describe(char* text, uint32_t size) const override;

  ExplosivesBlock block;
  // Game-mode object ids of the targets, in list order.
  std::vector<int32_t> targets;
  uint8_t won = 0;
};
