#pragma once
// CMoveAndFire ("[CMoveAndFireDescriptor]"): moves its unit to a named level
// point ("Locator"), with an ordinary move or by a run-and-fire clip played
// again and again over the distance, starts a reaction script on a threat
// and its finishing script on arrival. Nothing of its own is saved.
#include <cstdint>

#include "script/npc/behaviour/npc_combat_behavior.h"

struct CNamedPoint;

class CMoveAndFire final : public CNPCCombatBehavior {
 public:
  static const uint32_t kOnMovingCallback;
  static const uint32_t kOnArrivedCallback;
  static const uint32_t kOnSeeThreatCallback;
  static const uint32_t kOnChangeCallback;

  void ReadParam(const char* key, const char* value) override;
  void Activate(bool on) override;
  bool OnActivate() override;

  // Member callbacks.
  bool OnMoving();
  bool OnArrived();
  bool OnSeeThreat();
  bool OnChange();

  int32_t RunType() const { return run_type_; }
  uint32_t Clip() const { return clip_; }
  bool ClipMove() const { return clip_move_ != 0; }
  float ClipStride() const { return clip_stride_; }
  bool Reacts() const { return reaction_ != 0; }
  // Clip plays queued by the last run-and-fire move.
  int32_t ClipPlays() const { return clip_plays_; }

 private:
  const CNamedPoint* named_point_ = nullptr;
  uint32_t locator_ = 0;
  uint32_t reaction_script_ = 0;
  uint32_t finished_script_ = 0;
  int32_t finished_id_ = -1;
  int32_t reaction_id_ = -1;
  uint8_t reaction_ = 0;
  int32_t run_type_ = 0;
  uint32_t clip_ = 0;
  uint8_t clip_move_ = 0;
  float clip_stride_ = 0.0f;
  int32_t clip_plays_ = 0;
};
