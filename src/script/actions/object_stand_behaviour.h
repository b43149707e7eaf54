#pragma once
// CCreateObjectStand ("[CCreateObjectStandDescriptor]"): the record that
// sets up a flag stand of the capture modes. Loaded enabled, it makes the
// stand in the game-mode registry, switched off, with the record's owner,
// pick-up cinematic, triggers and regeneration settings. Activated, it gives
// the stand its areas and puts it in its initial state; activated on, it
// also places the stand at its named position and switches it on (through
// the difficulty gates). The stand outlives the record; the record saves
// the stand's id.
#include <cstdint>

#include "script/npc/behaviour/behavior.h"

class CFlagStand;

class CCreateObjectStand final : public CBehavior {
 public:
  static const uint32_t kOnStartCallback;

  const char* GetClassName() const override { return "CCreateObjectStand"; }
  void ReadParam(const char* key, const char* value) override;
  // The stand, made in the game-mode registry and switched off.
  void OnLoaded() override;
  // Replaces the base (the activated flag is not kept): the stand's areas
  // and initial state; on 1, OnStart at once.
  void Activate(bool on) override;
  // The difficulty gates, then the stand at the named position, switched
  // on. A record without a stand, or a position that names no point, leaves
  // the stand as it is (with a warning). False.
  bool OnStart();
  // The base, then in pass 2 a presence bit and the stand's 32-bit id; pass
  // 3 reads them and finds the stand again by id.
  void Serialize(CBitStream& stream, int pass) override;

  // The stand this record made (null when none was, or it is gone).
  CFlagStand* Stand() const;
  int32_t StandId() const { return stand_id_; }

 private:
  uint32_t position_ = 0;
  uint32_t view_area_ = 0;
  uint32_t pickup_area_ = 0;
  uint32_t owner_ = 0;
  uint32_t pickup_cinematic_ = 0;
  uint32_t stand_active_ = 0;
  uint32_t object_available_ = 0;
  float regen_delay_ = 0.0f;
  uint8_t regen_on_drop_ = 0;
  uint8_t regen_on_capture_ = 0;
  uint8_t regen_on_collect_ = 0;
  int32_t stand_id_ = -1;
};
