#pragma once
// The civilian behaviours that give named civilians one thing to do:
//   CCivStatic        ("[CCivStaticDescriptor]") holds one posture
//   CCivEmotion       ("[CCivEmotionDescriptor]") sets their attitude
//   CCivMourn         ("[CCivMournDescriptor]") mourns at a point once a
//                     unit is down
//   CCivConversation  ("[CCivConversationDescriptor]") stands them in a
//                     circle and lets them talk in turn
//   CCivMoveToPoint   ("[CCivPathDescriptor]") walks the first one to a
//                     point or along a path, plays a clip there and hands
//                     it over to a script or takes it out of the world
#include <cstdint>
#include <vector>

#include "cinematics/shared_event.h"
#include "script/actions/civ_behaviour.h"

// An emotion name ("Hostile" to "Enamored") as the civilian's attitude; 2
// for any other name.
int32_t CivEmotionLevel(uint32_t name_hash);

class CCivStatic final : public CCivBehavior {
 public:
  CCivStatic() { SetSettings(false, false, false); }
  const char* GetClassName() const override { return "CCivStatic"; }
  // "Posture": "Stand" 0, cower 2, "Kneel" 3, the fourth word 4; any other
  // word leaves it.
  void ReadParam(const char* key, const char* value) override;
  // Attaches the units (either way), and posts the first one's spawn when
  // it is neither in the world nor queued.
  void Activate(bool on) override;
  void OnUnitJoined(CCore* core) override;
  void OnUnitLeft(CCore* core) override;
  int32_t Posture() const { return posture_; }

 private:
  int32_t posture_ = 0;
};

class CCivEmotion final : public CCivBehavior {
 public:
  const char* GetClassName() const override { return "CCivEmotion"; }
  void ReadParam(const char* key, const char* value) override;
  // Applies the emotion level to every spawned civilian, on activation and
  // deactivation alike.
  void Activate(bool on) override;
  int32_t Level() const { return CivEmotionLevel(emotion_); }

 private:
  uint32_t emotion_ = 0;
};

class CCivMourn final : public CCivBehavior {
 public:
  static const uint32_t kOnStartCallback;
  const char* GetClassName() const override { return "CCivMourn"; }
  void ReadParam(const char* key, const char* value) override;
  // Mourns at once for the target "<None>", else once the target is down.
  void Activate(bool on) override;
  // The civilians held take to mourning at the location (they leave the
  // behaviour); nothing without the location. False.
  bool OnStart();

 private:
  uint32_t location_ = 0;
  uint32_t target_ = 0;
  float end_time_ = 0.0f;
  uint8_t change_emotion_ = 0;
  uint32_t emotion_ = 0;
};

class CCivConversation final : public CCivBehavior {
 public:
  static const uint32_t kOnSpeakCallback;
  static const uint32_t kOnRespondCallback;
  static constexpr float kSpacing = 1.8f;
  static constexpr float kFirstSpeakSeconds = 0.5f;
  static constexpr float kSpeakSeconds = 0.8f;
  static constexpr int kTalkClipCount = 7;
  static constexpr int kResponseClipCount = 4;
  static const char* const kTalkClips[kTalkClipCount];
  static const char* const kResponseClips[kResponseClipCount];

  ~CCivConversation() override { CCinematicHandle::Release(event_); }
  const char* GetClassName() const override { return "CCivConversation"; }
  void ReadParam(const char* key, const char* value) override;
  // The units, then the location; false without it.
  bool OnActivate() override;
  // Attaches the units and takes the conversation's shared event (either
  // way).
  void Activate(bool on) override;
  void OnUnitJoined(CCore* core) override;
  void OnUnitLeft(CCore* core) override;
  // Pass 2/3 the event, pass 4/5 started and the speaker.
  void Serialize(CBitStream& stream, int pass) override;
  std::string DescribeState() const override;

  // Where unit i of n stands around the centre, facing it.
  static void CirclePlace(const Vector3& centre, int32_t index, int32_t count, Vector3& point, Vector3& facing);
  // One turn over the units' head animation kinds (-1: the unit does not
  // take part): units with kind 0 before the speaker idle; the first with
  // kind 10 or 11 talks and ends the turn. Answers the talker (-1 none)
  // and fills the idlers.
  static int32_t ConversationTurn(const std::vector<int32_t>& head_kinds, std::vector<int32_t>& idlers);
  void PlaceInCircle(int32_t index);
  bool OnSpeak();
  bool OnRespond();
  bool Started() const { return started_ != 0; }
  const CCinematicHandle& Event() const { return event_; }

 private:
  uint8_t started_ = 0;
  uint8_t speaker_ = 0;
  uint32_t location_name_ = 0;
  uint8_t has_location_ = 0;
  Vector3 location_{0.0f, 0.0f, 0.0f};
  CCinematicHandle event_;
};

class CCivMoveToPoint final : public CCivBehavior {
 public:
  static const uint32_t kOnMoveCallback;
  static const uint32_t kOnAnimateCallback;
  static const uint32_t kOnChangeCallback;
  static const uint32_t kOnDeactivateCallback;
  static const uint32_t kOnPrefixAnimationCallback;
  static constexpr size_t kAnimationCapacity = 80;
  static constexpr size_t kPrefixCapacity = 83;

  CCivMoveToPoint();
  const char* GetClassName() const override { return "CCivMoveToPoint"; }
  void ReadParam(const char* key, const char* value) override;
  // The units, then the point (else the path); false without either.
  bool OnActivate() override;
  void Activate(bool on) override;
  // Drives the steps: 0 waits for the first civilian to be free, 1-3 move
  // at once, 4 waits to hand over or leave.
  void OnUnitJoined(CCore* core) override;
  void OnUnitLeft(CCore* core) override;
  // Pass 4/5: the step as 8 bits.
  void Serialize(CBitStream& stream, int pass) override;
  std::string DescribeState() const override;

  bool OnMove();
  bool OnAnimate();
  bool OnChange();
  bool OnDeactivate();
  bool OnPrefixAnimation();
  // The script with the id restarts and the units are let go; true only when
  // both happened.
  bool HandOverToScript(int32_t script_id);

  int32_t Step() const { return step_; }
  int32_t Speed() const { return speed_; }
  const char* Animation() const { return animation_; }
  const char* PrefixAnimation() const { return prefix_; }

 private:
  CTrigger NotBusy() const;
  void SetTriggerWhenNamed() const;

  int32_t step_ = 0;
  uint8_t has_point_ = 0;
  CCivPlacePoint point_{};
  uint32_t path_name_ = 0;
  int32_t script_id_ = -1;
  uint32_t point_name_ = 0;
  int32_t speed_ = 0;
  uint32_t script_name_ = 0;
  uint32_t set_trigger_ = 0;
  uint8_t stay_active_ = 0;
  char animation_[kAnimationCapacity] = "none";
  char prefix_[kPrefixCapacity] = "none";
};
