#pragma once
// The match timer: counts the match down, shows the time left with up to
// two timed messages in the cursor information, fires each message's
// trigger once and the end trigger when the time runs out.
#include <cstdint>

#include "world/mode_object.h"

// The timer's record, copied as one block in this order: ten words, the two
// highlight flags and the two messages' shown marks (0).
struct ModeTimerRecord {
  float lifetime = 0.0f;
  uint32_t end_trigger = 0;
  float message_time[2] = {0.0f, 0.0f};
  uint32_t message_key[2] = {0, 0};
  uint32_t message_cinematic[2] = {0, 0};
  uint32_t message_trigger[2] = {0, 0};
  uint8_t message_highlight[2] = {0, 0};
  uint8_t message_shown[2] = {0, 0};
};

class CModeTimer final : public CModeObject {
 public:
  CModeTimer(int32_t object_id, bool made_while_loading);
  bool Serialize(CBitStream& stream, int pass) override;
  // The display, then the count down while enabled.
  void Update(float seconds) override;
  void Reset() override;
  uint32_t ValueBits() const override { return CModeObject::ValueBits() + 10 * 32 + 4; }
  void CopyRecord(const ModeTimerRecord& record);

  // Writes the time left ("%d:%02d") and the message of the time reached
  // (message 2 before message 1; empty when its key is unset) into the
  // cursor information, bounded to its lines.
  void Display() const;
  // The message key the display shows now (0: none).
  uint32_t ShownMessageKey() const;

  float time_left = 0.0f;
  uint32_t end_trigger = 0;
  float message_time[2] = {0.0f, 0.0f};
  uint32_t message_key[2] = {0, 0};
  uint32_t message_cinematic[2] = {0, 0};
  uint32_t message_trigger[2] = {0, 0};
  uint8_t message_highlight[2] = {0, 0};
  uint8_t message_fired[2] = {0, 0};
};

// "%d:%02d" of the seconds (truncated to whole seconds), bounded to the
// capacity.
void FormatMatchTime(char16_t* out, size_t capacity, float seconds);
