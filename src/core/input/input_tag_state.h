#pragma once
// The per-tag input records that a context reads: the controller backend and
// the input maps fill them each frame, and the context's input steps turn
// them into events. Plain structs, so that the controller layer can feed them
// without knowing about contexts.
#include <cstdint>

// Flag bits of a digital tag state.
inline constexpr uint8_t kTagDown = 0x01;            // held this frame
inline constexpr uint8_t kTagWasDown = 0x02;         // held the frame before
inline constexpr uint8_t kTagPressed = 0x04;         // went down this frame
inline constexpr uint8_t kTagWaitForRelease = 0x08;  // presses ignored until seen up

// One digital input tag: 20 bytes, the flags in the low byte of the fifth
// word.
struct DigitalTagState {
  uint16_t repeat_timer = 0;
  uint8_t repeat_count = 0;
  uint32_t event_mask = 0;
  uint32_t gate_hash = 0;
  uint32_t parameter_hash = 0;
  uint8_t flags = 0;
};
static_assert(sizeof(DigitalTagState) == 20);

// One analog input tag: 12 bytes.
struct AnalogTagState {
  int32_t raw_value = 0;
  uint32_t gate_hash = 0;
  uint32_t parameter_hash = 0;
};
static_assert(sizeof(AnalogTagState) == 12);
