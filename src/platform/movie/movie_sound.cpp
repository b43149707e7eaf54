// A movie's sound tracks mixed to stereo: the front pair as it is, the
// centre and the low channel into both sides at -3 dB, the rear pair into
// its sides; each track at its volume (32768 is the recorded level).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/movie/movie_decoder.h"

namespace platform {

namespace {
constexpr float kFold[4] = {1.0f, 0.70710678f, 0.70710678f, 1.0f};
}  // namespace

void IMovieDecoder::SelectTracks(const uint32_t tracks[4]) {
  for (int slot = 0; slot < 4; ++slot) {
    slot_track_[slot] = tracks[slot] < kMovieTracks ? tracks[slot] : kMovieTracks;
    slot_sound_[slot].clear();
  }
}

void IMovieDecoder::RestartSound(uint64_t skip) {
  for (std::vector<float>& sound : slot_sound_) sound.clear();
  for (uint64_t& frames : track_frames_) frames = 0;
  skip_ = skip;
}

void IMovieDecoder::AddTrackSound(uint32_t track, const int16_t* samples, uint32_t frames, uint32_t channels) {
  if (track >= kMovieTracks || samples == nullptr || channels < 1 || channels > 2) return;
  // The frames before a frame sought are not heard.
  const uint64_t seen = track_frames_[track];
  track_frames_[track] += frames;
  uint32_t first = 0;
  if (seen < skip_) first = static_cast<uint32_t>(std::min<uint64_t>(skip_ - seen, frames));
  const size_t most = size_t{sound_rate_ > 0 ? sound_rate_ : 48000} * 4 * 2;
  for (int slot = 0; slot < 4; ++slot) {
    if (slot_track_[slot] != track) continue;
    std::vector<float>& sound = slot_sound_[slot];
    for (uint32_t i = first; i < frames; ++i) {
      const float left = samples[size_t{i} * channels];
      const float right = samples[size_t{i} * channels + channels - 1];
      sound.push_back(left);
      sound.push_back(right);
    }
    // A track nobody takes keeps only its last 4 s.
    if (sound.size() > most) sound.erase(sound.begin(), sound.end() - static_cast<std::ptrdiff_t>(most));
  }
}

void IMovieDecoder::TakeSound(std::vector<int16_t>* out) {
  out->clear();
  // The tracks run together: mix what every track the movie has has given.
  size_t frames = SIZE_MAX, longest = 0;
  for (int slot = 0; slot < 4; ++slot) {
    if (slot_track_[slot] >= info_.tracks) continue;
    frames = std::min(frames, slot_sound_[slot].size() / 2);
    longest = std::max(longest, slot_sound_[slot].size() / 2);
  }
  if (frames == SIZE_MAX) return;
  // A track that stopped giving sound holds the others back for at most a
  // second.
  if (longest > size_t{sound_rate_} && frames < longest) frames = longest;
  if (frames == 0) return;
  std::vector<float> mix(frames * 2, 0.0f);
  for (int slot = 0; slot < 4; ++slot) {
    const uint32_t track = slot_track_[slot];
    if (track >= info_.tracks) continue;
    std::vector<float>& sound = slot_sound_[slot];
    const float gain = kFold[slot] * static_cast<float>(volume_[track]) / 32768.0f;
    const size_t n = std::min(sound.size(), frames * 2);
    for (size_t i = 0; i < n; ++i) mix[i] += sound[i] * gain;
    sound.erase(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(n));
  }
  out->resize(mix.size());
  for (size_t i = 0; i < mix.size(); ++i)
    (*out)[i] = static_cast<int16_t>(std::lround(std::clamp(mix[i], -32768.0f, 32767.0f)));
}

}  // namespace platform
