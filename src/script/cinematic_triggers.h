#pragma once
// Triggers that watch the cinematic manager for one id: a cinematic event
// that has ended (whatever ended it), one that was killed, one that paused
// (never: events do not pause), one whose data has loaded, an ongoing
// dialogue; the screen's letterbox borders and fade, the event camera; and
// the special asset the player interface offers. The id is saved in its low
// 16 bits and read back as an unsigned number.
#include <cstdint>

#include "script/expression.h"
#include "script/trigger.h"
#include "script/unit_trigger_refs.h"

// The base of the triggers that carry a cinematic event or dialogue id.
class CCinematicIdTrigger : public CExpression {
 public:
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override {}
  int32_t GetIntValue() const override { return id_; }
  int32_t Id() const { return id_; }

 protected:
  explicit CCinematicIdTrigger(int32_t id) : CExpression(true), id_(id) {}
  int32_t id_ = -1;
};

// True once the cinematic manager holds no event of the id (at once for an
// id that never started, -1 included).
class CCinematicTrigger final : public CCinematicIdTrigger {
 public:
  TRIGGER_CLASS_IDENTITY(CCinematicTrigger)
  static CTrigger Create(int32_t event_id);
  bool Evaluate(float step_seconds) override;

 private:
  explicit CCinematicTrigger(int32_t id) : CCinematicIdTrigger(id) {}
};

// True once the manager's finished records hold the id as killed.
class CCinematicKilledTrigger final : public CCinematicIdTrigger {
 public:
  TRIGGER_CLASS_IDENTITY(CCinematicKilledTrigger)
  static CTrigger Create(int32_t event_id);
  bool Evaluate(float step_seconds) override;

 private:
  explicit CCinematicKilledTrigger(int32_t id) : CCinematicIdTrigger(id) {}
};

// Cinematic events do not pause: never true.
class CCinematicPausedTrigger final : public CCinematicIdTrigger {
 public:
  TRIGGER_CLASS_IDENTITY(CCinematicPausedTrigger)
  static CTrigger Create(int32_t event_id);
  bool Evaluate(float) override { return false; }

 private:
  explicit CCinematicPausedTrigger(int32_t id) : CCinematicIdTrigger(id) {}
};

// True while the manager's list of ongoing dialogues holds the id.
class COngoingDialogTrigger final : public CCinematicIdTrigger {
 public:
  TRIGGER_CLASS_IDENTITY(COngoingDialogTrigger)
  static CTrigger Create(int32_t dialogue_id);
  bool Evaluate(float step_seconds) override;

 private:
  explicit COngoingDialogTrigger(int32_t id) : CCinematicIdTrigger(id) {}
};

// True while the event of the id runs and its definition's data has loaded.
class CCinematicLoadedTrigger final : public CCinematicIdTrigger {
 public:
  TRIGGER_CLASS_IDENTITY(CCinematicLoadedTrigger)
  static CTrigger Create(int32_t event_id);
  bool Evaluate(float step_seconds) override;

 private:
  explicit CCinematicLoadedTrigger(int32_t id) : CCinematicIdTrigger(id) {}
};

// True while the cinematic letterbox borders show (their amount above 0).
class CBordersActiveTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CBordersActiveTrigger)
  static CTrigger Create();
  bool Evaluate(float step_seconds) override;
  void Reset() override {}

 private:
  CBordersActiveTrigger() : CExpression(true) {}
};

// True while the cinematic manager fades the screen.
class CFadingTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CFadingTrigger)
  static CTrigger Create();
  bool Evaluate(float step_seconds) override;
  void Reset() override {}

 private:
  CFadingTrigger() : CExpression(true) {}
};

// The event camera is never reported moving: never true.
class CEventCameraMovingTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CEventCameraMovingTrigger)
  static CTrigger Create();
  bool Evaluate(float) override { return false; }
  void Reset() override {}

 private:
  CEventCameraMovingTrigger() : CExpression(true) {}
};

// True while the player interface offers a special asset.
class CSpecialAssetTrigger final : public CExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CSpecialAssetTrigger)
  static CTrigger Create();
  bool Evaluate(float step_seconds) override;
  void Reset() override {}

 private:
  CSpecialAssetTrigger() : CExpression(true) {}
};
