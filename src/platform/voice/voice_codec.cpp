/*
 * Wraps one Codec 2 stream and measures the energy of frames. A null state_ means there is no
 * usable codec, and Encode and Decode then return false without touching their output.
 */
#include "platform/voice/voice_codec.h"

#include <codec2/codec2.h>

#include <cstring>

#include "platform/voice/voice_library.h"

namespace platform {

VoiceCodec::VoiceCodec() {
  state_ = codec2_create(CODEC2_MODE_3200);
  // The cell's size is fixed: a codec of any other frame shape is not used.
  if (state_ != nullptr && (codec2_samples_per_frame(state_) != static_cast<int>(kVoiceFrameSamples) ||
                            codec2_bytes_per_frame(state_) != static_cast<int>(kVoiceCodecBytes))) {
    codec2_destroy(state_);
    state_ = nullptr;
  }
}

VoiceCodec::~VoiceCodec() {
  if (state_ != nullptr) codec2_destroy(state_);
}

// The old state is destroyed and a new one made, so nothing from earlier frames carries into the
// next stream.
void VoiceCodec::Reset() {
  if (state_ != nullptr) codec2_destroy(state_);
  state_ = nullptr;
  CODEC2* fresh = codec2_create(CODEC2_MODE_3200);
  state_ = fresh;
}

bool VoiceCodec::Encode(const int16_t* samples, uint8_t* bytes) {
  if (state_ == nullptr) return false;
  short in[kVoiceFrameSamples];
  // codec2_encode takes a non-const short buffer, so the const input is copied first.
  std::memcpy(in, samples, sizeof in);
  codec2_encode(state_, bytes, in);
  return true;
}

bool VoiceCodec::Decode(const uint8_t* bytes, int16_t* samples) {
  if (state_ == nullptr) return false;
  short out[kVoiceFrameSamples];
  codec2_decode(state_, out, bytes);
  std::memcpy(samples, out, sizeof out);
  return true;
}

float FrameEnergy(const int16_t* samples, size_t count) {
  if (count == 0) return 0.0f;
  float sum = 0.0f;
  for (size_t i = 0; i < count; ++i) {
    // Full scale maps to 1: a frame of constant 16384 gives 0.5 per sample and an energy of 0.25.
    const float s = static_cast<float>(samples[i]) / 32768.0f;
    const float square = s * s;
    sum = sum + square;
  }
  return sum / static_cast<float>(count);
}

}  // namespace platform
