#pragma once
// The script of a civilian unit: a group-member script whose own logic is a
// state machine (CivilianState). Each state is entered by one entry
// operation, waits for its triggers through member callbacks and is left
// through LeaveState, which cancels exactly that state's callbacks. The
// civilian behaviours (CCivBehavior) take a civilian over and give it back
// through HandleReaction; while one holds it, its "Emotions", "Reactions"
// and "Disrupt" settings decide which reactions the civilian arms.
//
// Reactions: outside an idle group gunfire and grenades make the civilian
// perform the self-preservation action and then resume what it did; inside
// one it flees or hides, waits until nobody is within 20.0, calms down and
// goes back to the group. Soldiers seen make it react by its attitude.
#include <cstdint>

#include "ai/actions/ai_action_handle.h"
#include "core/containers/list.h"
#include "cinematics/shared_event.h"
#include "core/text/crc_string.h"
#include "script/npc/civilian_state_record.h"
#include "script/npc/group_member_script.h"
#include "script/trigger.h"

class CCivBehavior;
class CCivIdle;
class CAISoldier;
class CAIActor;

// Attitudes towards soldiers ("Hostile" to "Enamored").
enum CivilianAttitude : int32_t {
  kCivHostile = 0,
  kCivUnfriendly = 1,
  kCivNeutral = 2,
  kCivFriendly = 3,
  kCivEnamored = 4,
};

class CCivilianScript : public CGroupMemberScript {
 public:
  // The member callbacks, registered as "CCivilianScript::" and the name.
  static const uint32_t kOnIdleCallback;
  static const uint32_t kOnDownCallback;
  static const uint32_t kOnMoveCallback;
  static const uint32_t kOnMoveDoneCallback;
  static const uint32_t kOnFaceCallback;
  static const uint32_t kOnAnimCallback;
  static const uint32_t kOnNextStateCallback;
  static const uint32_t kOnIdleBehaviorCallback;
  static const uint32_t kOnDespawnCallback;
  static const uint32_t kOnHidingCallback;
  static const uint32_t kOnCalmDownCallback;
  static const uint32_t kOnConverseCallback;
  static const uint32_t kOnSpeakCallback;
  static const uint32_t kOnStartCellCallback;
  static const uint32_t kOnStartCell2Callback;
  static const uint32_t kOnIdleCellCallback;
  static const uint32_t kOnIdleCell2Callback;
  static const uint32_t kOnShootingStartedCallback;
  static const uint32_t kOnGrenadeCallback;
  static const uint32_t kOnSeeSoldiersCallback;
  static const uint32_t kOnNearDownedCallback;

  // The shared events of the attitudes and the phone calls.
  static constexpr uint32_t kEventAngry = CrcStringConst("EVENT_Angry");
  static constexpr uint32_t kEventDisgust = CrcStringConst("EVENT_Disgust");
  static constexpr uint32_t kEventCell = CrcStringConst("EVENT_Cell");
  static constexpr uint32_t kEventCell2 = CrcStringConst("EVENT_Cell2");

  // The danger and calm radii, the self-preservation channel.
  static constexpr float kBulletSoundRadius = 25.0f;
  static constexpr float kGrenadeRadius = 9.0f;
  static constexpr float kCalmRadius = 20.0f;
  static constexpr float kCalmSeconds = 15.0f;
  static constexpr float kNearDownedRadius = 15.0f;
  static constexpr float kMoveAwayReturnSeconds = 8.0f;
  static constexpr int kOwnChannel = 99;
  // The idle group's step: wander tries, the stand and conversation waits,
  // the phone call's first loop.
  static constexpr int kWanderTries = 5;
  static constexpr float kStandSeconds = 3.0f;
  static constexpr float kConversationRadius = 4.0f;
  static constexpr float kConversationSeconds = 30.0f;
  static constexpr float kSpeakSeconds = 1.8f;
  static constexpr float kConversationGap = 2.0f;
  static constexpr float kFirstCellLoopSeconds = 2.0f;
  static constexpr float kCallSeconds = 15.0f;
  // The seven conversation gestures, drawn from in this order.
  static constexpr int kGestureCount = 7;
  static const char* const kGestures[kGestureCount];

  CCivilianScript();
  // The triggers go (last declared first), the shared event loses this
  // holder.
  ~CCivilianScript() override;

  // The class-table factory.
  static CSerializable* Create();
  // The index the class-table registration stored; -1 before it ran.
  static int ClassIndex();
  const char* GetClassName() const override { return "CCivilianScript"; }
  int GetClassIndex() const override { return ClassIndex(); }
  // The group member's part, both records, then pass 2/3 the source core
  // and the shared event, pass 4/5 the previous state, the attitude and the
  // flags (the emotion flags and the follow action's handle too). A record
  // that does not read is refused and names the script.
  void Serialize(CBitStream& stream, int pass) override;

