/*
 * Turns a short text header of six numbers into a movie of flat grey pictures. OpenSyntheticMovie
 * checks the numbers before it builds the decoder, whose constructor sizes the planes from them
 * with no check of its own. DecodeFrame then changes only the luma plane.
 */
#include <cstdio>
#include <vector>

#include "platform/movie/movie_backends.h"

namespace platform {

namespace {

class SyntheticMovieDecoder final : public IMovieDecoder {
 public:
  explicit SyntheticMovieDecoder(const MovieInfo& info) {
    info_ = info;
    // Halves are rounded up so an odd size keeps its last column and row: 5x3 luma gets 3x2
    // chroma.
    const uint32_t chroma_w = (info.width + 1) / 2, chroma_h = (info.height + 1) / 2;
    const uint32_t widths[3] = {info.width, chroma_w, chroma_w};
    const uint32_t heights[3] = {info.height, chroma_h, chroma_h};
    for (int p = 0; p < 3; ++p) {
      // 128 is neutral chroma. The buffers are never resized afterwards, so the plane pointers
      // stay valid.
      memory_[p].assign(size_t{widths[p]} * heights[p], p == 0 ? 0 : 128);
      planes_.plane[p] = memory_[p].data();
      planes_.pitch[p] = planes_.width[p] = widths[p];
      planes_.height[p] = heights[p];
    }
    StartClock(1);
  }
  bool DecodeFrame() override {
    // Only the low byte of frame_ shows: 257 gives luma 1.
    std::fill(memory_[0].begin(), memory_[0].end(), static_cast<uint8_t>(frame_));
    ++decoded;
    return true;
  }
  bool GotoFrame(uint32_t frame) override {
    if (frame < 1 || frame > info_.frame_count) return false;
    StartClock(frame);
    return true;
  }
  uint32_t decoded = 0;

 private:
  std::vector<uint8_t> memory_[3];
};

}  // namespace

std::unique_ptr<IMovieDecoder> OpenSyntheticMovie(std::unique_ptr<IMovieSource> source, std::string* error) {
  char text[128] = {};
  // The byte held back keeps text zero-terminated for sscanf.
  const int64_t got = source->Read(reinterpret_cast<uint8_t*>(text), sizeof text - 1);
  MovieInfo info;
  if (got <= 0 || std::sscanf(text, "synthetic %u %u %u %u %u %u", &info.width, &info.height, &info.frame_count,
                              &info.frame_rate, &info.frame_rate_divisor, &info.tracks) != 6) {
    *error = "not a synthetic movie";
    return nullptr;
  }
  if (info.width == 0 || info.height == 0 || info.width > kMovieMaxWidth || info.height > kMovieMaxHeight ||
      info.frame_count == 0 || info.frame_count > kMovieMaxFrames || info.frame_rate == 0 ||
      info.frame_rate_divisor == 0 || info.tracks > kMovieMaxStreams) {
    *error = "movie out of bounds";
    return nullptr;
  }
  return std::make_unique<SyntheticMovieDecoder>(info);
}

}  // namespace platform
