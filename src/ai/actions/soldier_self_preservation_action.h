#pragma once
// A soldier's reaction to enemy fire, a machine of twelve states over child
// actions of other classes: it ducks into a cover pose and waits out the
// fire (the cover cycle, states 8 to 10), takes cover in place, looks for a
// line of sight, fires back, has its idle fire team fire, or, alone, slips
// away from the threat.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"

class CAISoldier;
struct CAIThreatEntry;

class CAISoldierSelfPreservationAction final
    : public TAIAction<CAISoldierSelfPreservationAction, CAISoldierSelfPreservationActionRequest, 96> {
 public:
  static constexpr const char* kClassName = "CAISoldierSelfPreservationAction";
  using Request = CAISoldierSelfPreservationActionRequest;

  enum State : uint32_t {
    kWatch = 0,
    kDuckInPlace = 1,
    kWaitForCover = 2,
    kLook = 3,
    kWaitForSight = 4,
    kWaitForLineOfFire = 5,
    kEngage = 6,
    kFiring = 7,
    kIntoCover = 8,
    kInCover = 9,
    kRecover = 10,
    kMovedAway = 11,
    kStateCount = 12,
  };
  // Own flags: the soldier's fire countdown was cleared; the clip into cover
  // was played.
  static constexpr uint32_t kCountdownCleared = 0x2;
  static constexpr uint32_t kIntoCoverPlayed = 0x4;
  static constexpr uint32_t kOwnFlags = kCountdownCleared | kIntoCoverPlayed;

  // Voice events: the firing call and the duck.
  static constexpr uint32_t kVOFiring = 0xD5F59B03u;
  static constexpr uint32_t kVODuck = 0xEA3CC1ABu;
  // The lone soldier's way out: its search radius and farthest move.
  static constexpr float kAwayRadius = 20.0f;
  static constexpr float kAwayDistance = 5.0f;
  // The sector of a soldier on a mounted gun (the fire action reads it as
  // the rules' sector).
  static constexpr float kMountedSector = -1.5f;

  // The clips and the pose of a posture class (1 kneeling, 2 standing).
  struct CoverClips {
    uint32_t idle = 0;
    uint32_t into = 0;
    uint32_t out = 0;
    int32_t pose = 0;
  };
  static CoverClips ClipsFor(int posture_class);

  // Countdown 0, state 0, cover timer 0, own flags 0; a mounted soldier
  // loses kExposingThreat; NO_CANCEL for a soldier fired upon outside a
  // multiplayer game.
  bool Setup();
  // A team fire's member asked to keep its place ends as it starts: its
  // line-of-sight request, queued behind it by the same team fire, must run
  // for the team's fire to begin.
  bool Start() override;
  bool Update(float dt) override;
  // Requested only with kExposingThreat, or from state 3 on.
  CAIAction* AsSoldierSelfPreservation() override;
  // Passes 4 / 5: the three children (slot and id), countdown, state, cover
  // timer, own flags.
  bool SerializeOwn(CBitStream& stream, int pass);

  // The soldier has a recorded attacker and the state is 0, or the state is
  // 8, 9 or 10.
  bool IsInCoverCycle() const;
  CAISoldier* Soldier() const;

  float countdown = 0.0f;
  uint32_t state = kWatch;
  CAIActionHandle take_cover;
  CAIActionHandle line_of_sight;
  CAIActionHandle fire;
  float cover_timer = 0.0f;
  uint32_t own_flags = 0;

 protected:
  // In cover the way out is still played; a pinned pose goes back to the
  // kneel when no target is left.
  void OnFinish(int interrupted) override;

 private:
  void Step(float dt, CAIThreatEntry* threat, bool covered, bool can_animate);
  void Engage(CAIThreatEntry* threat);
  void OrderFireTeam(const CAIThreatEntry& threat);
  void QueueFire(const Vector3& threat_point, int32_t kind, float sector, uint32_t options);
  // Plays the clip out of cover and clears the idle clip; state 10.
  void LeaveCover();
  bool HasClearLineOfFire(const Vector3& point) const;
  // A child counts as done when its handle finds no action or a finished
  // one.
  static bool IsDone(const CAIActionHandle& handle);
};