  // --- Life cycle ---
  void Activate(bool on) override;
  void OnEnabledChanged(bool enabled) override { Activate(enabled); }
  void OnAISuspended() override;
  void OnAIResumed() override;
  bool OnActivated() override { return true; }
  bool OnSpawn() override;
  CEntityScript* AsCivilianScript() override { return this; }
  bool IsPosse() const override;
  // A posse member follows its leader, and keeps to the posse's point.
  void SetPosseLeader(CCore* leader, bool, uint32_t) override { FollowUnit(leader, false, 0); }
  void SetPosseDestination(const Vector3* destination, CCore*) override { SetFollowPoint(destination); }
  // With an actor that is up, outside state 13 and not suspended: the
  // civilian moves through its AI actor (state 13).
  void MoveTo(int32_t move_kind, const Vector3& point, int32_t word) override;

  // Mourning at the point until the end time (-1.0: until stopped); during
  // the self-preservation action or while suspended only the resume record
  // takes it.
  void StartSorrow(const Vector3& point, float end_time);
  // Follows the leader (null: stops following and resumes); during the
  // self-preservation action or while suspended only the resume record
  // takes a leader.
  virtual void FollowUnit(CCore* leader, bool flag, int32_t value);
  // The follow point (null: none) of the state, or of a resume record in
  // state 16.
  virtual void SetFollowPoint(const Vector3* point);

  // --- Behaviours ---
  // Hands the civilian to a behaviour (null gives it back); false when
  // nothing was done.
  bool HandleReaction(CCivBehavior* behavior);
  // Another civilian of an idle group in group idle (or one of its
  // activities) turns to the partner's new conversation.
  static void PullIntoConversation(CCivilianScript* other, CCore* partner);
  // What a behaviour does for each civilian when it lets them go.
  void ReleaseBehavior(CCivBehavior* behavior);
  virtual void SetAttitude(int32_t attitude);
  void SetResumeRecord(const CCivilianStateRecord& record) { m_resume = record; }
  // The civilian's state is 4 to 8 under a behaviour with an idle group.
  bool IsWithIdleGroup() const;
  // The idle behaviour's name for the same question.
  bool IsIdleInCivIdle() const { return IsWithIdleGroup(); }
  // The idle group holding the civilian, or null.
  CCivIdle* IdleGroup() const;
  // Sent away by its idle group: runs off to the point (the group's flight
  // point without one) and leaves the world.
  void LeaveArea(const Vector3* point, const Vector3& direction);

  // The idle step's wander (up to five free-place tries of the group's
  // point, the next one drawn around the first) and its stand (a partner
  // looked for, the next step after 3 s).
  void Wander(CCivIdle& group);
  void Stand(CCivIdle& group);

  // --- Entry operations ---
  virtual void EnterNone(const CCivilianStateRecord& record);
  virtual void EnterInactive(const CCivilianStateRecord& record);
  virtual void EnterBehavior(const CCivilianStateRecord& record);
  virtual void EnterIdle(const CCivilianStateRecord& record);
  virtual void EnterGroupIdle(const CCivilianStateRecord& record);
  virtual void EnterHide(const CCivilianStateRecord& record);
  virtual void EnterFlee(const CCivilianStateRecord& record);
  virtual void EnterDown(const CCivilianStateRecord& record);
  virtual void EnterGrenadeWait(const CCivilianStateRecord& record);
  // State 7: joins or starts the conversation with the record's partner
  // (its core), under the record's behaviour.
  virtual void EnterConverse(const CCivilianStateRecord& record);
  // State 8: a phone call on one of the two call events.
  virtual void EnterCellPhone(const CCivilianStateRecord& record);
  virtual void EnterSelfPreservation(const CCivilianStateRecord& record);
  virtual void EnterMoveAway(const CCivilianStateRecord& record);
  virtual void EnterMove(const CCivilianStateRecord& record);
  // Nothing in this class: only derived scripts turn and play clips.
  virtual void EnterAnimate(const CCivilianStateRecord&) {}
  virtual void EnterSorrow(const CCivilianStateRecord& record);
  virtual void EnterFollow(const CCivilianStateRecord& record);
  virtual void ResumeState(const CCivilianStateRecord& record);
  virtual void LeaveState();
  void ResumeNow();
  void SaveStateForResume();

