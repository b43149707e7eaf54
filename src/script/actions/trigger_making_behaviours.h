#pragma once
// Behaviours that turn what the script core's trigger classes cannot see
// into a named manual trigger of the level, which other records then wait
// on by name:
//   CCreateMultiTrigger      ("[CCreateMultiTriggerDescriptor]") the HUD
//     state, the open radial menu and a few view flags;
//   CCreateMoveCursorTrigger ("[CCreateMoveCursorTriggerDescriptor]") the
//     command cursor's mode, place and target type;
//   CCreateCounterTrigger    ("[CCreateCounterTriggerDescriptor]") a counter
//     (a timer's seconds, a faction's reserves, a slot's tickets or a count
//     changed by CChangeCounter records) compared with a value;
//   CCreateNoAmmoTrigger     ("[CCreateNoAmmoTriggerDescriptor]") a team out
//     of one kind of ammunition;
//   CCreateStatusTrigger     ("[CCreateStatusTriggerDescriptor]") a
//     soldier carrying, incapacitated, or down for good.
// Every kind takes its named trigger when it is activated and holds it, so
// the trigger exists before the first write.
#include <cstdint>

#include "script/npc/behaviour/behavior.h"
#include "script/script.h"
#include "script/trigger.h"

class CCore;
class CFaction;
class CFactionSlot;

// Whether a network game is in play (the session in a networked mode).
bool InNetworkGame();

// Writes a named manual trigger, logging the write under the trigger's name
// when the value changes from the one the writer wrote last (-1: none).
void WriteNamedTrigger(uint32_t name_hash, bool value, int32_t& last_written, const char* writer,
                       uint32_t writer_name);

// The detector pair: two callbacks on an always-true poll condition take
// turns; the one that sees its state reached writes the trigger and hands
// over to the other.
class CDetectorTrigger : public CBehavior {
 public:
  ~CDetectorTrigger() override;
  void ReadParam(const char* key, const char* value) override;
  bool OnActivate() override { return true; }
  // Takes the driven trigger and a new poll condition; when on, both
  // detectors wait on it.
  void Activate(bool on) override;
  // The driven trigger by name (the poll condition is a held condition).
  void OnAfterLoad() override;
  // The poll condition, held while neither detector waits on it too.
  std::vector<CTrigger*> HeldConditions() override { return {&poll_}; }

  bool OnDetectStateTrue() { return Detect(true); }
  bool OnDetectStateFalse() { return Detect(false); }

  uint32_t DrivenTrigger() const { return driven_name_; }
  const CTrigger& PollCondition() const { return poll_; }

 protected:
  // Whether the wanted state is reached at this update.
  virtual bool ReachesState(bool wanted) = 0;
  virtual uint32_t TrueCallback() const = 0;
  virtual uint32_t FalseCallback() const = 0;
  virtual const char* KindLabel() const = 0;
  // Before the poll condition is made (the cursor kind takes its box).
  virtual void BeforeActivate() {}
  // Kinds that read this console's HUD, cursor or radial menu: in a network
  // game, and in the replay of one, they decide nothing, so every console
  // (and the replay) writes the same triggers.
  virtual bool ReadsLocalView() const { return false; }

 private:
  bool Detect(bool wanted);

  uint32_t driven_name_ = 0;
  CTrigger driven_;
  CTrigger poll_;
  int32_t last_written_ = -1;
};

class CCreateMultiTrigger final : public CDetectorTrigger {
 public:
  static const uint32_t kOnDetectStateTrueCallback;
  static const uint32_t kOnDetectStateFalseCallback;
  const char* GetClassName() const override { return "CCreateMultiTrigger"; }
  void ReadParam(const char* key, const char* value) override;
  // 1 the HUD condition holds, 0 it does not, -1 neither can be said (the
  // trigger is then never written for it).
  int EvaluateCondition() const;
  uint32_t HudCondition() const { return condition_; }

 protected:
  bool ReachesState(bool wanted) override;
  uint32_t TrueCallback() const override { return kOnDetectStateTrueCallback; }
  uint32_t FalseCallback() const override { return kOnDetectStateFalseCallback; }
  const char* KindLabel() const override { return "multi trigger"; }
  bool ReadsLocalView() const override { return true; }

 private:
  uint32_t condition_ = 0;
  float true_delay_ = 0.0f;
  float false_delay_ = 0.0f;
  float last_not_true_ = 0.0f;
  float last_not_false_ = 0.0f;
};

class CCreateMoveCursorTrigger final : public CDetectorTrigger {
 public:
  static const uint32_t kOnDetectStateTrueCallback;
  static const uint32_t kOnDetectStateFalseCallback;
  ~CCreateMoveCursorTrigger() override;
  const char* GetClassName() const override { return "CCreateMoveCursorTrigger"; }
  void ReadParam(const char* key, const char* value) override;
  // The cursor is on, in the box (when one is held) and over the target
  // type (when one is asked).
  bool CursorTest() const;
  int32_t TargetType() const { return target_type_; }
  // "CursorType" to a command-cursor target type; -1 for any.
  static int32_t TargetTypeOf(uint32_t name_hash);

