/*
 * Runs one set of decoder checks on the same sample movie in two containers, then checks the
 * synthetic decoder and the conversion of planes to pixels. Movies are opened from memory, and the
 * tests step through them with DecodeFrame, Planes and NextFrame, counting frames from 1. Time
 * comes from a manual clock installed for the whole platform, so the moment a frame falls due is
 * exact and does not depend on the speed of the machine.
 */
#include "platform/movie/movie_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "content/sample_movies.h"
#include "platform/clock/clock.h"

namespace {

// The sample movie in the game's own movie file, or as a Matroska file that
// the decoder reads through FFmpeg: both behave alike.
enum class MovieFormat { kMovieFile, kMatroska };

class MovieDecoderTest : public testing::Test {
 protected:
  void SetUp() override { platform::SetClock(&clock_); }
  // The backend and the clock are platform-wide settings, so they are put back after each test.
  // Otherwise a later test could inherit the synthetic decoder or a pointer to a clock that died
  // with this fixture.
  void TearDown() override {
    platform::SetMovieBackend(platform::MovieBackend::kFFmpeg);
    platform::SetClock(nullptr);
  }
  // The source is given a pointer and a size; the callers here keep the vector alive for as long
  // as the decoder they get back.
  std::unique_ptr<platform::IMovieDecoder> Open(const std::vector<uint8_t>& bytes, std::string* error) {
    return platform::OpenMovieDecoder(std::make_unique<platform::MemoryMovieSource>(bytes.data(), bytes.size()),
                                      error);
  }
  // Starts at 5000 and not at zero, so a decoder that took the raw clock reading for movie time
  // would show up.
  platform::ManualClock clock_{5000};
};

class MovieFormatTest : public MovieDecoderTest, public testing::WithParamInterface<MovieFormat> {
 protected:
  static const std::vector<uint8_t>& Movie() {
    // Both movies are made on first use and kept, since encoding them for each test would be
    // repeated work. The order here has to match the index on the next line.
    static const std::vector<uint8_t> bytes[2] = {Make(MovieFormat::kMovieFile), Make(MovieFormat::kMatroska)};
    return bytes[GetParam() == MovieFormat::kMovieFile ? 0 : 1];
  }

 private:
  static std::vector<uint8_t> Make(MovieFormat format) {
    std::string error;
    // Five frames at 30 a second with two tracks, and constant chroma of 90 and 160 that the
    // decoding test looks for.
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
    // Samples from the last row, 479, up to its last pixel, 639. A wrong pitch or a picture from
    // another frame would change the expected luma.
    for (uint32_t x : {0u, 100u, 170u, 639u}) EXPECT_EQ(planes.plane[0][479 * planes.pitch[0] + x], SampleMovieLuma(frame, x));
    EXPECT_EQ(planes.plane[1][0], 90);
    // The chroma planes are half the size each way, 320 by 240, so this is the last sample of the
    // last plane.
    EXPECT_EQ(planes.plane[2][239 * planes.pitch[2] + 319], 160);
    decoder->NextFrame();
  }
  EXPECT_EQ(decoder->FrameNumber(), 5u);  // the last frame stays current
}

// Frame 2 falls due after 1000 / 30 ms, which is 33 in whole milliseconds. The clock shows 32 ms
// of movie time before the pause, the 500 ms inside it are left out, and 1 ms more reaches 33.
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
  // Movie time is now 33 + 70 = 103 ms. Frame 2 is still current, while frames 3 and 4 fell due at
  // about 66 and 100 ms.
  EXPECT_TRUE(decoder->Behind());
}

TEST_P(MovieFormatTest, GoingToAFrameDecodesThatFrame) {
  std::string error;
  auto decoder = Open(Movie(), &error);
  ASSERT_NE(decoder, nullptr) << error;
  ASSERT_TRUE(decoder->DecodeFrame());
  // Going to a frame makes it current, and a DecodeFrame call follows before its planes are read.
  // Valid numbers run from 1 to the frame count, so 0 and 6 are refused below.
  ASSERT_TRUE(decoder->GotoFrame(4));
  EXPECT_EQ(decoder->FrameNumber(), 4u);
  ASSERT_TRUE(decoder->DecodeFrame());
  EXPECT_EQ(decoder->Planes().plane[0][0], SampleMovieLuma(4, 0));
  EXPECT_EQ(decoder->Planes().plane[0][300], SampleMovieLuma(4, 300));
  EXPECT_FALSE(decoder->GotoFrame(0));
  EXPECT_FALSE(decoder->GotoFrame(6));
}

