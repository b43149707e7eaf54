#pragma once
// The AI actor of a soldier: a class of the class table, so that a loaded
// snapshot can create it again. It drives its unit (the soldier game object),
// belongs to a fire team by handle, and hears of shots passing near it.
#include <cstdint>

#include "ai/ai_actor.h"
#include "core/math/math_types.h"

class CNavCell;
class CNavRegion;
struct NearShotNotice;

// The soldier's fire sector: the direction U it fires along, a second
// direction F of the same record and the cosine of its half angle; bit 4 of
// the flags is set while a sector is set.
struct AIFireSector {
  static constexpr uint32_t kSet = 0x10;
  uint32_t flags = 0;
  Vector3 direction{0.0f, 0.0f, 0.0f};
  Vector3 second{0.0f, 0.0f, 0.0f};
  float cosine = 0.0f;
};

// Movement-state sets of the soldier's character.
enum AIMovementSet : uint32_t {
  kMovementSetA = 0x1,  // standing
  kMovementSetB = 0x2,
  kMovementSetC = 0x4,  // sighting from cover
};

class CAISoldier : public CAIActor {
 public:
  // A soldier without a name; it joins the near-shot list.
  CAISoldier();
  // It leaves the near-shot list and its team.
  ~CAISoldier() override;

  // The class-table factory.
  static CSerializable* Create();
  // The index the class-table registration stored; -1 before it ran.
  static int ClassIndex();
  const char* GetClassName() const override { return "CAISoldier"; }
  int GetClassIndex() const override { return ClassIndex(); }

  // Base fields, then the team handle, the fire-team slot and the near-shot
  // state.
  bool SerializeActor(CBitStream& stream, int pass) override;
  // The base update; the soldier's own steps (scanning, poses, fire timers)
  // come with its per-frame update.
  void Update(float dt) override;
  CAIActor* AsSoldier() override { return this; }
  bool IsReady(uint32_t) const override { return true; }
  // Its unit's position (the character's ground position).
  Vector3 GetPosition() const override;
  Vector3 GetBodyPosition() const override { return GetPosition(); }
  // 1.9 above its ground position.
  Vector3 GetEyePosition() const override;
  bool IsDead() const override { return dead; }
  bool IsDown() const override { return down; }
  // The fire team's actor: its team handle resolved (null when stale).
  CAIActor* GetTeamActor() const override;
  // Keeps the point and direction of a facing override when the flag changes.
  void SetFacingOverride(bool on, const Vector3* point, const Vector3* direction) override;

  // A unit that goes also leaves the team.
  void ForgetUnit(const CGameObject* unit) override;

  // The soldier's reaction to a shot passing near it (the near-shot notices).
  void OnNearShot(const NearShotNotice& notice);

  // The eye position, plus the eye offset when asked.
  Vector3 GetEyePoint(bool with_offset) const override;
  // Bit 18 of the state word.
  bool IsInCoverPosture() const override { return (state_word & kStateCoverPosture) != 0; }
  // The direction override while the facing override is set, else (sin, 0,
  // cos) of the body's yaw.
  Vector3 GetFacing() const;
  bool IsCharacterInStateSetA() const { return (movement_sets & kMovementSetA) != 0; }
  bool IsCharacterInStateSetC() const { return (movement_sets & kMovementSetC) != 0; }
  // The character carries an attachment of kind 2 with sub-kind 10.
  bool HasAttachmentKind10() const { return attachment_kind10; }
  // The soldier's faction exists and has the squad interface.
  bool IsInSquadFaction() const { return GetFactionFlag(); }
  // The held weapon's first timer is above its second.
  bool IsWeaponTimerRunning() const;
  // A ray (collision layer 11) from the eye point to the point hits nothing.
  bool HasLineOfFire(const Vector3& point) const;
  // Changes the health state (0 healthy, 2 and 3 down, 4 dead), caused by the
  // unit (or none).
  void SetHealthState(int32_t state, CGameObject* cause, int flag_a, int flag_b);

  uint32_t team_handle = 0;
  int32_t fire_team_slot = 0;
  // The character's life state as the AI sees it.
  bool dead = false;
  bool down = false;
  Vector3 view_position{0.0f, 0.0f, 0.0f};
  Vector3 view_direction{0.0f, 0.0f, 0.0f};
  // Near shots heard, and the suppression they left (value 2 of each).
  uint32_t near_shots = 0;
  float near_shot_suppression = 0.0f;

  // What the soldier's actions and update set and the combat rules read.
  static constexpr uint32_t kStateCoverPosture = 1u << 18;
  // A hit while the shooter's weapon timer runs kills (bit 4).
  static constexpr uint32_t kFlagLethalVulnerable = 0x10;
  // The cover level the soldier claims (3 while it fires from cover), 0 for
  // none.
  int32_t cover_level_override = 0;
  // Extra depth of its cover while it fires from cover.
  float protection_depth = 0.0f;
  Vector3 cover_offset{0.0f, 0.0f, 0.0f};
  AIFireSector fire_sector;
  // 2 after construction; 3 the posture the cover rules test.
  int32_t posture = 2;
  // The navigation region it stands in and its nearest cell, kept by its
  // update.
  CNavRegion* nav_region = nullptr;
  CNavCell* nav_cell = nullptr;
  float body_yaw = 0.0f;
  uint32_t state_word = 0;
  uint32_t soldier_flags = 0;
  Vector3 eye_offset{0.0f, 0.0f, 0.0f};
  int32_t movement_state = 0;
  uint32_t movement_sets = 0;
  bool attachment_kind10 = false;
  int32_t health_state = 0;
};

// The AI soldier that drives a unit (a game object), or null: the unit's AI
// actor when that is a soldier.
CAISoldier* GetUnitAISoldier(const CSerializable* unit);
// The unit an AI soldier drives, or null.
CSerializable* GetAISoldierUnit(const CAISoldier* soldier);
