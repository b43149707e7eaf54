#pragma once
// The civilian character: a human of the class table (so that a loaded
// snapshot can create it again), animated from the "civilian" set.
#include <cstdint>

#include "characters/human.h"

inline constexpr uint32_t kTypeCCivilian = CrcStringConst("CCivilian");

class CCivilian : public CHuman {
 public:
  // The class-table factory.
  static CSerializable* Create();
  // The index the class-table registration stored; -1 before it ran.
  static int ClassIndex();
  const char* GetClassName() const override { return "CCivilian"; }
  int GetClassIndex() const override { return ClassIndex(); }
  bool IsType(uint32_t typeHash) const override { return typeHash == kTypeCCivilian || CHuman::IsType(typeHash); }
  uint32_t GetType() const override { return kTypeCCivilian; }

  // The set-up from the unit's spawn record: the body of model `modelHash`
  // on the "civilian" set, the standing idle queued, the mover, the bone
  // handles, the head of `headModelHash`, the level render's entry. False
  // (a character without bones) when the model or the set is not loaded.
  bool InitSkeleton(uint32_t modelHash, uint32_t headModelHash, bool isFemale);

  ClipHandle FindClip(uint32_t clipHash) override;
  CHuman* AsCivilianHuman() override { return this; }
  const char* GetSoundPrefix() const override { return "Animation::anm_civ"; }
  // Plays the queue, poses the bones and steps the body's detail.
  void Update(float dt) override;
  // An action clip of the "civilian" set played at once, then the idle of
  // the end pose (the start pose when -1); false when the set lacks the
  // clip. The civilian has no other animation set to look in.
  bool PlayActionClip(uint32_t clip, uint32_t fallbackSet, int32_t startPose, int32_t endPose, bool blendIn,
                      bool blendOut, float* length) override;
  // A new pose while only an idle loop plays changes the loop to the pose's
  // idle (crouched and kneeling poses 2 to 4 share the kneeling idle).
  void SetPose(int32_t pose) override;
  // The idle clip of a pose.
  static uint32_t IdleClipFor(int32_t pose);

  // The spawn record's female flag (the female travel cycles).
  bool female = false;
};

// The clip hash of the civilian's standing idle (pose 0).
inline constexpr uint32_t kCivilianStandingIdle = CrcStringConst("civ_std_idle0");
// The clip hash of the civilian's crouched and kneeling idle (poses 2 to 4).
inline constexpr uint32_t kCivilianKneelingIdle = CrcStringConst("civ_knl_idle0");
