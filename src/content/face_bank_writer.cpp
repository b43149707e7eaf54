/*
 * Lays a face bank out as little-endian bytes, sorting tracks and variants first and gathering the
 * frame data apart while the entries are written, so that each entry's offset is known before that
 * data goes in at the end.
 */
#include "content/face_bank_writer.h"

#include <algorithm>
#include <cstdlib>

namespace {

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

void SortFaceTracks(std::vector<FaceTrackSource>& tracks) {
  // Stable, so tracks of one cue keep the order they were given in.
  std::stable_sort(tracks.begin(), tracks.end(),
                   [](const FaceTrackSource& a, const FaceTrackSource& b) { return a.cue < b.cue; });
}

std::vector<uint8_t> BuildFaceBankImage(uint32_t word, std::vector<FaceTrackSource> tracks,
                                        std::vector<std::pair<uint32_t, uint32_t>> variants) {
  SortFaceTracks(tracks);
  std::sort(variants.begin(), variants.end());
  std::vector<uint8_t> image;
  Put32(image, word);
  Put32(image, static_cast<uint32_t>(tracks.size()));
  Put32(image, static_cast<uint32_t>(variants.size()));
  Put32(image, 0);  // the text block: set by the game when it loads the bank
  std::vector<uint8_t> data;
  for (const FaceTrackSource& t : tracks) {
    Put32(image, t.cue);
    // A track of three frames takes five bytes, so the track after it starts 5 further on.
    Put32(image, static_cast<uint32_t>(data.size()));  // from the end of the variant list
    Put32(image, 0);
    data.push_back(0);  // no skipped pairs
    data.insert(data.end(), t.frames.begin(), t.frames.end());
    data.push_back(0);
  }
  for (const auto& [cue, count] : variants) {
    Put32(image, cue);
    Put32(image, count);
  }
  image.insert(image.end(), data.begin(), data.end());
  return image;
}

bool ParseFaceFrame(const std::string& word, uint8_t* frame) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(word.c_str(), &end, 16);
  // A 0 ends a track's frames, so it cannot be a frame itself: "1a" gives 26, "0" and "100" are
  // refused.
  if (word.empty() || *end != '\0' || value == 0 || value > 0xFF) return false;
  *frame = static_cast<uint8_t>(value);
  return true;
}
