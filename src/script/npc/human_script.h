#pragma once
// The script of a unit with a human character: it mirrors the script's
// enabled state into the character, places and turns the character, answers
// position and look queries, runs a wounded soldier's aid countdown and
// offers the character commands the NPC scripts and mission behaviours use.
// Most commands also exist by script id; those do nothing, or answer a fixed
// neutral value, when the id names no entity script.
//
// The character is the AI soldier's unit when it is a human; a unit of
// another kind (or none) leaves the character steps out.
#include <cstddef>
#include <cstdint>

#include "script/npc/entity_script.h"

class CHuman;

// The two placement records the placement setters copy: a matrix, a tag and
// four words; the long one is followed by two texts inside its container.
struct CPlacementRecord {
  float matrix[16] = {};
  uint16_t tag = 0;
  uint32_t word_a = 0;
  uint32_t word_b = 0;
  uint32_t word_c = 0;
  int32_t value = 0;
};
struct CShortPlacementRecord : CPlacementRecord {};
struct CLongPlacementRecord : CPlacementRecord {};

class CHumanScript : public CEntityScript {
 public:
  // The aid countdown's member callbacks.
  static const uint32_t kOnAidedCallback;
  static const uint32_t kOnTreatedCallback;
  static const uint32_t kOnNoAidCallback;
  static const uint32_t kOnInjuredReminder1Callback;
  static const uint32_t kOnInjuredReminder2Callback;
  static const uint32_t kOnInjuredReminder3Callback;

  CHumanScript() = default;
  // Frees the placement copies.
  ~CHumanScript() override;

  // The entity script's part, then after the values are read the enabled
  // state is applied to the character again.
  void Serialize(CBitStream& stream, int pass) override;

  // Nothing when the (virtual) enabled test already answers the value; with
  // an actor the character is activated or deactivated; then the enabled
  // state changes (enabling runs Activate).
  void SetEnabled(bool enabled) override;
  // Stores the enabled state and tells OnEnabledChanged; the character is
  // not touched.
  void SetEnabledFlag(bool enabled);

  // The character's set-position (snapped to the ground when standing) and
  // set-facing (body and look).
  void SetPosition(const Vector3& point) override;
  void SetFacing(const Vector3& direction) override;
  void SetCharacterMoveState(int32_t move_state) override;
  // The actor's position; (1.0e6, 0, 1.0e6) without an actor.
  Vector3 GetPosition() const override;
  // (sin yaw, 0, cos yaw) of the character's heading; (0, 0, 1) without one.
  Vector3 GetLookDirection() const override;

  // The unit's character, or null.
  CHuman* Character() const;

  // --- The aid countdown. ---
  // Schedules the six aid callbacks: picked up, treated, three reminders at
  // 25, 40 and 70 % of the drawn aid time (counting through cinematics) and
  // the end of it (paused by cinematics).
  void StartAidCountdown();
  // Cancels every pending record of the six callbacks bound to this script.
  void CancelAidCallbacks();
  bool OnAided();
  bool OnTreated();
  bool OnNoAid();
  // The reminders log and change nothing.
  bool OnInjuredReminder1();
  bool OnInjuredReminder2();
  bool OnInjuredReminder3();
  // The aid time of the difficulty (the side relations' draw).
  static float DrawAidTime();

  // --- Character commands. ---
  void SetLookDirection(const Vector3& direction);
  void LookAtAngle(float angle_degrees);
  // The character moved to A - d * |P - A| (the same distance from A, on
  // the side opposite to d) and faced along d; true.
  bool PlaceOnLine(const Vector3& a, const Vector3& d);
  void SetMoveState(int32_t move_state, bool immediate);
  bool IsWithinRadius(const Vector3& point, float radius) const;
  void SetHidden(bool hidden);
  bool IsVisible() const;
  bool IsIdle() const;
  bool IsDead() const;
  bool IsIncapacitated() const;
  int32_t GetHealthState() const;
  void FinishActions();
  // The actions of the actor's fire team (an AI soldier in a team only).
  void FinishTeamActions();
  // The AI soldier's health-state change, caused by no unit.
  void SetHealthState(int32_t state);
  // The character's script flag byte (false without a character).
  bool GetCharacterFlag() const;
  void SetCharacterFlag(bool flag);
  // False when the character holds no weapon; else the AI soldier's weapon
  // timer test.
  bool IsWeaponTimerRunning() const;
  // The first of the actor's two side masks (the hostile one); 0 without an
  // actor.
  uint32_t GetSideMask() const;
  void SetSideMask(uint32_t mask);
  // Bit 17 of the AI soldier's first flag word.
  void SetActorFlag17(bool on);
  // The actor's float setting that scripts read and write.
  float GetActorValue() const;
  void SetActorValue(float value);
  // Plays the cue (a hash of 0 plays nothing) on the character's voice.
  void Say(uint32_t cue_hash);
  // The line, heard within 10.0 of the point, spoken by the unit.
  void SayLine(const Vector3& point, const char* line_name);
  static constexpr float kSayLineRange = 10.0f;

