// The decoder of the game's own movie files (movie_file_format.h): records
// are read in order; the sound records met on the way to a picture go to
// their tracks, and only the picture of the frame asked for is inflated.
// Every size is checked against the header and the stream before anything is
// allocated or copied.
#include <libdeflate.h>

#include <cstring>
#include <vector>

#include "platform/movie/movie_backends.h"
#include "platform/movie/movie_file_format.h"

namespace platform {

namespace {

uint32_t GetU32(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

class MovieFileDecoder final : public IMovieDecoder {
 public:
  explicit MovieFileDecoder(std::unique_ptr<IMovieSource> source) : source_(std::move(source)) {}
  ~MovieFileDecoder() override {
    if (inflater_ != nullptr) libdeflate_free_decompressor(inflater_);
  }

  bool Open(std::string* error) {
    uint8_t header[kMovieFileHeaderBytes];
    if (!source_->Seek(0) || !ReadAll(header, sizeof header) || !IsMovieFile(header, sizeof header))
      return Fail(error, "not a movie");
    if (GetU32(header + 4) != kMovieFileVersion) return Fail(error, "unknown movie version");
    const uint32_t width = GetU32(header + 8), height = GetU32(header + 12);
    const uint32_t frames = GetU32(header + 16), rate = GetU32(header + 20), divisor = GetU32(header + 24);
    const uint32_t sound_rate = GetU32(header + 28), tracks = GetU32(header + 32);
    if (width == 0 || height == 0 || width > kMovieMaxWidth || height > kMovieMaxHeight)
      return Fail(error, "frame size out of bounds");
    if (rate == 0 || divisor == 0) return Fail(error, "no frame rate");
    if (frames == 0 || frames > kMovieMaxFrames) return Fail(error, "frame count out of bounds");
    if (tracks > kMovieTracks) return Fail(error, "too many streams");
    if (tracks > 0 && (sound_rate < 4000 || sound_rate > 96000)) return Fail(error, "sound rate out of bounds");
    for (uint32_t t = 0; t < tracks; ++t) {
      uint8_t field[4];
      if (!ReadAll(field, sizeof field)) return Fail(error, "header cut");
      channels_[t] = GetU32(field);
      if (channels_[t] < 1 || channels_[t] > 2) return Fail(error, "sound track of neither one nor two channels");
    }
    first_record_ = static_cast<int64_t>(kMovieFileHeaderBytes + 4 * size_t{tracks});
    inflater_ = libdeflate_alloc_decompressor();
    if (inflater_ == nullptr) return Fail(error, "out of memory");

    info_.width = width;
    info_.height = height;
    info_.frame_rate = rate;
    info_.frame_rate_divisor = divisor;
    info_.frame_count = frames;
    info_.tracks = tracks;
    sound_rate_ = tracks > 0 ? sound_rate : 0;
    const uint32_t cw = (width + 1) / 2, ch = (height + 1) / 2;
    const uint32_t widths[3] = {width, cw, cw}, heights[3] = {height, ch, ch};
    for (int p = 0; p < 3; ++p) {
      planes_.pitch[p] = planes_.width[p] = widths[p];
      planes_.height[p] = heights[p];
    }
    StartClock(1);
    return true;
  }

  bool DecodeFrame() override {
    // Pictures before the current one (after a seek) are read past.
    while (decoded_ < frame_) {
      if (!NextPicture(decoded_ + 1 == frame_)) return false;
    }
    return true;
  }

  bool GotoFrame(uint32_t frame) override {
    if (frame < 1 || frame > info_.frame_count) return false;
    if (!source_->Seek(first_record_)) return false;
    decoded_ = 0;
    RestartSound(uint64_t{frame - 1} * sound_rate_ * info_.frame_rate_divisor / info_.frame_rate);
    StartClock(frame);
    return true;
  }

 private:
  bool Fail(std::string* error, const char* why) {
    *error = why;
    return false;
  }

  // The planes' memory, made for the first picture inflated: an opened
  // movie holds none until it shows a frame. Luma starts at 0 and chroma at
  // 128.
  void MakePlanes() {
    if (!memory_.empty()) return;
    memory_.assign(MovieFilePictureBytes(info_.width, info_.height), 0);
    size_t offset = 0;
    for (int p = 0; p < 3; ++p) {
      const size_t bytes = size_t{planes_.pitch[p]} * planes_.height[p];
      if (p > 0) std::memset(memory_.data() + offset, 128, bytes);
      planes_.plane[p] = memory_.data() + offset;
      offset += bytes;
    }
  }

  bool ReadAll(uint8_t* to, size_t bytes) {
    return source_->Read(to, static_cast<int64_t>(bytes)) == static_cast<int64_t>(bytes);
  }

  // Reads records up to the next picture, handing over the sound on the way,
  // and counts the picture; it is inflated into the planes when `keep`.
  bool NextPicture(bool keep) {
    for (;;) {
      uint8_t record[kMovieFileRecordBytes];
      if (!ReadAll(record, sizeof record)) return false;
      const uint8_t kind = record[0], track = record[1];
      const uint32_t bytes = GetU32(record + 4);
      if (bytes > static_cast<uint64_t>(source_->Size())) return false;
      if (kind == kMovieFilePicture) {
        payload_.resize(bytes);
        if (!ReadAll(payload_.data(), bytes)) return false;
        ++decoded_;
        if (!keep) return true;
        MakePlanes();
        return libdeflate_deflate_decompress(inflater_, payload_.data(), bytes, memory_.data(), memory_.size(),
                                             nullptr) == LIBDEFLATE_SUCCESS;
      }
      if (kind != kMovieFileSound || track >= info_.tracks) return false;
      const uint32_t channels = channels_[track];
      if (bytes % (2 * channels) != 0) return false;
      payload_.resize(bytes);
      if (!ReadAll(payload_.data(), bytes)) return false;
      samples_.resize(bytes / 2);
      for (size_t i = 0; i < samples_.size(); ++i)
        samples_[i] = static_cast<int16_t>(payload_[2 * i] | (payload_[2 * i + 1] << 8));
      AddTrackSound(track, samples_.data(), bytes / (2 * channels), channels);
    }
  }

  std::unique_ptr<IMovieSource> source_;
  libdeflate_decompressor* inflater_ = nullptr;
  int64_t first_record_ = 0;
  uint32_t channels_[kMovieTracks] = {};
  // Pictures read since the start (or the last seek back to it).
  uint32_t decoded_ = 0;
  std::vector<uint8_t> payload_;
  std::vector<int16_t> samples_;
  // The three planes, one after the other (empty until the first picture).
  std::vector<uint8_t> memory_;
};

}  // namespace

std::unique_ptr<IMovieDecoder> OpenMovieFile(std::unique_ptr<IMovieSource> source, std::string* error) {
  auto decoder = std::make_unique<MovieFileDecoder>(std::move(source));
  if (!decoder->Open(error)) return nullptr;
  return decoder;
}

}  // namespace platform
