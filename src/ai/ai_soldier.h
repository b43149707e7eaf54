#pragma once
// The AI actor of a soldier: a class of the class table, so that a loaded
// snapshot can create it again. It drives its unit (the soldier game object),
// belongs to a fire team by handle, and hears of shots passing near it.
#include <cstdint>

#include "ai/ai_actor.h"
#include "core/math/math_types.h"

struct NearShotNotice;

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
};

// The AI soldier that drives a unit (a game object), or null: the unit's AI
// actor when that is a soldier.
CAISoldier* GetUnitAISoldier(const CSerializable* unit);
// The unit an AI soldier drives, or null.
CSerializable* GetAISoldierUnit(const CAISoldier* soldier);
