#include "platform/movie/movie_decoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/level/sample_movies.h"
#include "platform/clock/clock.h"

namespace {

// The sample movie in the game's own movie file, or as a Matroska file that
// the decoder reads through FFmpeg: both behave alike.
enum class MovieFormat { kMovieFile, kMatroska };

class MovieDecoderTest : public testing::Test {
 protected:
  void SetUp() override { platform::SetClock(&clock_); }
  void TearDown() override {
    platform::SetMovieBackend(platform::MovieBackend::kFFmpeg);
    platform::SetClock(nullptr);
  }
  std::unique_ptr<platform::IMovieDecoder> Open(const std::vector<uint8_t>& bytes, std::string* error) {
    return platform::OpenMovieDecoder(std::make_unique<platform::MemoryMovieSource>(bytes.data(), bytes.size()),
                                      error);
  }
  platform::ManualClock clock_{5000};
};

class MovieFormatTest : public MovieDecoderTest, public testing::WithParamInterface<MovieFormat> {
 protected:
  static const std::vector<uint8_t>& Movie() {
    static const std::vector<uint8_t> bytes[2] = {Make(MovieFormat::kMovieFile), Make(MovieFormat::kMatroska)};
    return bytes[GetParam() == MovieFormat::kMovieFile ? 0 : 1];
  }

