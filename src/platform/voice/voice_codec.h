#pragma once
// Codec 2 at 3200 bit/s: 160 samples of 8 kHz speech (20 ms) to 8 bytes and
// back. One codec object keeps the state of one stream (an encoder for the
// local talker, a decoder per remote talker or message).
#include <cstddef>
#include <cstdint>

struct CODEC2;

namespace platform {

class VoiceCodec {
 public:
  VoiceCodec();
  ~VoiceCodec();
  VoiceCodec(const VoiceCodec&) = delete;
  VoiceCodec& operator=(const VoiceCodec&) = delete;

  // False when the codec could not be made (nothing is encoded then).
  bool Ok() const { return state_ != nullptr; }
  // Encodes kVoiceFrameSamples samples into kVoiceCodecBytes bytes.
  bool Encode(const int16_t* samples, uint8_t* bytes);
  // Decodes kVoiceCodecBytes bytes into kVoiceFrameSamples samples.
  bool Decode(const uint8_t* bytes, int16_t* samples);
  // Starts a fresh stream.
  void Reset();

 private:
  CODEC2* state_ = nullptr;
};

// Mean square of the samples over full scale (0 silence, 1 full-scale square
// wave), in float32 steps.
float FrameEnergy(const int16_t* samples, size_t count);

}  // namespace platform
