#pragma once
// Hills: areas of the map that a faction controls by having its units
// inside. Every frame the hill counts the units in its area (a radius round
// a named point, else a level box), decides who controls it under its
// control condition, adds the frame time to that faction's held time and
// holds its captured trigger true while some faction controls it.
//
// Control conditions:
//   0  every unit inside must be of one faction; a second faction contests
//   1  the faction with strictly the most units inside controls
//   2  as 0, but the scan ends at the first unit of the controlling faction
//      that has a primary threat target
#include <cstdint>
#include <vector>

#include "core/text/crc_string.h"
#include "world/mode_object.h"

inline constexpr uint32_t kHillKey = CrcStringConst("GameObject.Hill");
// The "ControlCondition" keywords' hashes, by condition.
inline constexpr uint32_t kHillConditionWords[3] = {0x2AA8CA38u, 0x6482DF28u, 0xC48C98D0u};
// The condition a keyword names; -1 for any other word.
int32_t HillConditionOfWord(uint32_t word_hash);

// One faction's share of a hill.
struct HillFactionRecord {
  uint32_t faction = 0;
  float held_seconds = 0.0f;
  int32_t unit_count = 0;
};

// The eight values of a hill's record, in the record's order.
struct HillSettings {
  uint32_t area = 0;
  uint32_t centre = 0;
  float radius = 0.0f;
  uint32_t faction_control_message = 0;
  uint32_t global_control_message = 0;
  uint32_t captured_trigger = 0;
  uint32_t control_group = 0;
  int32_t condition = 0;
};

class CHill final : public CModeItem {
 public:
  CHill(int32_t object_id, bool made_while_loading);
  // Resets the hill, takes the settings and looks up its centre, area and
  // control group.
  void Configure(const HillSettings& values);
  // One record per faction of the faction manager, every value 0; no
  // controller.
  void Reset() override;
  void Update(float seconds) override;
  // The item's share, then (values passes) the eight settings: a hill made
  // in play is made again from a snapshot and needs them.
  bool Serialize(CBitStream& stream, int pass) override;
  // The eight settings words and the held-time count (then 64 bits a faction).
  uint32_t ValueBits() const override { return CModeItem::ValueBits() + 9 * 32; }
  uint32_t GetTypeKey() const override { return kHillKey; }

  // Whether a unit at the position stands on the hill: within the radius
  // of the centre (height within 1.5), else inside the area's box (height
  // within 1.5 of the box), else never.
  bool Contains(const Vector3& at) const;
  HillFactionRecord* FindRecord(uint32_t faction);
  const HillFactionRecord* FindRecord(uint32_t faction) const;

  std::vector<HillFactionRecord> records;
  HillSettings settings;
  // The faction in control, or "NO_FACTION".
  uint32_t controller = kModeNoFaction;
};