 protected:
  bool ReachesState(bool wanted) override { return CursorTest() == wanted; }
  uint32_t TrueCallback() const override { return kOnDetectStateTrueCallback; }
  uint32_t FalseCallback() const override { return kOnDetectStateFalseCallback; }
  const char* KindLabel() const override { return "move-cursor trigger"; }
  bool ReadsLocalView() const override { return true; }
  void BeforeActivate() override;

 private:
  uint32_t box_name_ = 0;
  CTrigger box_;
  int32_t target_type_ = -1;
};

class CCreateCounterTrigger final : public CBehavior {
 public:
  static const uint32_t kUpdateCallback;
  static constexpr uint32_t kTimer = CrcStringConst("Timer");
  static constexpr uint32_t kFactionReserves = 0x48EDEE4F;
  static constexpr uint32_t kSlotTickets = 0xDD563505;
  static constexpr uint32_t kCounter = CrcStringConst("Counter");

  ~CCreateCounterTrigger() override;
  const char* GetClassName() const override { return "CCreateCounterTrigger"; }
  void ReadParam(const char* key, const char* value) override;
  bool OnActivate() override { return true; }
  // Stores the state; either way takes what the counter type reads and
  // polls (an unknown type polls nothing).
  void Activate(bool on) override;
  // The base's bits, then the counter (passes 4 and 5).
  void Serialize(CBitStream& stream, int pass) override;
  // The timer, faction or slot and the driven trigger again, by name.
  void OnAfterLoad() override;
  // Every update: the counter read and compared; the result written.
  bool Update();

  int32_t Counter() const { return counter_; }
  void SetCounter(int32_t value) { counter_ = value; }
  int32_t InitialValue() const { return initial_value_; }
  uint32_t DrivenTrigger() const { return driven_name_; }

 private:
  // Takes the timer, faction or slot; false for an unknown counter type.
  bool ResolveSource();
  // False when what the counter type reads is missing.
  bool ReadCounter();
  // The timer taken in place of the one held, with one watcher while held.
  void HoldTimer(const CTrigger& timer);

  uint32_t driven_name_ = 0;
  uint32_t counter_type_ = 0;
  uint32_t ticket_owner_ = 0;
  int32_t initial_value_ = 0;
  uint32_t timer_name_ = 0;
  CFactionSlot* slot_ = nullptr;
  CFaction* faction_ = nullptr;
  uint32_t compare_ = 0;
  int32_t value_ = 0;
  int32_t counter_ = 0;
  CTrigger timer_;
  CTrigger driven_;
  int32_t last_written_ = -1;
};

class CCreateNoAmmoTrigger final : public CBehavior {
 public:
  static const uint32_t kUpdateCallback;
  ~CCreateNoAmmoTrigger() override;
  const char* GetClassName() const override { return "CCreateNoAmmoTrigger"; }
  void ReadParam(const char* key, const char* value) override;
  // The target unit by name.
  bool OnActivate() override;
  // Stores the state (OnActivate when on); either way polls.
  void Activate(bool on) override;
  void OnAfterLoad() override;
  // Every update: true when the target's team has none of the kind left; a
  // target that is missing or has no team writes false.
  bool Update();
  int32_t AmmoKind() const { return ammo_kind_; }
  // "AmmoType" to an ammunition kind; -1 for an unknown name.
  static int32_t AmmoKindOf(uint32_t name_hash);

 private:
  uint32_t driven_name_ = 0;
  uint32_t target_name_ = 0;
  CCore* target_ = nullptr;
  int32_t ammo_kind_ = 0;
  CTrigger driven_;
  int32_t last_written_ = -1;
};

class CCreateStatusTrigger final : public CScript {
 public:
  static const uint32_t kOnUpdateCallback;
  ~CCreateStatusTrigger() override;
  const char* GetClassName() const override { return "CCreateStatusTrigger"; }
  void ReadParam(const char* key, const char* value) override;
  // On being enabled: takes the named trigger (none: nothing waits), the
  // soldier, and polls.
  void Activate(bool on) override;
  // CScript's enabled bit; then in passes 4 and 5 the soldier (by its
  // entity id, 0 for none) and the last value written.
  void Serialize(CBitStream& stream, int pass) override;
  void OnAfterLoad() override;
  bool OnUpdate();
  // The value the soldier's status gives now.
  bool Evaluate();
  int32_t LastWritten() const { return last_written_; }

 private:
  bool ReplacementRule(const CCore& soldier) const;
  void Write(bool value);

  uint8_t carrying_ = 0;
  uint8_t incapacitated_ = 0;
  uint8_t will_be_replaced_ = 0;
  uint32_t driven_name_ = 0;
  uint32_t soldier_name_ = 0;
  uint32_t watch_group_ = 0;
  CCore* soldier_ = nullptr;
  int32_t last_written_ = -1;
  CTrigger driven_;
};
