#pragma once
// The timed objective: a positioned game-mode item with a countdown and the
// objective entry it belongs to. No record or behaviour of a level makes
// one; the registry makes it again when a saved match names it, so such a
// save loads and runs on like the others. While enabled its time runs down
// to 0 and stays there.
#include <cstdint>

#include "world/mode_object.h"

class CTimedObjective final : public CModeItem {
 public:
  CTimedObjective(int32_t object_id, bool made_while_loading);
  bool Serialize(CBitStream& stream, int pass) override;
  void Update(float seconds) override;
  void Reset() override;
  uint32_t ValueBits() const override { return CModeItem::ValueBits() + 2 * 32; }
  bool TimeIsUp() const { return time_left <= 0.0f; }

  // Seconds left; never below 0.
  float time_left = 0.0f;
  // The name hash of the objective entry (0: none).
  uint32_t objective = 0;
};
