// The game's own movie file: what the writer puts in reads back exactly
// (pictures, sound, and the order the sound comes in), the sample movie reads
// as the same movie in Matroska does through FFmpeg, and damaged files are
// refused with a reason or stop decoding cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "content/sample_movies.h"
#include "platform/clock/clock.h"
#include "platform/movie/movie_decoder.h"
#include "platform/movie/movie_file_format.h"

namespace {

class MovieFileTest : public testing::Test {
 protected:
  void SetUp() override { platform::SetClock(&clock_); }
  // The clock belongs to the fixture and is destroyed with it, so the platform must let go of it
  // first.
  void TearDown() override { platform::SetClock(nullptr); }
  static std::unique_ptr<platform::IMovieDecoder> Open(const std::vector<uint8_t>& bytes, std::string* error) {
    return platform::OpenMovieDecoder(std::make_unique<platform::MemoryMovieSource>(bytes.data(), bytes.size()),
                                      error);
  }
  platform::ManualClock clock_{5000};
};

// A small movie of odd size: 3 frames of random planes, a mono track and a
// stereo track; each frame's picture followed by each track's sound.
struct SmallMovie {
  // Odd sizes force the chroma planes to round up: (33 + 1) / 2 = 17 by (17 + 1) / 2 = 9, the
  // sizes used for the second and third plane below.
  static constexpr uint32_t kWidth = 33, kHeight = 17, kFrames = 3;
  platform::MovieFileLayout layout{kWidth, kHeight, kFrames, 25, 2, 8000, {1, 2}};
  // Plane p of frame f, counted from 0, is at 3 * f + p.
  std::vector<std::vector<uint8_t>> planes;  // frame-major: luma, u, v
  // Track t of frame f is at 2 * f + t.
  std::vector<std::vector<int16_t>> sound;   // frame-major: track 0, track 1
  std::vector<uint8_t> bytes;
  SmallMovie() {
    // The fixed seed gives the same movie on each run, so the tests that damage or cut it are
    // repeatable.
    std::mt19937 random(7);
    platform::MovieFileWriter writer(layout);
    for (uint32_t f = 0; f < kFrames; ++f) {
      for (size_t bytes_of : {size_t{kWidth} * kHeight, size_t{17} * 9, size_t{17} * 9}) {
        std::vector<uint8_t> plane(bytes_of);
        for (uint8_t& b : plane) b = static_cast<uint8_t>(random());
        planes.push_back(plane);
      }
      EXPECT_TRUE(writer.AddPicture(planes[3 * f].data(), planes[3 * f + 1].data(), planes[3 * f + 2].data()));
      for (uint32_t t = 0; t < 2; ++t) {
        // Track 1 is stereo, so its vector holds 320 values for 160 sample times. AddSound takes
        // the count per channel, which is why both tracks pass 160.
        std::vector<int16_t> samples(160 * (t + 1));
        for (int16_t& s : samples) s = static_cast<int16_t>(random());
        EXPECT_TRUE(writer.AddSound(t, samples.data(), 160));
        sound.push_back(samples);
      }
    }
    // Tracks are numbered 0 and 1; a refused call adds nothing that the tests expect to find in
    // the file.
    EXPECT_FALSE(writer.AddSound(2, sound[0].data(), 1));  // no such track
    bytes = writer.Bytes();
  }
};

TEST_F(MovieFileTest, AWrittenMovieReadsBackExactlyWithItsSoundBeforeEachLaterPicture) {
  const SmallMovie movie;
  std::string error;
  auto decoder = Open(movie.bytes, &error);
  ASSERT_NE(decoder, nullptr) << error;
  const platform::MovieInfo& info = decoder->Info();
  EXPECT_EQ(info.width, 33u);
  EXPECT_EQ(info.height, 17u);
  EXPECT_EQ(info.frame_count, 3u);
  EXPECT_EQ(info.frame_rate, 25u);
  EXPECT_EQ(info.frame_rate_divisor, 2u);
  EXPECT_EQ(info.tracks, 2u);
  EXPECT_EQ(decoder->SoundRate(), 8000u);
  // The value 4 names no track and leaves a slot silent. With the stereo track alone in the last
  // slot, nothing is mixed into it and the samples can be compared exactly.
  const uint32_t rear_only[4] = {4, 4, 4, 1};  // track 1 as it is
  decoder->SelectTracks(rear_only);
  for (uint32_t f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    ASSERT_TRUE(decoder->DecodeFrame());
    const platform::MoviePlanes& planes = decoder->Planes();
    for (int p = 0; p < 3; ++p) {
      const std::vector<uint8_t>& expected = movie.planes[3 * f + static_cast<uint32_t>(p)];
      // Pitch times height equals the plane's size only if the rows have no padding, and that is
      // what permits one memcmp over the whole plane.
      ASSERT_EQ(size_t{planes.pitch[p]} * planes.height[p], expected.size()) << p;
      EXPECT_EQ(std::memcmp(planes.plane[p], expected.data(), expected.size()), 0) << p;
    }
    // Decoding a frame hands over the sound written before its picture:
    // the previous frame's.
    std::vector<int16_t> sound;
    decoder->TakeSound(&sound);
    // At f = 1 this is sound[1] and at f = 2 it is sound[3], track 1 of the frame before. The
    // first picture has no sound ahead of it. TakeSound must also empty the queue, or earlier
    // samples would be repeated.
    EXPECT_EQ(sound, f == 0 ? std::vector<int16_t>() : movie.sound[2 * (f - 1) + 1]);
    decoder->NextFrame();
  }
  // Back to frame 2: its picture again, and the sound from its time on.
  ASSERT_TRUE(decoder->GotoFrame(2));
  ASSERT_TRUE(decoder->DecodeFrame());
  // Frame 2 has index 1 when counted from 0, so its luma plane is planes[3].
  EXPECT_EQ(std::memcmp(decoder->Planes().plane[0], movie.planes[3].data(), movie.planes[3].size()), 0);
}

TEST_F(MovieFileTest, TheSampleMovieReadsAsItsMatroskaFormDoes) {
  const SampleMovieLayout layout = {8, 30, 2, 90, 160};
  std::string error;
  const std::vector<uint8_t> ours = WriteSampleMovieFile(layout, &error);
  ASSERT_TRUE(platform::IsMovieFile(ours.data(), ours.size())) << error;
  const std::vector<uint8_t> matroska = EncodeSampleMovie(layout, &error);
  ASSERT_FALSE(matroska.empty()) << error;
  auto a = Open(ours, &error);
  ASSERT_NE(a, nullptr) << error;
  auto b = Open(matroska, &error);
  ASSERT_NE(b, nullptr) << error;
  EXPECT_EQ(a->Info().frame_count, b->Info().frame_count);
  EXPECT_EQ(a->Info().frame_rate, b->Info().frame_rate);
  EXPECT_EQ(a->Info().tracks, b->Info().tracks);
  EXPECT_EQ(a->SoundRate(), b->SoundRate());
  // The movie has two tracks, so the entries 2 and 3 name none; both decoders get the same
  // selection and have to treat it alike.
  const uint32_t tracks[4] = {0, 1, 2, 3};
  a->SelectTracks(tracks);
  b->SelectTracks(tracks);
  for (uint32_t frame = 1; frame <= 8; ++frame) {
    SCOPED_TRACE(frame);
    ASSERT_TRUE(a->DecodeFrame());
    ASSERT_TRUE(b->DecodeFrame());
    for (int p = 0; p < 3; ++p) {
      const platform::MoviePlanes& pa = a->Planes();
      const platform::MoviePlanes& pb = b->Planes();
      ASSERT_EQ(pa.width[p], pb.width[p]);
      ASSERT_EQ(pa.height[p], pb.height[p]);
      // Rows are compared one at a time and over the visible width only, because the two decoders
      // may pad their rows differently.
      for (uint32_t y = 0; y < pa.height[p]; ++y)
        ASSERT_EQ(std::memcmp(pa.plane[p] + size_t{y} * pa.pitch[p], pb.plane[p] + size_t{y} * pb.pitch[p],
                              pa.width[p]),
                  0)
            << p << " row " << y;
    }
    std::vector<int16_t> sound_a, sound_b;
    a->TakeSound(&sound_a);
    b->TakeSound(&sound_b);
    // Compared frame by frame, so the two forms must agree on when sound is handed over as well as
    // on the samples.
    EXPECT_EQ(sound_a, sound_b);
    a->NextFrame();
    b->NextFrame();
  }
}

// Stores the lowest byte first whatever the machine's own byte order. The vector is not grown, so
// all four bytes have to lie inside it.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}
uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t value = 0;
  // Starts from the highest byte and shifts it up, the reverse of PutU32.
  for (int i = 3; i >= 0; --i) value = value << 8 | bytes[at + static_cast<size_t>(i)];
  return value;
}

