/*
 * Chooses a decoder from a stream's first bytes, converts decoded planes to ARGB, and keeps the
 * clock that says when a frame is due. That clock is a start tick: Wait and Behind compare the
 * time elapsed since it with a due time worked out from the frame rate, and resuming from a pause
 * moves it forward.
 */
#include "platform/movie/movie_decoder.h"

#include <algorithm>
#include <cstring>

#include "platform/clock/clock.h"
#include "platform/movie/movie_backends.h"
#include "platform/movie/movie_file_format.h"

namespace platform {

namespace {
// Read at each open, so a change leaves decoders already made as they are.
MovieBackend g_backend = MovieBackend::kFFmpeg;
}  // namespace

namespace {
uint8_t Clamp8(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
}  // namespace

void PlanesToArgb(const MoviePlanes& planes, uint32_t width, uint32_t height, uint8_t* out, uint32_t pitch) {
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* luma = planes.plane[0] + size_t{y} * planes.pitch[0];
    const uint8_t* u_row = planes.plane[1] + size_t{y / 2} * planes.pitch[1];
    const uint8_t* v_row = planes.plane[2] + size_t{y / 2} * planes.pitch[2];
    uint8_t* row = out + size_t{y} * pitch;
    for (uint32_t x = 0; x < width; ++x) {
      // The weights are scaled by 256, which the shift by 8 undoes; the added 128 rounds. With
      // both chroma at 128, luma 16 gives 0 and luma 235 gives (219 * 298 + 128) >> 8 = 255.
      const int32_t c = (luma[x] - 16) * 298, d = u_row[x / 2] - 128, e = v_row[x / 2] - 128;
      row[4 * x + 0] = Clamp8((c + 516 * d + 128) >> 8);
      row[4 * x + 1] = Clamp8((c - 100 * d - 208 * e + 128) >> 8);
      row[4 * x + 2] = Clamp8((c + 409 * e + 128) >> 8);
      row[4 * x + 3] = 0xFF;
    }
  }
}

void SetMovieBackend(MovieBackend backend) { g_backend = backend; }
MovieBackend CurrentMovieBackend() { return g_backend; }

std::unique_ptr<IMovieDecoder> OpenMovieDecoder(std::unique_ptr<IMovieSource> source, std::string* error) {
  if (source == nullptr) {
    *error = "no stream";
    return nullptr;
  }
  if (g_backend == MovieBackend::kSynthetic) return OpenSyntheticMovie(std::move(source), error);
  // Our own movie files are read without FFmpeg (whose libraries and their
  // dependencies are only loaded for movies in other formats).
  uint8_t magic[sizeof kMovieFileMagic] = {};
  // A stream too short for the magic counts as another format.
  const bool ours = source->Read(magic, sizeof magic) == static_cast<int64_t>(sizeof magic) &&
                    IsMovieFile(magic, sizeof magic);
  // The check above consumed the first bytes, and the chosen decoder needs them again.
  if (!source->Seek(0)) {
    *error = "stream cannot seek";
    return nullptr;
  }
  return ours ? OpenMovieFile(std::move(source), error) : OpenFFmpegMovie(std::move(source), error);
}

void IMovieDecoder::StartClock(uint32_t first_frame) {
  frame_ = first_frame;
  // Backdated so that the first frame is due now: at 30 frames a second, frame 31 puts the start
  // 1000 ms back.
  start_tick_ = Clock().TickCount() - static_cast<uint32_t>(FrameTimeMs(first_frame));
  paused_at_ = start_tick_;
}

uint64_t IMovieDecoder::MovieTimeMs() const {
  const uint32_t now = paused_ ? paused_at_ : Clock().TickCount();
  // The 32-bit unsigned difference stays right when the tick count wraps past zero.
  return static_cast<uint32_t>(now - start_tick_);
}

uint64_t IMovieDecoder::FrameTimeMs(uint32_t frame) const {
  if (info_.frame_rate == 0 || frame == 0) return 0;
  // Multiplying first, in 64 bits, keeps the precision: at 30000 / 1001, frame 31 is due at 30 *
  // 1000 * 1001 / 30000 = 1001 ms.
  return uint64_t{frame - 1} * 1000u * info_.frame_rate_divisor / info_.frame_rate;
}

bool IMovieDecoder::Wait() const { return MovieTimeMs() < FrameTimeMs(frame_); }

bool IMovieDecoder::Behind() const {
  // The last frame has no successor to be late for.
  return frame_ < info_.frame_count && MovieTimeMs() >= FrameTimeMs(frame_ + 1);
}

void IMovieDecoder::Pause(bool paused) {
  // Repeating a pause would move paused_at_ and let the clock jump; repeating a resume would shift
  // the start twice.
  if (paused == paused_) return;
  const uint32_t now = Clock().TickCount();
  if (paused) {
    paused_at_ = now;
  } else {
    // The time spent paused does not count on the movie's clock.
    start_tick_ += now - paused_at_;
  }
  paused_ = paused;
}

void IMovieDecoder::SetTrackVolume(uint32_t track, int32_t volume) {
  if (track < kMovieTracks) volume_[track] = std::clamp(volume, 0, 65536);
}

int64_t MemoryMovieSource::Read(uint8_t* buffer, int64_t bytes) {
  if (bytes <= 0) return 0;
  // Seek and Read keep at_ no greater than size_, so the subtraction cannot wrap.
  const size_t n = std::min(static_cast<size_t>(bytes), size_ - at_);
  if (n > 0) std::memcpy(buffer, data_ + at_, n);
  at_ += n;
  return static_cast<int64_t>(n);
}

bool MemoryMovieSource::Seek(int64_t position) {
  if (position < 0 || static_cast<uint64_t>(position) > size_) return false;
  at_ = static_cast<size_t>(position);
  return true;
}

}  // namespace platform
