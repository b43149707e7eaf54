#pragma once
// The game object: the unit that an AI actor drives (a soldier, civilian,
// vehicle or prop). This holds what the AI reads and writes of a unit: its
// AI-actor link, its position, its attachment, its faction, the statistics
// timers the AI advances and the target-seen mark. The scene-graph node part,
// hit points and rigid body come with the world objects themselves.
#include <cstdint>

#include "core/math/math_types.h"
#include "core/serial/serializable.h"

class CAIActor;
class CWeapon;

// Kinds of unit.
inline constexpr uint8_t kUnitCivilian = 1;
inline constexpr uint8_t kUnitSoldier = 2;
inline constexpr uint8_t kUnitVehicle = 3;

// The statistics timers of a unit (seconds), in the order the AI keeps them.
struct UnitStatTimers {
  float total = 0.0f;  // time alive in the level
  float before_first_target = 0.0f;
  float with_target = 0.0f;
  float busy = 0.0f;             // with a foreground action
  float command_state_2 = 0.0f;  // suppressed
  float engaged = 0.0f;
  float flagged_engaged = 0.0f;  // engaged with record flag 0x8
  float record_flag_2 = 0.0f;
  float exposed_target = 0.0f;
};

class CGameObject : public CSerializable {
 public:
  CGameObject() = default;
  ~CGameObject() override;

  // Passes 4 / 5: the faction hash, the target-seen mark and the statistics
  // timers. The AI-actor link is restored by the actor, which saves its unit.
  void Serialize(CBitStream& stream, int pass) override;
  const char* GetClassName() const override { return "CGameObject"; }

  CAIActor* GetAIActor() const { return ai_actor_; }
  void SetAIActor(CAIActor* actor) { ai_actor_ = actor; }

  const Vector3& GetPosition() const { return position_; }
  void SetPosition(const Vector3& position) { position_ = position; }

  // The attachment word and the object this one is attached to.
  uint32_t attachment = 0;
  CGameObject* attached_to = nullptr;
  uint32_t faction_hash = 0;
  UnitStatTimers stats;
  uint8_t target_seen = 0;
  // 1 civilian, 2 soldier, 3 vehicle; 0 for other objects.
  uint8_t unit_kind = 0;
  // The weapon the unit holds (a vehicle's: its weapon), or null.
  CWeapon* weapon = nullptr;
  // Hit points (a negative count stands for the maximum: an object that
  // cannot be damaged) and their maximum.
  int16_t hit_points = -1;
  uint16_t max_hit_points = 100;

  // The object as a soldier character, or null for other kinds (civilians
  // among them).
  const CGameObject* AsSoldier() const { return unit_kind == kUnitSoldier ? this : nullptr; }

 private:
  CAIActor* ai_actor_ = nullptr;
  Vector3 position_{0.0f, 0.0f, 0.0f};
};

// True when the attachment word holds a value other than 0 and 1.
bool GameObjectHasAttachment(const CGameObject* object);
// The position of the object this one is attached to, else its own.
Vector3 GameObjectGetAnchorPosition(const CGameObject* object);