  void SetMarker(uint8_t marker) { marker_ = marker; }
  uint8_t GetMarker() const { return marker_; }
  void SetDeadFlag(bool dead) { dead_flag_ = dead ? 1 : 0; }
  // Every field of the human script 0, the placement copies included,
  // without freeing them: for a script whose copies are still null.
  void ClearHumanFields();
  // Copies the record and its two texts; each text is read only inside the
  // record's container (`container_bytes` from the record's start) and a
  // text without its NUL there is cut at the container's end.
  void SetLongPlacement(const CLongPlacementRecord& record, size_t container_bytes);
  void SetShortPlacement(const CShortPlacementRecord& record);
  uint16_t GetPlacementTag() const;
  const char* PlaceText1() const { return place_text1_; }
  const char* PlaceText2() const { return place_text2_; }
  uint32_t PlaceWordA() const { return place_word_a_; }
  float PlaceValue() const { return place_value_; }
  // 1 to 4 for the four hashes of the named slots, 0 for any other.
  static int32_t NameToIndex(uint32_t name_hash);

  // --- By script id (an id that names no entity script: the value given). ---
  static void SetPositionById(int32_t id, const Vector3& point);
  static void SetFacingById(int32_t id, const Vector3& direction);
  static void LookAtAngleById(int32_t id, float angle_degrees);
  static void SetEnabledById(int32_t id, bool enabled);
  static bool IsIdleById(int32_t id);               // false
  static bool IsDeadById(int32_t id);               // true
  static bool IsIncapacitatedById(int32_t id);      // true
  static bool IsVisibleById(int32_t id);            // true
  static Vector3 GetPositionById(int32_t id);       // (0, 0, 0)
  static Vector3 GetLookDirectionById(int32_t id);  // (0, 0, 0)
  static void FinishActionsById(int32_t id);
  static void SetLookDirectionById(int32_t id, const Vector3& direction);
  static void SetMoveStateById(int32_t id, int32_t move_state, bool immediate);
  static void SetHiddenById(int32_t id, bool hidden);
  static bool GetCharacterFlagById(int32_t id);  // false
  static void SetCharacterFlagById(int32_t id, bool flag);
  static bool IsWeaponTimerRunningById(int32_t id);  // true
  static void SetSideMaskById(int32_t id, uint32_t mask);
  static void SetActorFlag17ById(int32_t id, bool on);
  static float GetActorValueById(int32_t id);  // 0.0
  static void SetActorValueById(int32_t id, float value);
  static void SayById(int32_t id, uint32_t cue_hash);
  static void SayLineById(int32_t id, const Vector3& point, const char* line_name);

 private:
  // The four values the placement setters take from a record.
  void TakePlacementWords(const CPlacementRecord& record);
  // The script of the id as a human script, or null.
  static CHumanScript* HumanOf(int32_t id);

  uint8_t marker_ = 0;
  uint8_t dead_flag_ = 0;
  uint32_t place_word_a_ = 0;
  uint32_t place_word_b_ = 0;
  float place_value_ = 0.0f;
  uint32_t place_word_c_ = 0;
  CLongPlacementRecord* long_placement_ = nullptr;
  CShortPlacementRecord* short_placement_ = nullptr;
  char* place_text1_ = nullptr;
  char* place_text2_ = nullptr;
};
