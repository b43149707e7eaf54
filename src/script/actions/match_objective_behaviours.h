#pragma once
// The behaviour kinds that place a match's objectives and turn its state
// into manual triggers: CCreateHill (a hill object), CCreateExplosiveTarget
// (a target object), CCreateTicketTrigger (a slot's tickets or a faction's
// reserves against a value), CCreateVSTrigger (kills of one side by
// another), CCreateScoreTrigger (a faction's score count against a value)
// and CCreateRibbon (names a ribbon of the score screen).
//
// The three trigger kinds schedule their update on an always-true trigger
// at each activation, so it runs at every script update while it answers
// true.
#include <cstdint>

#include "core/text/crc_string.h"
#include "script/npc/behaviour/behavior.h"
#include "world/hill.h"

class CFaction;
class CFactionSlot;

// Keywords whose texts the level data does not fix: the hash binds, and our
// data writes the name of our own beside it, which reads as that hash. The
// compare types also have words, as a lone "=" does not survive the
// record's key-value split.
struct MatchKeyword {
  const char* name;
  uint32_t hash;
};
inline constexpr MatchKeyword kMatchKeywords[] = {
    {"contested", kHillConditionWords[0]},  {"outnumber", kHillConditionWords[1]},
    {"engaged", kHillConditionWords[2]},    {">=", 0x45DB2100u},
    {"=", 0x5408AB08u},                     {"<=", 0xE529BF0Fu},
    {"at_least", 0x45DB2100u},              {"equal", 0x5408AB08u},
    {"at_most", 0xE529BF0Fu},
    {"units_spawned", 0x91389086u},         {"enemy_kills", 0x2BBB527Au},
    {"kills", 0xE1CD92D0u},                 {"evacuations", 0xE6B145A8u},
};
// The keyword's hash for a token's hash: our own name reads as its hash.
uint32_t MatchKeywordHash(uint32_t token_hash);

inline constexpr uint32_t kCompareAtLeast = 0x45DB2100u;
inline constexpr uint32_t kCompareEqual = 0x5408AB08u;
inline constexpr uint32_t kCompareAtMost = 0xE529BF0Fu;
inline constexpr uint32_t kScoreEventSpawned = 0x91389086u;
inline constexpr uint32_t kScoreEventEnemyKills = 0x2BBB527Au;
inline constexpr uint32_t kScoreEventKills = 0xE1CD92D0u;
inline constexpr uint32_t kScoreEventEvacuations = 0xE6B145A8u;

// The comparison of a count with a value: an unlimited count (-1) against
// a value of 0 or more counts as value + 1; an unknown compare type is
// false.
bool CompareMatchCount(int32_t count, uint32_t compare_type, int32_t value);

class CCreateHill final : public CBehavior {
 public:
  const char* GetClassName() const override { return "CCreateHill"; }
  void ReadParam(const char* key, const char* value) override;
  // A hill named after the behaviour, configured from the record (the
  // re-run of an activation after a load finds the hill it made).
  bool OnActivate() override;
  const HillSettings& Settings() const { return settings_; }

 private:
  HillSettings settings_;
};

class CCreateExplosiveTarget final : public CBehavior {
 public:
  const char* GetClassName() const override { return "CCreateExplosiveTarget"; }
  void ReadParam(const char* key, const char* value) override;
  // The target object, named after the behaviour.
  void OnLoaded() override;
  // The base part, then (through the difficulty gates, on true) the
  // target's activation.
  void Activate(bool on) override;

  uint32_t position = 0;
  uint32_t view_area = 0;
  uint32_t cursor_area = 0;
  uint32_t plant_cinematic = 0;
  uint32_t owner = 0;
  uint32_t target_active = 0;
  uint32_t target_destroyed = 0;
  uint32_t report_menu_name = 0;
  uint32_t planted_message = 0;
  int32_t detonations_required = 1;
  float detonation_timer = 0.0f;
  uint8_t use_detonation_timer = 0;
  uint8_t can_disarm = 0;
  uint8_t run_to_position = 0;
  uint8_t deplete_inventory = 1;
  uint8_t use_report_menu_detonation = 0;
};

// The base of the three trigger kinds: the update scheduled at every call.
class CMatchTriggerBehavior : public CBehavior {
 public:
  void Activate(bool on) override;
  virtual uint32_t UpdateCallback() const = 0;

 protected:
  uint32_t manual_trigger_ = 0;
  int32_t value_ = 0;
};

class CCreateTicketTrigger final : public CMatchTriggerBehavior {
 public:
  static const uint32_t kUpdateCallback;
  const char* GetClassName() const override { return "CCreateTicketTrigger"; }
  void ReadParam(const char* key, const char* value) override;
  // The slot of the name, else the faction.
  bool OnActivate() override;
  bool Update();
  uint32_t UpdateCallback() const override { return kUpdateCallback; }

 private:
  uint32_t slot_name_ = 0;
  uint32_t compare_ = 0;
  uint32_t found_slot_ = 0;
  uint32_t found_faction_ = 0;
};

class CCreateVSTrigger final : public CMatchTriggerBehavior {
 public:
  static const uint32_t kUpdateCallback;
  static constexpr int32_t kScanUpdates = 30;
  const char* GetClassName() const override { return "CCreateVSTrigger"; }
  void ReadParam(const char* key, const char* value) override;
  // Killers and targets name a faction, else a group.
  bool OnActivate() override;
  bool Update();
  uint32_t UpdateCallback() const override { return kUpdateCallback; }
  // The behaviour's share, then (pass 4/5) its count, countdown and the
  // latest time seen.
  void Serialize(CBitStream& stream, int pass) override;
  int32_t KillCount() const { return kills_; }
  int32_t Countdown() const { return countdown_; }

 private:
  bool Matches(const class CCore* unit, uint32_t name, bool group) const;
  uint32_t killers_ = 0;
  uint32_t targets_ = 0;
  uint8_t killers_group_ = 0;
  uint8_t targets_group_ = 0;
  int32_t countdown_ = 0;
  float latest_time_ = 0.0f;
  int32_t kills_ = 0;
};

class CCreateScoreTrigger final : public CMatchTriggerBehavior {
 public:
  static const uint32_t kUpdateCallback;
  const char* GetClassName() const override { return "CCreateScoreTrigger"; }
  void ReadParam(const char* key, const char* value) override;
  bool Update();
  uint32_t UpdateCallback() const override { return kUpdateCallback; }
  // The count of the event for the faction (0 for an unknown event).
  static int32_t CountEvent(uint32_t faction, uint32_t event);

 private:
  uint32_t faction_ = 0;
  uint32_t event_ = 0;
};

class CCreateRibbon final : public CBehavior {
 public:
  const char* GetClassName() const override { return "CCreateRibbon"; }
  void ReadParam(const char* key, const char* value) override;
  // The ribbon slot of the id takes the text when it is empty.
  bool OnActivate() override;

 private:
  uint32_t description_ = 0;
  int32_t id_ = 0;
};
