/*
 * Builds a movie file in memory and holds the checks and sizes that its reader shares. The
 * constructor writes the whole header from the layout, then AddPicture and AddSound append records
 * in call order, each headed by PutRecord. The header is not revised later, so the frame count
 * must be known beforehand.
 */
#include "platform/movie/movie_file_format.h"

#include <libdeflate.h>

#include <cstring>

namespace platform {

namespace {

// Lowest byte first: 0x01020304 becomes 04 03 02 01.
void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The compression level of the pictures: the smallest files; a movie is
// written once by the data tool.
constexpr int kPictureLevel = 12;

}  // namespace

bool IsMovieFile(const uint8_t* bytes, size_t size) {
  // The size test comes first so that a short buffer is not read past its end.
  return size >= sizeof kMovieFileMagic && std::memcmp(bytes, kMovieFileMagic, sizeof kMovieFileMagic) == 0;
}

size_t MovieFilePictureBytes(uint32_t width, uint32_t height) {
  // Odd sizes round up: 5 x 3 has 15 luma bytes and 3 * 2 = 6 in each chroma plane, 27 in all.
  const size_t chroma = size_t{(width + 1) / 2} * ((height + 1) / 2);
  return size_t{width} * height + 2 * chroma;
}

MovieFileWriter::MovieFileWriter(const MovieFileLayout& layout) : layout_(layout) {
  bytes_.assign(kMovieFileMagic, kMovieFileMagic + sizeof kMovieFileMagic);
  // The order must match the offsets the decoder reads; the magic and these eight fields fill the
  // 36 header bytes.
  for (uint32_t field : {kMovieFileVersion, layout.width, layout.height, layout.frame_count, layout.frame_rate,
                         layout.frame_rate_divisor, layout.sound_rate,
                         static_cast<uint32_t>(layout.track_channels.size())})
    AppendU32(bytes_, field);
  for (uint32_t channels : layout.track_channels) AppendU32(bytes_, channels);
}

void MovieFileWriter::PutRecord(uint8_t kind, uint8_t track, size_t payload) {
  bytes_.push_back(kind);
  bytes_.push_back(track);
  // Two zero bytes put the payload size at offset 4, where the decoder looks for it.
  bytes_.push_back(0);
  bytes_.push_back(0);
  AppendU32(bytes_, static_cast<uint32_t>(payload));
}

// The record is appended only after compression succeeds, so a false return leaves the file's
// bytes unchanged.
bool MovieFileWriter::AddPicture(const uint8_t* luma, const uint8_t* chroma_u, const uint8_t* chroma_v) {
  const size_t luma_bytes = size_t{layout_.width} * layout_.height;
  const size_t chroma_bytes = size_t{(layout_.width + 1) / 2} * ((layout_.height + 1) / 2);
  packed_.resize(luma_bytes + 2 * chroma_bytes);
  std::memcpy(packed_.data(), luma, luma_bytes);
  std::memcpy(packed_.data() + luma_bytes, chroma_u, chroma_bytes);
  std::memcpy(packed_.data() + luma_bytes + chroma_bytes, chroma_v, chroma_bytes);
  libdeflate_compressor* deflater = libdeflate_alloc_compressor(kPictureLevel);
  if (deflater == nullptr) return false;
  // Room for the worst case, as deflate can enlarge data that does not compress.
  std::vector<uint8_t> compressed(libdeflate_deflate_compress_bound(deflater, packed_.size()));
  const size_t size =
      libdeflate_deflate_compress(deflater, packed_.data(), packed_.size(), compressed.data(), compressed.size());
  libdeflate_free_compressor(deflater);
  // Zero means the compressor failed; a larger size would not fit the record's 32-bit field.
  if (size == 0 || size > UINT32_MAX) return false;
  PutRecord(kMovieFilePicture, 0, size);
  bytes_.insert(bytes_.end(), compressed.begin(), compressed.begin() + static_cast<std::ptrdiff_t>(size));
  return true;
}

bool MovieFileWriter::AddSound(uint32_t track, const int16_t* samples, uint32_t frames) {
  if (track >= layout_.track_channels.size()) return false;
  // Counts samples, not frames: 100 stereo frames make 200 samples and a 400-byte payload.
  const size_t count = size_t{frames} * layout_.track_channels[track];
  PutRecord(kMovieFileSound, static_cast<uint8_t>(track), count * 2);
  for (size_t i = 0; i < count; ++i) {
    const auto sample = static_cast<uint16_t>(samples[i]);
    bytes_.push_back(static_cast<uint8_t>(sample));
    bytes_.push_back(static_cast<uint8_t>(sample >> 8));
  }
  return true;
}

}  // namespace platform
