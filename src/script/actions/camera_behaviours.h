#pragma once
// Behaviours that act on the view and on the units while a scene plays:
//   CSetCamera       ("[CSetCameraDescriptor]") puts the camera of the
//     players owning the listed faction slots on a scripted look-at view,
//     from one named point toward another, when its priority beats the view
//     that is on; its end trigger gives the view back;
//   CCinematicSpace  ("[CCinematicSpaceDescriptor]") holds every soldier
//     that walks into its box as a running cinematic holds its actors, and
//     hands them back when one leaves or its kill trigger fires;
//   CResumeCinematic ("[CResumeCinematicDescriptor]") waits on its trigger
//     list; its resume does nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "core/containers/list.h"
#include "script/behaviour_params.h"
#include "script/npc/behaviour/behavior.h"
#include "script/script.h"
#include "script/trigger.h"

class CCore;

class CSetCamera final : public CBehavior {
 public:
  static const uint32_t kOnRestoreCallback;

  ~CSetCamera() override;
  const char* GetClassName() const override { return "CSetCamera"; }
  void ReadParam(const char* key, const char* value) override;
  // Sets the view when it is for this console and wins on priority; the
  // restore is scheduled on the end trigger in every case.
  void Activate(bool on) override;
  // The base's bits, then one bit: this behaviour's view is on (passes 4
  // and 5); a view read back on is the level's current one again.
  void Serialize(CBitStream& stream, int pass) override;
  // The end trigger the restore waits (or waited) on.
  std::vector<CTrigger*> HeldConditions() override { return {&end_}; }
  // Gives the view back to the controlled unit, only when this behaviour's
  // view is on. False (not kept).
  bool OnRestore();
  std::string DescribeState() const override;

  // Whether the view is for this console: the local player (or nobody,
  // without a local player) owns one of the slots, or the console
  // spectates the unit of one of them.
  bool AppliesHere() const;
  float Priority() const { return priority_; }
  float BlendFactor() const { return blend_factor_; }
  bool IsCurrent() const;

 private:
  uint32_t end_trigger_ = 0;
  uint32_t location_ = 0;
  uint32_t direction_ = 0;
  float blend_factor_ = 1.0f;
  float priority_ = 0.0f;
  CList<uint32_t> slots_;
  CTrigger end_;
};

class CCinematicSpace final : public CBehavior {
 public:
  static const uint32_t kOnUpdateCallback;
  static const uint32_t kOnEndSpaceCallback;

  ~CCinematicSpace() override;
  const char* GetClassName() const override { return "CCinematicSpace"; }
  void ReadParam(const char* key, const char* value) override;
  // Watches the kill trigger, takes the box and checks it every update.
  void Activate(bool on) override;
  // The base's bits, then the taken units: a 32-bit count and each unit's
  // entity id and one bit: the space holds that soldier (passes 4 and 5).
  void Serialize(CBitStream& stream, int pass) override;
  // A space still checking takes its box again by name; the soldiers it
  // holds are marked held again (the cinematic manager's count of held
  // soldiers comes back with its own share).
  void OnAfterLoad() override;
  // Takes over the soldiers new to the box; the first departure ends the
  // space. True while the space goes on.
  bool OnUpdate();
  // Hands every taken soldier back. False.
  bool OnEndSpace();
  std::string DescribeState() const override;

  const std::vector<uint32_t>& TakenUnits() const { return taken_; }
  bool HoldsBox() const { return !box_.IsEmpty(); }

 private:
  uint32_t box_name_ = 0;
  uint32_t kill_trigger_ = 0;
  uint32_t end_trigger_ = 0;
  // Entity ids, in order of arrival; looked up on use.
  std::vector<uint32_t> taken_;
  // Read by a load: which of the taken soldiers the saved space held.
  std::vector<uint8_t> loaded_held_;
  CTrigger box_;
};

class CResumeCinematic final : public CScript {
 public:
  static const uint32_t kOnResumeCallback;

  ~CResumeCinematic() override;
  const char* GetClassName() const override { return "CScript"; }
  void ReadParam(const char* key, const char* value) override;
  // On being enabled: waits on the trigger list.
  void Activate(bool on) override;
  // The list's condition, still held once the resume ran.
  std::vector<CTrigger*> HeldConditions() override { return {&condition_}; }
  virtual bool OnResume() { return false; }
  const CTrigger& Condition() const { return condition_; }

 private:
  BehaviourTriggerList triggers_;
  CTrigger condition_;
};
