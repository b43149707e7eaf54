#pragma once
// The game's own movie file: lossless pictures and 16-bit PCM sound tracks in
// the order they are read, so that a player meets each track's sound just
// before the picture it goes with.
//
// All fields little-endian, written and read field by field:
//   header   "VIDF", u32 version (1), u32 width, u32 height, u32 frame count,
//            u32 frame rate, u32 frame rate divisor (frames a second = rate /
//            divisor), u32 sound rate (frames a second of every track; 0
//            without tracks), u32 track count, then per track u32 channels
//            (1 or 2)
//   records  u8 kind (1 picture, 2 sound), u8 track (sound), u16 0,
//            u32 payload bytes, payload
//   picture  one raw deflate stream of the three 8-bit planes one after the
//            other: luma (width x height), then the two chroma planes (each
//            half the width and half the height, rounded up)
//   sound    the track's interleaved 16-bit samples
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

inline constexpr uint8_t kMovieFileMagic[4] = {'V', 'I', 'D', 'F'};
inline constexpr uint32_t kMovieFileVersion = 1;
inline constexpr size_t kMovieFileHeaderBytes = 36;
inline constexpr size_t kMovieFileRecordBytes = 8;
inline constexpr uint8_t kMovieFilePicture = 1;
inline constexpr uint8_t kMovieFileSound = 2;

// True when `bytes` start as a movie file of ours.
bool IsMovieFile(const uint8_t* bytes, size_t size);

// The bytes of the three planes of a picture `width` x `height`.
size_t MovieFilePictureBytes(uint32_t width, uint32_t height);

struct MovieFileLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t frame_count = 0;
  uint32_t frame_rate = 0;
  uint32_t frame_rate_divisor = 1;
  uint32_t sound_rate = 0;
  // Channels of each sound track.
  std::vector<uint32_t> track_channels;
};

// Writes a movie file record by record, in the order a player is to read
// them: a frame's picture, then the sound of each track that plays with it.
class MovieFileWriter {
 public:
  explicit MovieFileWriter(const MovieFileLayout& layout);
  // The planes of the next picture, packed (pitch = width).
  bool AddPicture(const uint8_t* luma, const uint8_t* chroma_u, const uint8_t* chroma_v);
  // `frames` interleaved frames of `track`.
  bool AddSound(uint32_t track, const int16_t* samples, uint32_t frames);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  void PutRecord(uint8_t kind, uint8_t track, size_t payload);
  MovieFileLayout layout_;
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> packed_;
};

}  // namespace platform
