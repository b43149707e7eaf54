#pragma once
// Movie decoding: a decoder turns an opened movie stream into three 8-bit
// planes (luma, then the two chroma planes) on the movie's own clock. The
// clock is the platform time source, so a run on a virtual clock shows the
// same frame at the same program frame as a paced one.
//
// Frames are numbered from 1 as the decoder counts them: after opening, the
// current frame is 1; DecodeFrame decodes the current frame into the planes
// and NextFrame moves to the next one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Where the bytes of a movie come from; the caller opens it (the decoder
// never sees a path).
class IMovieSource {
 public:
  virtual ~IMovieSource() = default;
  // Bytes read into `buffer` (at most `bytes`); 0 at the end, -1 on error.
  virtual int64_t Read(uint8_t* buffer, int64_t bytes) = 0;
  // Moves to `position` from the start; false when it cannot.
  virtual bool Seek(int64_t position) = 0;
  virtual int64_t Size() const = 0;
};

// What a movie is, as read when it opens.
struct MovieInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t frame_count = 0;
  // Frames per second = frame_rate / frame_rate_divisor.
  uint32_t frame_rate = 0;
  uint32_t frame_rate_divisor = 1;
  uint32_t tracks = 0;
};

// The decoded picture: three planes, each with its size and row pitch. The
// sizes are known once the movie opens; the planes are read after a frame
// is decoded (a decoder may give them memory only then).
struct MoviePlanes {
  const uint8_t* plane[3] = {nullptr, nullptr, nullptr};
  uint32_t pitch[3] = {0, 0, 0};
  uint32_t width[3] = {0, 0, 0};
  uint32_t height[3] = {0, 0, 0};
};

// The picture the planes make, `width` x `height` pixels of 32-bit ARGB
// (bytes B, G, R, A) into rows `pitch` bytes apart: luma and the two
// half-size chroma planes (U, then V) with the studio-range weights.
void PlanesToArgb(const MoviePlanes& planes, uint32_t width, uint32_t height, uint8_t* out, uint32_t pitch);

// Bounds every decoder holds a movie to before it allocates anything.
inline constexpr uint32_t kMovieMaxWidth = 1920;
inline constexpr uint32_t kMovieMaxHeight = 1088;
inline constexpr uint32_t kMovieMaxStreams = 8;
inline constexpr uint32_t kMovieMaxFrames = 1u << 20;
inline constexpr uint32_t kMovieTracks = 5;

class IMovieDecoder {
 public:
  virtual ~IMovieDecoder() = default;
  const MovieInfo& Info() const { return info_; }
  uint32_t FrameNumber() const { return frame_; }
  // True while the current frame is not yet due on the movie's clock.
  bool Wait() const;
  // True when the clock is more than a frame past the current frame.
  bool Behind() const;
  // Decodes the current frame into the planes; false when it cannot.
  virtual bool DecodeFrame() = 0;
  void NextFrame() {
    if (frame_ < info_.frame_count) ++frame_;
  }
  // Makes `frame` (1 to the frame count) the current frame.
  virtual bool GotoFrame(uint32_t frame) = 0;
  void Pause(bool paused);
  bool Paused() const { return paused_; }
  // Track volumes, 0 to 65536 (32768 is the recorded level).
  void SetTrackVolume(uint32_t track, int32_t volume);
  int32_t TrackVolume(uint32_t track) const { return track < kMovieTracks ? volume_[track] : 0; }
  const MoviePlanes& Planes() const { return planes_; }

  // The movie's sound: four tracks chosen in speaker order (the front pair,
  // the centre, the low channel, the rear pair), each at its volume, folded
  // to stereo. Tracks the movie lacks are silent.
  void SelectTracks(const uint32_t tracks[4]);
  // Frames a second of the sound; 0 for a movie without sound tracks.
  uint32_t SoundRate() const { return sound_rate_; }
  // Moves the stereo frames mixed so far (interleaved left, right) to `out`.
  void TakeSound(std::vector<int16_t>* out);

 protected:
  // Decoders hand over each track's samples (interleaved, 1 or 2 channels)
  // in the order they read them; a track holds at most 4 s not yet taken.
  void AddTrackSound(uint32_t track, const int16_t* samples, uint32_t frames, uint32_t channels);
  // Drops the sound not yet taken; the next `skip` frames of every track
  // are dropped too (the sound before a frame sought).
  void RestartSound(uint64_t skip);
  uint32_t sound_rate_ = 0;

  // The clock starts with the first frame due at once.
  void StartClock(uint32_t first_frame);
  MovieInfo info_;
  MoviePlanes planes_;
  uint32_t frame_ = 1;

 private:
  // Milliseconds since the start of the movie on its clock, pauses left out.
  uint64_t MovieTimeMs() const;
  uint64_t FrameTimeMs(uint32_t frame) const;
  uint32_t start_tick_ = 0;
  uint32_t paused_at_ = 0;
  bool paused_ = false;
  int32_t volume_[kMovieTracks] = {32768, 32768, 32768, 32768, 32768};
  // Per speaker slot: its track (kMovieTracks: none) and its stereo frames.
  uint32_t slot_track_[4] = {0, 1, 2, 3};
  std::vector<float> slot_sound_[4];
  uint64_t track_frames_[kMovieTracks] = {};
  uint64_t skip_ = 0;
};

// The decoders the program has: movie files (the game's own format, and any
// other format through FFmpeg's libraries), and a synthetic one that makes
// frames from a one-line description (for logic tests).
enum class MovieBackend { kFFmpeg, kSynthetic };
// Chooses the decoder that OpenMovieDecoder makes (movie files at start).
void SetMovieBackend(MovieBackend backend);
MovieBackend CurrentMovieBackend();
// Opens a movie from `source`; null with `error` set when it cannot.
std::unique_ptr<IMovieDecoder> OpenMovieDecoder(std::unique_ptr<IMovieSource> source, std::string* error);

// A source over bytes in memory that the caller keeps.
class MemoryMovieSource final : public IMovieSource {
 public:
  MemoryMovieSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int64_t Read(uint8_t* buffer, int64_t bytes) override;
  bool Seek(int64_t position) override;
  int64_t Size() const override { return static_cast<int64_t>(size_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace platform
