#pragma once
// A movie's sound on its way to the audio engine: 16-bit stereo frames, as
// the movie decodes them, played by one stream voice in the movie category
// (4). The voice lives while the engine that made it runs; a stream whose
// engine was shut down in between opens a new voice with its next frames.
#include <cstdint>
#include <vector>

class CMovieSoundStream {
 public:
  static constexpr int kMovieCategory = 4;

  CMovieSoundStream() = default;
  ~CMovieSoundStream() { Close(); }
  CMovieSoundStream(const CMovieSoundStream&) = delete;
  CMovieSoundStream& operator=(const CMovieSoundStream&) = delete;

  // Takes frames at `rate` from now on; false without a running sound
  // system or a voice for them.
  bool Open(uint32_t rate);
  // Hands the frames (interleaved left, right) to the voice. False when the
  // engine refused them (they are dropped).
  bool Queue(const std::vector<int16_t>& stereo);
  void SetPaused(bool paused);
  void Close();
  bool IsOpen() const { return voice_ != 0; }
  uint64_t FramesQueued() const { return frames_queued_; }

 private:
  // The voice, while its engine still runs.
  bool Live() const;

  uint32_t rate_ = 0;
  uint32_t voice_ = 0;
  uint32_t engine_run_ = 0;
  bool paused_ = false;
  uint64_t frames_queued_ = 0;
};
