#pragma once
// A line spoken over a radio source: the radio opens (its open cue on the
// manager's own radio source), the prepared line plays half a second later,
// and when it has ended the radio closes with its close cue.
#include <cstdint>

class CSoundHandle;
class CSoundSource;

class CVORadioPlayback {
 public:
  static constexpr int32_t kOpening = 0;
  static constexpr int32_t kPlaying = 1;
  static constexpr int32_t kClosing = 2;
  static constexpr float kOpenSeconds = 0.5f;

  // Takes a reference to the source and to the prepared line; on the
  // manager's own radio source (`own_radio`) the open cue starts at once.
  CVORadioPlayback(CSoundSource* source, CSoundHandle* line, bool own_radio);
  // Releases the line, the open cue and the source.
  ~CVORadioPlayback();
  CVORadioPlayback(const CVORadioPlayback&) = delete;
  CVORadioPlayback& operator=(const CVORadioPlayback&) = delete;

  // The frame step; true once the playback has finished.
  bool Update(float step_seconds);

  int32_t state = kOpening;
  uint8_t own_radio = 0;
  float time = 0.0f;

 private:
  CSoundSource* source_ = nullptr;
  CSoundHandle* line_ = nullptr;
  CSoundHandle* open_cue_ = nullptr;
};
