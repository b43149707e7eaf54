// A movie's sound from the sample movie (the game's own movie file, and the
// same movie read through FFmpeg): the chosen tracks, each its own tone,
// mixed to stereo at their volumes and folded by speaker slot; a track the
// movie lacks is silent; after a seek the sound starts at the frame sought.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "content/sample_movies.h"
#include "platform/clock/clock.h"
#include "platform/movie/movie_decoder.h"

namespace {

constexpr double kRate = 22050.0;

// Sample i of the sample movie's track t.
double TrackSample(uint32_t track, size_t i) {
  return std::lround(8000.0 * std::sin(2.0 * std::numbers::pi * 220.0 * (track + 1) * static_cast<double>(i) / kRate));
}

// The sample movie in the game's own movie file (true) or as a Matroska file
// read through FFmpeg (false).
class MovieSoundTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { platform::SetClock(&clock_); }
  void TearDown() override { platform::SetClock(nullptr); }
  static std::vector<uint8_t> Make(bool movie_file) {
    std::string error;
    const SampleMovieLayout layout = {5, 30, 2, 128, 128};
    std::vector<uint8_t> encoded =
        movie_file ? WriteSampleMovieFile(layout, &error) : EncodeSampleMovie(layout, &error);
    EXPECT_FALSE(encoded.empty()) << error;
    return encoded;
  }
  std::unique_ptr<platform::IMovieDecoder> Open() {
    static const std::vector<uint8_t> movies[2] = {Make(true), Make(false)};
    const std::vector<uint8_t>& bytes = movies[GetParam() ? 0 : 1];
    std::string error;
    auto decoder = platform::OpenMovieDecoder(std::make_unique<platform::MemoryMovieSource>(bytes.data(), bytes.size()),
                                              &error);
    EXPECT_NE(decoder, nullptr) << error;
    return decoder;
  }
  // Decodes frames `first` to 5 and takes the sound.
  static std::vector<int16_t> Sound(platform::IMovieDecoder& decoder, uint32_t first) {
    for (uint32_t frame = first; frame <= 5; ++frame) {
      EXPECT_TRUE(decoder.DecodeFrame());
      decoder.NextFrame();
    }
    std::vector<int16_t> sound;
    decoder.TakeSound(&sound);
    return sound;
  }
  platform::ManualClock clock_{5000};
};

INSTANTIATE_TEST_SUITE_P(Formats, MovieSoundTest, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
  return info.param ? "MovieFile" : "Matroska";
});

TEST_P(MovieSoundTest, TheChosenTracksAreMixedByTheirSlotsAndVolumes) {
  const struct {
    const char* what;
    uint32_t tracks[4];
    int32_t volume0;
    double gain0, gain1;  // of track 0 and track 1 in each side
  } cases[] = {
      {"front pair and centre", {0, 1, 2, 3}, 32768, 1.0, 0.70710678},
      {"track 4 in the centre slot, which the movie lacks", {0, 4, 2, 3}, 32768, 1.0, 0.0},
      {"track 1 in the rear pair, track 0 at half", {0, 4, 2, 1}, 16384, 0.5, 1.0},
      {"track 0 at double volume", {0, 4, 2, 3}, 65536, 2.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto decoder = Open();
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->SoundRate(), 22050u);
    decoder->SelectTracks(c.tracks);
    decoder->SetTrackVolume(0, c.volume0);
    const std::vector<int16_t> sound = Sound(*decoder, 1);
    // Five frames at 30 a second: at least the first four frames' sound.
    ASSERT_GE(sound.size() / 2, 4u * 735u);
    ASSERT_EQ(sound.size() % 2, 0u);
    for (size_t i = 0; i < sound.size() / 2; i += 97) {
      const double expected = c.gain0 * TrackSample(0, i) + c.gain1 * TrackSample(1, i);
      ASSERT_NEAR(sound[2 * i], expected, 1.5) << i;
      ASSERT_EQ(sound[2 * i], sound[2 * i + 1]) << i;
    }
    // Taken once: nothing waits.
    std::vector<int16_t> again;
    decoder->TakeSound(&again);
    EXPECT_TRUE(again.empty());
  }
}

TEST_P(MovieSoundTest, AfterASeekTheSoundStartsAtTheFrameSought) {
  auto decoder = Open();
  ASSERT_NE(decoder, nullptr);
  const uint32_t front_only[4] = {0, 4, 4, 4};
  decoder->SelectTracks(front_only);
  ASSERT_TRUE(decoder->DecodeFrame());
  ASSERT_TRUE(decoder->GotoFrame(3));
  const std::vector<int16_t> sound = Sound(*decoder, 3);
  ASSERT_GE(sound.size() / 2, 2u * 735u);
  const size_t start = 2 * 735;  // frame 3 begins 2/30 s in
  for (size_t i = 0; i < 2 * 735; i += 61) ASSERT_NEAR(sound[2 * i], TrackSample(0, start + i), 1.0) << i;
}

}  // namespace
