#pragma once
// A soldier working from cover: it watches its threats (or a given point),
// decides whether something screens it from the point it watches, and keeps
// a soldier fire action running from the right place: where it stands when
// nothing screens it, else round the end of the screening wall, or over it
// when the wall is low. It may first go into cover through a take-cover
// action.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"

class CAISoldier;
struct CAIThreatEntry;

class CAISoldierUseCoverAction final
    : public TAIAction<CAISoldierUseCoverAction, CAISoldierUseCoverActionRequest, 96> {
 public:
  static constexpr const char* kClassName = "CAISoldierUseCoverAction";
  using Request = CAISoldierUseCoverActionRequest;

  enum State : uint32_t {
    kWaitForTarget = 0,
    kTakeCover = 1,
    kWaitForCover = 2,
    kFight = 3,
  };
  // Cover bits: screened at the last check; screened at least once; no fire
  // action queued yet.
  static constexpr uint32_t kScreened = 0x1;
  static constexpr uint32_t kWasScreened = 0x2;
  static constexpr uint32_t kNoFireYet = 0x4;
  static constexpr uint32_t kCoverBits = 0x7;
  // The soldier's state flag while it works from cover.
  static constexpr uint32_t kWorksFromCover = 0x4000;
  // The take-cover search round the soldier.
  static constexpr float kCoverRadius = 10.0f;
  // The probe along a tall wall when there is nothing to watch.
  static constexpr float kProbeLength = 100.0f;
  // The target cosine of a soldier on a gun it cannot use.
  static constexpr float kGunTargetCosine = 0.96f;

  // State 0, handles empty, cover bits kNoFireYet.
  bool Setup();
  // Marks the soldier as working from cover.
  bool Start() override;
  bool Update(float dt) override;
  // Passes 4 / 5: the take-cover handle, the fire handle, the state, the
  // watch point and the cover bits.
  bool SerializeOwn(CBitStream& stream, int pass);

  CAISoldier* Soldier() const;

  uint32_t state = kWaitForTarget;
  CAIActionHandle take_cover;
  CAIActionHandle fire;
  Vector3 watch_point{0.0f, 0.0f, 0.0f};
  uint32_t cover_bits = kNoFireYet;
  // The mode of the last fire action queued (-1 none); for the log and the
  // console, not saved.
  int32_t last_fire_mode = -1;

 protected:
  // The soldier no longer works from cover.
  void OnFinish(int interrupted) override;

 private:
  CAIThreatEntry* ChooseTarget(CAISoldier* soldier) const;
  void Fight(CAISoldier* soldier, CAIThreatEntry* target);
};
