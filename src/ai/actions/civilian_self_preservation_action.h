#pragma once
// Keeps a civilian alive in a fight: it runs from ordnance falling towards
// it, moves out of the line of fire of armed soldiers, crouches in between,
// and ends once nobody armed and firing has been near for 8 to 16 seconds.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"

class CAISoldier;
class CAIActor;

class CAICivilianSelfPreservationAction final
    : public TAIAction<CAICivilianSelfPreservationAction, CAICivilianSelfPreservationActionRequest, 96> {
 public:
  static constexpr const char* kClassName = "CAICivilianSelfPreservationAction";

  enum State : int32_t { kDecide = 0, kMoving = 1, kCrouching = 2 };
  // 25 m and 9 m squared: the threat and projectile scans' reach.
  static constexpr float kThreatRange2 = 625.0f;
  static constexpr float kProjectileRange2 = 81.0f;
  static constexpr float kFlightDistance = 8.0f;
  static constexpr float kFlightLead = 2.0f;
  static constexpr float kEscapeRadius = 20.0f;
  static constexpr float kLineMargin = 0.1f;
  static constexpr int32_t kCrouchPose = 2;

  // No threat, no projectile, NO_CANCEL, the calm time drawn, state 0.
  bool Setup();
  // The base start.
  bool Start() override { return CAIAction::Start(); }
  bool Update(float dt) override;
  // Passes 2 / 3 the threat; passes 4 / 5 state, hold and calm times, the
  // destination, facing, threat position and direction, the projectile
  // seen flag, its position and velocity.
  bool SerializeOwn(CBitStream& stream, int pass);

  CAISoldier* Civilian() const;
  // True when calm: no soldier that has just fired stands within 25 m. The
  // nearest such soldier in front becomes the threat.
  bool ScanThreats();
  // True when no projectile of kind 1 or 3 falls towards the civilian in
  // front of it within 9 m; the nearest is kept.
  bool ScanProjectiles();
  // A spot farther from the line of fire from T along B, on the civilian's
  // side: a cover search first, then the wall edges within 20 m.
  bool FindEscapeSpot(const Vector3& t, const Vector3& b, Vector3& destination, Vector3& facing);
  // Long: 1.5 to 5 s, short: 0.2 to 0.7 s; the civilian crouches; state 2.
  void Crouch(bool long_hold);
  // 8 to 16 s from generator 2.
  static float DrawCalmTime();

  int32_t state = kDecide;
  float hold_time = 0.0f;
  float calm_time = 0.0f;
  Vector3 destination{0.0f, 0.0f, 0.0f};
  Vector3 facing{0.0f, 0.0f, 0.0f};
  CAIActor* threat = nullptr;
  Vector3 threat_position{0.0f, 0.0f, 0.0f};
  Vector3 threat_direction{0.0f, 0.0f, 0.0f};
  bool projectile_seen = false;
  Vector3 projectile_position{0.0f, 0.0f, 0.0f};
  Vector3 projectile_velocity{0.0f, 0.0f, 0.0f};

 protected:
  // The civilian stands up again, whoever ends the action.
  void OnFinish(int interrupted) override;

 private:
  void CalmCheck(bool calm, float dt);
  bool QueueRun(CAISoldier* civilian);
};