 private:
  static std::vector<uint8_t> Make(MovieFormat format) {
    std::string error;
    const SampleMovieLayout layout = {5, 30, 2, 90, 160};
    std::vector<uint8_t> encoded =
        format == MovieFormat::kMovieFile ? WriteSampleMovieFile(layout, &error) : EncodeSampleMovie(layout, &error);
    EXPECT_FALSE(encoded.empty()) << error;
    return encoded;
  }
};

INSTANTIATE_TEST_SUITE_P(Formats, MovieFormatTest, testing::Values(MovieFormat::kMovieFile, MovieFormat::kMatroska),
                         [](const testing::TestParamInfo<MovieFormat>& info) {
                           return info.param == MovieFormat::kMovieFile ? "MovieFile" : "Matroska";
                         });

TEST_P(MovieFormatTest, TheSampleMovieDecodesEveryFrameWithItsNumberInLuma) {
  std::string error;
  auto decoder = Open(Movie(), &error);
  ASSERT_NE(decoder, nullptr) << error;
  const platform::MovieInfo& info = decoder->Info();
  EXPECT_EQ(info.width, 640u);
  EXPECT_EQ(info.height, 480u);
  EXPECT_EQ(info.frame_count, 5u);
  EXPECT_EQ(info.frame_rate, 30u);
  EXPECT_EQ(info.frame_rate_divisor, 1u);
  EXPECT_EQ(info.tracks, 2u);
  for (uint32_t frame = 1; frame <= 5; ++frame) {
    SCOPED_TRACE(frame);
    ASSERT_EQ(decoder->FrameNumber(), frame);
    ASSERT_TRUE(decoder->DecodeFrame());
    const platform::MoviePlanes& planes = decoder->Planes();
    for (uint32_t x : {0u, 100u, 170u, 639u}) EXPECT_EQ(planes.plane[0][479 * planes.pitch[0] + x], SampleMovieLuma(frame, x));
    EXPECT_EQ(planes.plane[1][0], 90);
    EXPECT_EQ(planes.plane[2][239 * planes.pitch[2] + 319], 160);
    decoder->NextFrame();
  }
  EXPECT_EQ(decoder->FrameNumber(), 5u);  // the last frame stays current
}

TEST_P(MovieFormatTest, FramesComeDueOnThePlatformClockAndPausesDoNotCount) {
  std::string error;
  auto decoder = Open(Movie(), &error);
  ASSERT_NE(decoder, nullptr) << error;
  EXPECT_FALSE(decoder->Wait());  // the first frame is due at once
  decoder->NextFrame();
  EXPECT_TRUE(decoder->Wait());
  clock_.AdvanceMs(32);
  EXPECT_TRUE(decoder->Wait());  // frame 2 is due at 33 ms
  decoder->Pause(true);
  clock_.AdvanceMs(500);
  EXPECT_TRUE(decoder->Wait());
  decoder->Pause(false);
  clock_.AdvanceMs(1);
  EXPECT_FALSE(decoder->Wait());  // 33 ms of movie time
  EXPECT_FALSE(decoder->Behind());
  clock_.AdvanceMs(70);
  EXPECT_TRUE(decoder->Behind());
}

TEST_P(MovieFormatTest, GoingToAFrameDecodesThatFrame) {
  std::string error;
  auto decoder = Open(Movie(), &error);
  ASSERT_NE(decoder, nullptr) << error;
  ASSERT_TRUE(decoder->DecodeFrame());
  ASSERT_TRUE(decoder->GotoFrame(4));
  EXPECT_EQ(decoder->FrameNumber(), 4u);
  ASSERT_TRUE(decoder->DecodeFrame());
  EXPECT_EQ(decoder->Planes().plane[0][0], SampleMovieLuma(4, 0));
  EXPECT_EQ(decoder->Planes().plane[0][300], SampleMovieLuma(4, 300));
  EXPECT_FALSE(decoder->GotoFrame(0));
  EXPECT_FALSE(decoder->GotoFrame(6));
}

TEST_P(MovieFormatTest, TrackVolumesAreKeptInRange) {
  std::string error;
  auto decoder = Open(Movie(), &error);
  ASSERT_NE(decoder, nullptr) << error;
  decoder->SetTrackVolume(4, 16384);
  decoder->SetTrackVolume(0, 100000);
  decoder->SetTrackVolume(9, 5);
  EXPECT_EQ(decoder->TrackVolume(4), 16384);
  EXPECT_EQ(decoder->TrackVolume(0), 65536);
  EXPECT_EQ(decoder->TrackVolume(9), 0);
}

TEST_P(MovieFormatTest, DamagedStreamsAreRefusedWithAReason) {
  const std::vector<uint8_t>& good = Movie();
  std::vector<uint8_t> flipped = good;
  for (size_t i = 0; i < 64 && i < flipped.size(); ++i) flipped[i] ^= 0x5A;
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
      {"header scrambled", flipped},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto decoder = Open(c.bytes, &error);
    EXPECT_EQ(decoder, nullptr);
    EXPECT_FALSE(error.empty());
  }
  // Cut inside the frames: opening may work, but decoding stops cleanly.
  std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  std::string error;
  if (auto decoder = Open(cut, &error)) {
    bool failed = false;
    for (uint32_t frame = 1; frame <= decoder->Info().frame_count && !failed; ++frame) {
      failed = !decoder->DecodeFrame();
      decoder->NextFrame();
    }
    EXPECT_TRUE(failed);
  }
}

TEST_F(MovieDecoderTest, TheSyntheticDecoderReadsItsDescription) {
  platform::SetMovieBackend(platform::MovieBackend::kSynthetic);
  const std::string good = "synthetic 64 48 3 25 1 1";
  const std::vector<uint8_t> bytes(good.begin(), good.end());
  std::string error;
  auto decoder = Open(bytes, &error);
  ASSERT_NE(decoder, nullptr) << error;
  EXPECT_EQ(decoder->Info().frame_count, 3u);
  decoder->NextFrame();
  ASSERT_TRUE(decoder->DecodeFrame());
  EXPECT_EQ(decoder->Planes().plane[0][0], 2);
  for (const std::string bad : {"synthetic 0 48 3 25 1 1", "synthetic 64 48 3 0 1 1", "synthetic 9999 48 3 25 1 1",
                                "movie"}) {
    const std::vector<uint8_t> b(bad.begin(), bad.end());
    EXPECT_EQ(Open(b, &error), nullptr) << bad;
  }
}

}  // namespace
