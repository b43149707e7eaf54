#pragma once
// A civilian throws a rock at a unit it has seen: it turns to the target,
// winds up in the throw clip once the shared throw event has loaded, and
// lets the rock go a second into the clip.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"
#include "cinematics/shared_event.h"

class CAISoldier;
class CProjectile;

class CAICivilianThrowAction final
    : public TAIAction<CAICivilianThrowAction, CAICivilianThrowActionRequest, 96> {
 public:
  static constexpr const char* kClassName = "CAICivilianThrowAction";

  enum State : int32_t { kFace = 0, kWindUp = 1, kThrow = 2 };
  // The throw clips; the throw always plays entry kThrowClip.
  static constexpr uint32_t kClips[4] = {CrcStringConst("civ_std_throw001"), CrcStringConst("civ_std_throw002"),
                                         CrcStringConst("civ_std_throw003"), CrcStringConst("civ_std_throw004")};
  static constexpr int kThrowClip = 3;
  static constexpr uint32_t kThrowEvent = CrcStringConst("EVENT_Throw");
  static constexpr float kReleaseDelay = 1.0f;
  // Beyond this distance the aim is raised by (distance - it) / 6.
  static constexpr float kFlatRange = 8.0f;
  static constexpr float kBaseSpeed = 8.0f;
  static constexpr float kSpeedPerMetre = 0.2f;

  // The velocity of a throw from `from` at `to`: the aim raised beyond the
  // flat range, the speed growing with the distance.
  static Vector3 ThrowVelocity(const Vector3& from, const Vector3& to);

  // No rock; the target position is the target's now. False when the
  // target unit has no AI soldier.
  bool Setup();
  // The base start.
  bool Start() override { return CAIAction::Start(); }
  bool Update(float dt) override;
  // Passes 4 / 5: state, target position, the throw event, release timer,
  // then the rock (a presence bit and its projectile id).
  bool SerializeOwn(CBitStream& stream, int pass);

  CAISoldier* Thrower() const;
  CAISoldier* Target() const;
  // The rock still in the hand, or null.
  CProjectile* HeldRock() const;

  int32_t state = kFace;
  Vector3 target_position{0.0f, 0.0f, 0.0f};
  CCinematicHandle throw_event;
  float release_timer = 0.0f;
  // The projectile id of the rock while the thrower holds it (0: none). The
  // projectile manager's list keeps the rock; the action lets it go once.
  uint32_t rock = 0;

 protected:
  // A rock still held drops from the hand; the throw event loses its holder.
  void OnFinish(int interrupted) override;

 private:
  bool EventReady() const;
  void ReleaseRock();
};