TEST_F(MovieFileTest, ADamagedHeaderIsRefusedWithAReason) {
  const SmallMovie movie;
  const struct {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"version", 4, 2},           {"no width", 8, 0},        {"too wide", 8, 4000},
      {"too high", 12, 2000},      {"no frames", 16, 0},      {"too many frames", 16, (1u << 20) + 1},
      {"no frame rate", 20, 0},    {"no divisor", 24, 0},     {"sound rate", 28, 100},
      {"too many tracks", 32, 6},  {"three channels", 36, 3}, {"no channels", 40, 0},
      {"tracks past the file", 32, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = movie.bytes;
    PutU32(bytes, c.at, c.value);
    // Five tracks need channel counts up to byte 36 + 5 x 4 = 56, and the file now ends at 48.
    if (std::string(c.what) == "tracks past the file") bytes.resize(48);
    std::string error;
    EXPECT_EQ(Open(bytes, &error), nullptr);
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(MovieFileTest, DamagedRecordsStopDecodingCleanly) {
  const SmallMovie movie;
  // The records start here. In a record the kind is byte 0, the track byte 1 and the data length
  // the word at 4, with the data from byte 8.
  const size_t first = platform::kMovieFileHeaderBytes + 8;  // two tracks' channels
  const uint32_t picture_bytes = GetU32(movie.bytes, first + 4);
  const size_t second = first + platform::kMovieFileRecordBytes + picture_bytes;  // track 0's sound
  const struct {
    const char* what;
    size_t at;
    uint32_t value;
    // True replaces a whole 32-bit word, false a single byte, so that changing a kind or a track
    // leaves its neighbours as they were.
    bool word;
    // Damaged sound after the first picture is met on the way to the second, so frame 1 still
    // decodes and frame 2 fails. A length of 319 is odd, while a 16-bit sample takes two bytes.
    uint32_t failing_frame;
  } cases[] = {
      {"unknown record kind", first, 7, false, 1},
      {"picture longer than the file", first + 4, 0x7FFFFFFF, true, 1},
      {"picture cut short", first + 4, picture_bytes - 3, true, 1},
      {"picture data scrambled", first + 8, 0xFFFFFFFF, true, 1},
      {"sound of a track the movie lacks", second + 1, 2, false, 2},
      {"sound of half a sample", second + 4, 319, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = movie.bytes;
    if (c.word) {
      PutU32(bytes, c.at, c.value);
    } else {
      bytes[c.at] = static_cast<uint8_t>(c.value);
    }
    std::string error;
    auto decoder = Open(bytes, &error);
    ASSERT_NE(decoder, nullptr) << error;
    uint32_t frame = 1;
    // The count moves on only after a success, so the loop ends at the number of the frame that
    // failed; 4 would mean that none did.
    while (frame <= 3 && decoder->DecodeFrame()) {
      decoder->NextFrame();
      ++frame;
    }
    EXPECT_EQ(frame, c.failing_frame);
  }
  // A file cut anywhere inside its records decodes the pictures it holds
  // whole and stops at the first it does not.
  std::vector<size_t> picture_ends;
  // Goes from record to record by the lengths stored in the undamaged movie and notes the offset
  // just past each picture.
  for (size_t at = first; at < movie.bytes.size();) {
    const size_t end = at + platform::kMovieFileRecordBytes + GetU32(movie.bytes, at + 4);
    if (movie.bytes[at] == platform::kMovieFilePicture) picture_ends.push_back(end);
    at = end;
  }
  ASSERT_EQ(picture_ends.size(), 3u);
  // The smallest cut holds the header and no record at all. Opening still has to succeed there,
  // with no frame decoded.
  for (size_t size = first; size < movie.bytes.size(); size += 37) {
    const std::vector<uint8_t> cut(movie.bytes.begin(), movie.bytes.begin() + static_cast<std::ptrdiff_t>(size));
    std::string error;
    auto decoder = Open(cut, &error);
    ASSERT_NE(decoder, nullptr) << error;
    uint32_t decoded = 0;
    // Stepping on belongs to the loop header, so it happens after a successful decode and not
    // after the failing one.
    for (uint32_t frame = 1; frame <= 3 && decoder->DecodeFrame(); ++frame, decoder->NextFrame()) ++decoded;
    // Counts the pictures that end at or before the cut. The ends are exclusive, so a cut exactly
    // at one still holds that picture whole.
    size_t whole = 0;
    while (whole < picture_ends.size() && picture_ends[whole] <= size) ++whole;
    EXPECT_EQ(decoded, whole) << size;
  }
}

}  // namespace
