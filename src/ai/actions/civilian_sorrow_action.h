#pragma once
// A civilian walks to a spot near a point and mourns there: random sorrow
// clips with random pauses between them, for a given time or until told to
// stop. A finish asked for during a clip waits for the clip's end.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"
#include "cinematics/shared_event.h"

class CAISoldier;

class CAICivilianSorrowAction final
    : public TAIAction<CAICivilianSorrowAction, CAICivilianSorrowActionRequest, 96> {
 public:
  static constexpr const char* kClassName = "CAICivilianSorrowAction";

  enum State : int32_t { kGo = 0, kWalking = 1, kClip = 2, kPause = 3, kDone = 4 };
  struct SorrowClip {
    uint32_t hash;
    bool kneeling;
  };
  static constexpr int kClipCount = 9;
  static constexpr SorrowClip kClips[kClipCount] = {
      {CrcStringConst("civ_knlSorrow_idle01"), true},    {CrcStringConst("civ_knlSorrow_idle02"), true},
      {CrcStringConst("civ_knlSorrow_idle03"), true},    {CrcStringConst("civ_stdSorrow_idle01"), false},
      {CrcStringConst("civ_stdSorrow_idle02"), false},   {CrcStringConst("civ_stdSorrow_idle03"), false},
      {CrcStringConst("civ_knlSorrow_point"), true},     {CrcStringConst("civ_stdSorrow_point"), false},
      {CrcStringConst("civ_stdSorrow_point_Up"), false},
  };
  static constexpr float kStandDistance = 5.0f;
  static constexpr float kRunDistance = 2.5f;
  static constexpr float kMaxPause = 2.0f;
  static constexpr int32_t kKneelPose = 4;
  static constexpr int32_t kStandPose = 1;

  // Flag 0x40 and the owner told; state 0; timed when the duration is not
  // negative.
  bool Start() override;
  bool Update(float dt) override;
  // During a clip the finish is put off to the start of the next pause.
  bool Finish(int interrupted) override;
  // Passes 4 / 5: state, the spare handle, timed, pause.
  bool SerializeOwn(CBitStream& stream, int pass);

  CAISoldier* Civilian() const;
  // The index of the next clip drawn from generator 2 (0 to 8), the pose
  // set and the clip played; state 2.
  int PlaySorrowClip();
  // A pause of 0 to 2 seconds drawn from generator 1; state 3.
  void StartPause();

  int32_t state = kGo;
  CCinematicHandle spare;
  bool timed = false;
  float pause = 0.0f;

 protected:
  // The civilian stands up again, whoever ends the action.
  void OnFinish(int interrupted) override;
};