// Track 4 keeps its volume although the movie has only two tracks. Values above 65536 are held to
// that limit, and setting a track number out of range is ignored and reads back as 0.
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
  // XOR with a nonzero value changes each of these bytes, so no part of the leading signature
  // survives.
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
  // Refusing the cut file is as acceptable as opening it. Once it is open, though, some frame has
  // to fail, because half of the data is gone.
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
  // Stepping on before anything was decoded is allowed; the next decode then yields frame 2, whose
  // first luma value is its number.
  decoder->NextFrame();
  ASSERT_TRUE(decoder->DecodeFrame());
  EXPECT_EQ(decoder->Planes().plane[0][0], 2);
  // The refused values are a width of zero, a frame rate of zero, a width beyond the limit, and
  // text that is not a description at all.
  for (const std::string bad : {"synthetic 0 48 3 25 1 1", "synthetic 64 48 3 0 1 1", "synthetic 9999 48 3 25 1 1",
                                "movie"}) {
    const std::vector<uint8_t> b(bad.begin(), bad.end());
    EXPECT_EQ(Open(b, &error), nullptr) << bad;
  }
}

// Luma 16 to 235 is stretched to 0 to 255, so 126 becomes (126 - 16) x 255 / 219, about 128.
// Chroma of 128 means no colour.
TEST(MoviePicture, PlanesBecomeStudioRangeArgbWithEachChromaSampleCoveringTwoByTwoPixels) {
  // Colours of the studio range as B, G, R, A bytes: black, white, grey and
  // red, and luma below the range clamped to black.
  const struct {
    uint8_t y, u, v;
    uint8_t bgra[4];
  } colours[] = {
      {16, 128, 128, {0, 0, 0, 255}},       {235, 128, 128, {255, 255, 255, 255}},
      {126, 128, 128, {128, 128, 128, 255}}, {81, 90, 240, {0, 0, 255, 255}},
      {0, 128, 128, {0, 0, 0, 255}},
  };
  for (const auto& c : colours) {
    // The two pixels share one chroma sample, so both have to come out in the same colour.
    const uint8_t y[2] = {c.y, c.y}, u = c.u, v = c.v;
    platform::MoviePlanes planes;
    planes.plane[0] = y;
    planes.plane[1] = &u;
    planes.plane[2] = &v;
    planes.pitch[0] = 2;
    planes.pitch[1] = planes.pitch[2] = 1;
    uint8_t out[8] = {};
    platform::PlanesToArgb(planes, 2, 1, out, 8);
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(out[i], c.bgra[i % 4]) << int{c.y} << " " << int{c.u} << " " << int{c.v};
  }

  // A 4 x 4 picture whose planes and rows have padding: chroma sample (cx,
  // cy) colours pixels 2cx..2cx+1 of rows 2cy..2cy+1, and the padding of the
  // picture's rows is left as it was.
  constexpr uint32_t kLumaPitch = 6, kChromaPitch = 3, kPitch = 20;
  std::vector<uint8_t> luma(kLumaPitch * 4, 255);  // the padding: white if read
  for (uint32_t row = 0; row < 4; ++row) std::fill_n(luma.begin() + row * kLumaPitch, 4, uint8_t{81});
  // Each row of three holds two samples and one byte of padding. The pairs (90, 240) and (128,
  // 128) alternate like a chessboard, so a chroma sample applied to the wrong 2x2 square turns red
  // into grey or the reverse.
  const std::vector<uint8_t> u = {90, 128, 0, 128, 90, 0}, v = {240, 128, 0, 128, 240, 0};
  platform::MoviePlanes planes;
  planes.plane[0] = luma.data();
  planes.plane[1] = u.data();
  planes.plane[2] = v.data();
  planes.pitch[0] = kLumaPitch;
  planes.pitch[1] = planes.pitch[2] = kChromaPitch;
  std::vector<uint8_t> out(kPitch * 4, 0xAA);
  platform::PlanesToArgb(planes, 4, 4, out.data(), kPitch);
  for (uint32_t py = 0; py < 4; ++py) {
    for (uint32_t px = 0; px < 4; ++px) {
      // Halving first picks the 2x2 square: pixel (2, 1) lies in square (1, 0), whose sum is odd,
      // so it is grey. With luma 81 that grey is (81 - 16) x 255 / 219, about 76.
      const bool red = (px / 2 + py / 2) % 2 == 0;
      const uint8_t* at = out.data() + py * kPitch + px * 4;
      const std::vector<uint8_t> red_bgra = {0, 0, 255, 255}, grey_bgra = {76, 76, 76, 255};
      EXPECT_EQ(std::vector<uint8_t>(at, at + 4), red ? red_bgra : grey_bgra) << px << "," << py;
    }
    // Four pixels fill 16 of the 20 bytes in a row; the remaining 4 must still hold the fill
    // value.
    for (uint32_t b = 16; b < kPitch; ++b) EXPECT_EQ(out[py * kPitch + b], 0xAA) << py;
  }
}

}  // namespace
