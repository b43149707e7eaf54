#pragma once
// The timed cinematic plays the takes of one cinematic (each root row of
// its command table with what follows it) one after another, with random
// pauses between them, for a number of repetitions or for ever. Six
// selection modes choose the next take.
#include <cstdint>
#include <vector>

#include "cinematics/cinematic.h"

class CTimedCinematic : public CCinematic {
 public:
  // Modes: 0 each take once a cycle in random order, 1 any take, 2 in
  // order, 3 the first take first and never again, 4 the last take only at
  // the end, 5 both.
  CTimedCinematic(CCinematicRequest* request, float minimum_delay, float maximum_delay, int32_t repeat_count,
                  int32_t selection_mode);

  void Update(float step_seconds) override;
  void Finish() override;
  bool Serialize(CBitStream& stream, int pass) override;
  bool IsTimedCinematic() const override { return true; }
  // Modes 4 and 5 keep playing after a kill: their last take still comes.
  bool WindingDown() const override { return killed != 0 && selection_mode != 4 && selection_mode != 5; }

  void PickNextTake();
  // A take not yet in this cycle's history; the exclusions are taken into
  // the history first. When they leave no take, any take serves.
  void PickUnusedTake(bool exclude_first, bool exclude_last);

  uint8_t first_take_pending = 1;
  uint8_t end_with_last = 0;
  int32_t repeat_count = 0;
  float minimum_delay = 0.0f;
  float maximum_delay = 0.0f;
  int32_t selection_mode = 0;
  float delay = 0.0f;
  std::vector<int32_t> history;
  int32_t current_take = -1;
  // Takes queued so far (the log's and the console's count; not saved).
  uint32_t takes_queued = 0;

 private:
  void QueueTake(int32_t index);
};