  // --- Member callbacks ---
  virtual bool OnIdle();
  virtual bool OnDown();
  virtual bool OnMoveDone();
  virtual bool OnNextState();
  virtual bool OnIdleBehavior();
  // Registered as "CCivilianScript::OnDespawn": the end of a flight (the
  // group member's despawn callback stays the member's).
  virtual bool OnFleeEnded();
  virtual bool OnHiding();
  virtual bool OnCalmDown();
  virtual bool OnShootingStarted();
  virtual bool OnGrenade();
  virtual bool OnSeeSoldiers();
  virtual bool OnNearDowned();
  virtual bool OnMove();
  virtual bool OnFace();
  virtual bool OnAnim();
  // The idle group's conversations (Civilian idle-group file).
  virtual bool OnConverse();
  virtual bool OnSpeak();
  // The phone call: the start sequences and the call's loops.
  virtual bool OnStartCell();
  virtual bool OnStartCell2();
  virtual bool OnIdleCell();
  virtual bool OnIdleCell2();

  // --- The watches ---
  void SetEmotions(bool on);
  void SetReactions(bool on);
  void ArmReactionWatch();
  void ArmEmotionWatch();
  void DisarmEmotionWatch();
  void DisarmWatches();
  void ApplyAttitude();

  // --- Reading the script (consoles, tests) ---
  const CCivilianStateRecord& State() const { return m_state; }
  const CCivilianStateRecord& Resume() const { return m_resume; }
  int32_t PrevState() const { return m_prevState; }
  int32_t Attitude() const { return m_attitude; }
  CCore* Source() const { return m_pSource; }
  bool Suspended() const { return m_bSuspended != 0; }
  bool EmotionsOn() const { return m_bEmotions != 0; }
  bool EmotionWatch() const { return m_bEmotionWatch != 0; }
  bool ReactionsOn() const { return m_bReactions != 0; }
  bool ReactionWatch() const { return m_bReactionWatch != 0; }
  const CCinematicHandle& SharedEvent() const { return m_sharedEvent; }
  const CAIActionHandle& FollowAction() const { return m_action; }
  // The civilian's core (null without an actor), its AI soldier.
  CCore* Core() const;
  CAISoldier* Soldier() const;

 protected:
  // Stores the state number and logs the change.
  void SetStateNumber(int32_t state);
  // The state's callback, cancelled with all its records.
  void Cancel(uint32_t callback);
  // The marker of the source core's script goes (nothing without one).
  void ClearSourceMarker();
  // Hands a queued action to the actor on its own channel and schedules the
  // callback on a trigger watching it; false when nothing was queued.
  bool HandOver(const CAIActionHandle& handle, uint32_t callback, float delay);
  // A walk to the point (move kind 1 or 0) ending in the idle pose.
  CAIActionHandle QueuePath(const Vector3& point, const Vector3& direction, int32_t move_kind,
                            int32_t end_pose);
  // Leaves the state and joins the behaviour (null: none), taking its
  // "Emotions" and "Reactions" settings.
  void JoinBehavior(CCivBehavior* behavior);
  // The calm-down wait of states 5 and 6.
  void WaitForCalm();
  // Only hands a queued action to the actor on its own channel.
  void GiveAction(const CAIActionHandle& handle);
  // Plays the clip on the character for the shared event (the anchor);
  // `hold` (a loop, null: the pose's idle) takes over when it ends. The
  // clip's length goes to `duration` (0.0 without a clip). False when the
  // character or the clip is missing.
  bool PlaySceneClip(const char* clip, const char* hold, float* duration);
  // Back to the standing idle ("IDLE_STD").
  void PlayStandingIdle();

  CAIActionHandle m_action;
  uint8_t m_bSuspended = 1;
  CCivilianStateRecord m_state;
  CCivilianStateRecord m_resume;
  CCinematicHandle m_sharedEvent;
  int32_t m_prevState = 0;
  int32_t m_attitude = kCivNeutral;
  CCore* m_pSource = nullptr;
  uint8_t m_bEmotions = 1;
  uint8_t m_bEmotionWatch = 0;
  uint8_t m_bReactions = 1;
  uint8_t m_bReactionWatch = 0;
  CTrigger m_downTrigger;
  CTrigger m_bulletSoundTrigger;
  CTrigger m_grenadeTrigger;
  CTrigger m_busyTrigger;
};

// The first of the cores whose AI actor stands strictly in front of a
// civilian at `own` looking along `look` (horizontally), or null.
CCore* PickShooterInFront(const Vector3& look, const Vector3& own, CList<CCore*>* cores);
// Where the shooter is heading, as a horizontal unit vector: an AI soldier's
// recorded direction; (0, 0, 0) for any other actor, and for a direction
// without horizontal length.
Vector3 ThreatDirectionOf(const CAIActor* shooter);

// The civilian script of a unit's core, or null.
CCivilianScript* CivilianScriptOf(const CCore* core);
