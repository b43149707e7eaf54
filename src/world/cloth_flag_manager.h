#pragma once
// The flag manager: the level's cloth flags, the gusting wind that blows them
// and the tuning of the six flag kinds (0 flag, 1 banner pinned at both
// ends, 2 pennant, 3 hanging cloth, 4 hanging pennant, 5 tarpaulin pinned at
// its corners), and the reader of the "FLAG" records the level start hands
// it.
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/math_types.h"

class CClothFlag;

struct CFlagKind {
  float stiffness = 0.0f;
  float unused = 40.0f;
  float damping = 0.0f;
  float mass = 0.0f;
  int32_t columns = 0;
  int32_t rows = 0;
  float spacing = 0.0f;
  float droop_base = 0.0f;
  float droop = 0.0f;  // worked out every frame
};

// A "FLAG" record's fields (78 bytes; little-endian): the direction the
// columns are laid along (0), the origin (48), the name (64), texture (68)
// and master (72) hashes, the kind (76, a signed byte) and the options (77,
// bit 0: collide with the world).
struct FlagRecord {
  static constexpr uint32_t kBytes = 78;
  Vector3 direction{0, 0, 0};
  Vector3 origin{0, 0, 0};
  uint32_t name_hash = 0;
  uint32_t texture_hash = 0;
  uint32_t master_hash = 0;
  int32_t kind = 0;
  uint8_t options = 0;
};

// Reads a record; false, with the reason, when it is too short, its kind is
// outside 0-5 or a position is not a finite number.
bool ReadFlagRecord(const uint8_t* bytes, uint32_t length, FlagRecord* out, std::string* why);

class CFlagManager {
 public:
  static constexpr int32_t kKinds = 6;
  static constexpr float kWindSpeed = 4.0f;
  static constexpr float kLateralStep = 0.0375f;
  static constexpr float kVerticalStep = 0.0125f;
  static constexpr float kLateralLimit = 0.75f;
  static constexpr float kVerticalLimit = 0.25f;
  static constexpr float kExternalScale = 150.0f;

  static CFlagManager& Get();

  // The level-start values: the wind, the gusts and the kind table.
  void InitLevel();
  // Once per game frame: each kind's droop, the gusts' step, the wind turned
  // by the level's wind direction, then every flag, newest first.
  void Update(float dt);
  // Builds a flag and puts it at the front of the list (which holds its
  // reference); the flag, or null when the kind is outside 0-5.
  CClothFlag* CreateFlag(const FlagRecord& record);
  // The first flag of the list with the name, or null.
  CClothFlag* FindFlag(uint32_t nameHash) const;
  // Level teardown: every flag's reference dropped, the list emptied.
  void ReleaseLevel();

  const std::vector<CClothFlag*>& Flags() const { return flags_; }
  const CFlagKind& Kind(int32_t kind) const { return kinds_[kind]; }
  const Vector3& Wind() const { return wind_; }
  float LateralGust() const { return lateral_gust_; }
  float VerticalGust() const { return vertical_gust_; }
  float WindSpeed() const { return wind_speed_; }
  float WindDirection() const { return wind_direction_; }
  float ExternalScale() const { return external_scale_; }
  bool Initialised() const { return (initialised_ & 1u) != 0; }
  void SetWindSpeed(float speed) { wind_speed_ = speed; }

 private:
  CFlagManager() = default;
  ~CFlagManager();

  std::vector<CClothFlag*> flags_;  // newest first
  Vector3 wind_{0, 0, 0};
  float lateral_gust_ = 0.0f;
  float vertical_gust_ = 0.0f;
  float lateral_step_ = 0.0f;
  float vertical_step_ = 0.0f;
  uint32_t initialised_ = 0;
  float wind_direction_ = 0.0f;
  float wind_speed_ = 0.0f;
  float lateral_limit_ = 0.0f;
  float vertical_limit_ = 0.0f;
  float external_scale_ = 0.0f;
  CFlagKind kinds_[kKinds];
};

// A "FLAG" record from the level start: the flag it made (the manager holds
// it), or null when the record is refused (logged, naming the record).
CClothFlag* CreateFlagFromRecord(const uint8_t* record, uint32_t length, CFlagManager& manager);
