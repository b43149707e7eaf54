/*
 * Plays generated clips through the shell's movie code: a fixture test writes a one-line text
 * description to a temporary D drive, opens it with the synthetic backend, and moves it by frame
 * number or by a clock advanced by hand. A movie starts either from the shell state, through
 * MovieUpdate or StartShellMovie, or from a test's own handle through OpenMovie. Both routes share
 * one player list, which StopMovie empties whichever handle it gets, so the tear-down stops movies
 * before it resets anything else. The placement, rectangle and arena tests need no clip and run
 * without the fixture.
 */
#include "shell/movie_player.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <cstring>

#include <string>
#include <vector>

#include "core/locale/language.h"
#include "core/math/math_types.h"
#include "core/text/crc_string.h"
#include "hud/text_panel.h"
#include "platform/clock/clock.h"
#include "platform/fs/temp_drive_fixture.h"
#include "platform/vm/virtual_memory.h"
#include "shell/movie_subtitles.h"
#include "shell/shell_services.h"

namespace {

void PutWord(std::vector<uint8_t>& out, uint32_t word) {
  // Low byte first whatever the host's byte order: 0x11223344 goes out as 44 33 22 11.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

class MoviePlayerTest : public TempDriveTest {
 protected:
  void SetUp() override {
    TempDriveTest::SetUp();
    platform::SetClock(&clock_);
    platform::SetMovieBackend(platform::MovieBackend::kSynthetic);
    ShellMovie() = ShellMovieState{};
    // The fade test's expected volumes rest on this level: 0.5 is what it finds before the fade
    // begins.
    CAudioSettings::Get().level = 0.5f;
  }
  void TearDown() override {
    // This also closes players opened through handle_, and it runs while the clock, the backend
    // and the temporary drive they were opened with are still in place.
    StopMovie(ShellMovie().handle);
    ShellMovie() = ShellMovieState{};
    ReleaseMovieSubtitles();
    SetLanguage(kLanguageEnglish);
    CurrentAudioOptions() = AudioOptions();
    platform::SetMovieBackend(platform::MovieBackend::kFFmpeg);
    // The clock is a member of the fixture and dies with it, so the platform must not keep the
    // pointer.
    platform::SetClock(nullptr);
    TempDriveTest::TearDown();
  }
  // A movie on the disc: "Video\<name>".
  std::string Movie(const std::string& name, uint32_t frames, uint32_t rate = 30, uint32_t divisor = 1) {
    // The frame rate is rate over divisor, so 30000 and 1001 give about 29.97 frames a second. The
    // host path takes a forward slash, the returned game path a backslash.
    WriteHost('D', "Video/" + name,
              "synthetic 640 480 " + std::to_string(frames) + " " + std::to_string(rate) + " " +
                  std::to_string(divisor) + " 2");
    return "Video\\" + name;
  }
  // Returns null when the movie does not open, so callers assert on it first. The one handle is
  // reused, so a test that opens several movies in turn stops each before the next.
  CMovieFilePlayer* Open(const std::string& name) {
    handle_.name = name;
    handle_.player = OpenMovie(handle_);
    return static_cast<CMovieFilePlayer*>(handle_.player);
  }
  platform::ManualClock clock_{5000};
  CMovieHandle handle_;
};

TEST(MoviePlacement, LetterboxesNarrowDisplaysTo16By9) {
  // Rectangles are left, top, right, bottom. On a 4:3 display 640 wide, a 16:9 picture is 360
  // high, which leaves (480 - 360) / 2 = 60 rows above and below: 60 to 420. The same 640x480
  // pixels on a 16:9 display are stretched by the display itself, so they are filled whole.
  const struct {
    uint32_t w, h;
    float aspect;
    int32_t rect[4];
  } cases[] = {
      {640, 480, 4.0f / 3.0f, {0, 60, 640, 420}},
      {640, 480, 16.0f / 9.0f, {0, 0, 640, 480}},
      {1280, 720, 16.0f / 9.0f, {0, 0, 1280, 720}},
  };
  for (const auto& c : cases) {
    int32_t rect[4];
    MoviePlacement(c.w, c.h, c.aspect, rect);
    EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), std::vector<int32_t>(c.rect, c.rect + 4)) << c.w << "x" << c.h;
  }
}

TEST(MoviePlayerRect, LeftAndTopNeverPassRightAndBottom) {
  // Supplies nothing but an empty ApplyVolume, so the checks below see the base class's own
  // behaviour.
  struct Bare final : CMoviePlayer {
    Bare() : CMoviePlayer("none") {}
    void ApplyVolume() override {}
  } player;
  EXPECT_EQ(player.right, 640);
  EXPECT_EQ(player.bottom, 480);
  // Left 700 lies past right 640 and is pulled back to 640; top 500 likewise comes down to 480.
  player.SetRect(700, 500, 640, 480);
  EXPECT_EQ(player.left, 640);
  EXPECT_EQ(player.top, 480);
  EXPECT_EQ(player.GetTimeMs(), 0u);
  EXPECT_FALSE(player.SetVolume(1.0f));
}

TEST_F(MoviePlayerTest, TheFirstUpdateOpensTheMoviePausedAndTheSecondRunsIt) {
  ShellMovie().request = Movie("Attract1.vid", 3);
  MovieUpdate(0, nullptr, true, 0);
  CMoviePlayer* player = ShellMovie().handle.player;
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->IsPaused());
  EXPECT_FALSE(ShellMovie().done);
  MovieUpdate(33, nullptr, true, 1);
  EXPECT_FALSE(player->IsPaused());
  // The movie plays to its last frame on its clock.
  for (int frame = 0; frame < 20 && !player->finished; ++frame) {
    // Three frames at 30 a second last 100 ms, about four steps of 33 ms. The limit of 20 passes
    // only keeps a movie that never finishes from hanging the test.
    clock_.AdvanceMs(33);
    MovieRender(nullptr, Matrix44{}, nullptr, 0);
    MovieUpdate(33, nullptr, true, 2 + frame);
  }
  EXPECT_TRUE(player->finished);
  // The final frame number equals the frame count, 3, not the last zero-based index, 2.
  EXPECT_EQ(player->GetFrame(), 3u);
  EXPECT_TRUE(ShellMovie().done);
}

TEST_F(MoviePlayerTest, AMissingOrDamagedMovieIsSkipped) {
  WriteHost('D', "Video/bad.vid", "synthetic 0 0 0 0 0 0");
  for (const char* name : {"Video\\none.vid", "Video\\bad.vid", "..\\..\\etc\\passwd"}) {
    // Without a fresh state, the done flag left by the previous name would satisfy the check for
    // this one.
    ShellMovie() = ShellMovieState{};
    ShellMovie().request = name;
    MovieUpdate(0, nullptr, true, 0);
    EXPECT_EQ(ShellMovie().handle.player, nullptr) << name;
    // A movie that cannot open counts as done at once, so whoever waits for the flag is not held
    // up.
    EXPECT_TRUE(ShellMovie().done) << name;
    EXPECT_TRUE(MoviePlayers().empty());
  }
}

TEST_F(MoviePlayerTest, TheSoundFadesOverTheLast15Frames) {
  CMovieFilePlayer* player = Open(Movie("fade.vid", 60));
  ASSERT_NE(player, nullptr);
  // The volume is scaled by the frames left over 15, at most 1. Of 60 frames, frame 45 leaves 15
  // and is still full, frame 46 leaves 14 and gives 0.5 * 14 / 15, and frame 60 leaves none and is
  // silent.
  const struct {
    uint32_t frame;
    float volume;
  } cases[] = {{40, 0.5f}, {45, 0.5f}, {46, 0.5f * 14.0f / 15.0f}, {60, 0.0f}};
  for (const auto& c : cases) {
    ASSERT_TRUE(player->GotoFrame(c.frame));
    player->ApplyVolume();
    EXPECT_FLOAT_EQ(player->Volume(), c.volume) << "frame " << c.frame;
  }
}

TEST_F(MoviePlayerTest, TimeFollowsTheFrameAndTheRate) {
  // The time is frame * 1000 * divisor / rate, cut to whole milliseconds: 30 * 1000 * 1001 / 30000
  // = 1001, and 1 * 1000 / 30 = 33.3 gives 33.
  const struct {
    uint32_t frame, rate, divisor, ms;
  } cases[] = {{60, 30, 1, 2000}, {30, 30000, 1001, 1001}, {1, 30, 1, 33}};
  for (const auto& c : cases) {
    CMovieFilePlayer* player = Open(Movie("time" + std::to_string(c.rate) + ".vid", 100, c.rate, c.divisor));
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->GotoFrame(c.frame));
    EXPECT_EQ(player->GetTimeMs(), c.ms) << c.frame << " at " << c.rate << "/" << c.divisor;
    StopMovie(handle_);
  }
  // Without a movie the time is 1 ms, so subtitle times never go back.
  CMovieFilePlayer closed("Video\\none.vid");
  EXPECT_EQ(closed.GetTimeMs(), 1u);
  EXPECT_EQ(closed.GetFrame(), 0u);
}

TEST_F(MoviePlayerTest, VolumeIsClampedToTwoAndGoesToEveryTrack) {
  CMovieFilePlayer* player = Open(Movie("volume.vid", 10));
  ASSERT_NE(player, nullptr);
  // The kept volume lies between 0 and 2, and a track gets it times 32768: 0.5 becomes 16384, and
  // 3.0 is cut to 2.0 and becomes 65536. A value out of range is still accepted, so SetVolume
  // returns true.
  const struct {
    float asked, kept;
    int32_t track;
  } cases[] = {{0.5f, 0.5f, 16384}, {3.0f, 2.0f, 65536}, {-1.0f, 0.0f, 0}};
  for (const auto& c : cases) {
    EXPECT_TRUE(player->SetVolume(c.asked));
    EXPECT_FLOAT_EQ(player->Volume(), c.kept);
    for (uint32_t track = 0; track < platform::kMovieTracks; ++track)
      EXPECT_EQ(player->Decoder()->TrackVolume(track), c.track) << c.asked;
  }
}

TEST_F(MoviePlayerTest, EnglishWithoutProfanityHearsTrack4) {
  // Only English with a filter value of 0 puts 4 in the second slot; a filter of 1, or German,
  // leaves 1 there.
  const struct {
    int32_t language;
    uint8_t filter;
    uint32_t second;
  } cases[] = {{kLanguageEnglish, 0, 4}, {kLanguageEnglish, 1, 1}, {kLanguageGerman, 0, 1}};
  const std::string name = Movie("tracks.vid", 10);
  for (const auto& c : cases) {
    SetLanguage(c.language);
    CurrentAudioOptions().profanityFilter = c.filter;
    // Language and filter are set before the open, and each case opens a new player, so none sees
    // tracks chosen under another's settings.
    CMovieFilePlayer* player = Open(name);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->Tracks()[1], c.second) << c.language << " " << int{c.filter};
    EXPECT_EQ(player->Tracks()[3], 3u);
    StopMovie(handle_);
  }
}

TEST_F(MoviePlayerTest, AMenuPausedMovieResumesAndAnotherIsOpenedAfresh) {
  const std::string first = Movie("one.vid", 30), second = Movie("two.vid", 30);
  StartShellMovie(first);
  CMoviePlayer* player = ShellMovie().handle.player;
  ASSERT_NE(player, nullptr);
  player->SetPaused(true);
  ShellMovie().paused_by_menu = true;
  // Differs from the requested name only in case and must still match it, so the start below
  // resumes the same player instead of opening a new one.
  ShellMovie().paused_name = "VIDEO\\ONE.VID";
  StartShellMovie(first);
  EXPECT_EQ(ShellMovie().handle.player, player);
  EXPECT_FALSE(player->IsPaused());
  EXPECT_FALSE(ShellMovie().paused_by_menu);
  // The resume frame is where the next start goes, then it is cleared.
  ShellMovie().resume_frame = 12;
  StartShellMovie(second);
  ASSERT_NE(ShellMovie().handle.player, nullptr);
  EXPECT_EQ(ShellMovie().handle.player->name, second);
  EXPECT_EQ(ShellMovie().handle.player->GetFrame(), 12u);
  EXPECT_EQ(ShellMovie().resume_frame, 0u);
  // Starting the second movie closed the first, so one player is left.
  EXPECT_EQ(MoviePlayers().size(), 1u);
}

TEST_F(MoviePlayerTest, StoppingAnyHandleClosesEveryPlayerAndEmptiesTheArena) {
  ASSERT_NE(Open(Movie("a.vid", 5)), nullptr);
  CMovieHandle other;
  other.name = Movie("b.vid", 5);
  ASSERT_NE(OpenMovie(other), nullptr);
  EXPECT_EQ(OpenMovie(other), MoviePlayers().back());  // found again by name
  EXPECT_EQ(CAudioSettings::Get().MovieCount(), 2u);
  EXPECT_GT(CMovieManager::Get().used, 0u);
  // This handle has no player and names a movie that was never opened, yet stopping it closes both
  // of the others.
  CMovieHandle stranger;
  stranger.name = "elsewhere.vid";
  StopMovie(stranger);
  EXPECT_TRUE(MoviePlayers().empty());
  EXPECT_EQ(CAudioSettings::Get().MovieCount(), 0u);
  EXPECT_EQ(CMovieManager::Get().used, 0u);
}

TEST(MovieArena, PiecesAreRoundedTo128AndTheDecoderLimitIsSigned) {
  alignas(128) static uint8_t block[1024];
  MoviePool pool{0, block, 1024};
  // Sizes round up to multiples of 128: 129 takes 256 and moves the total from 256 to 512. The 512
  // after it fills the block exactly, and the refused last byte leaves the total as it was.
  const struct {
    uint32_t bytes;
    uint32_t used_after;
    bool given;
  } steps[] = {{1, 128, true}, {128, 256, true}, {129, 512, true}, {512, 1024, true}, {1, 1024, false}};
  for (const auto& s : steps) {
    uint8_t* piece = pool.Allocate(s.bytes);
    EXPECT_EQ(piece != nullptr, s.given) << s.bytes;
    EXPECT_EQ(pool.used, s.used_after) << s.bytes;
  }
  pool.Reset();
  EXPECT_EQ(pool.used, 0u);
  // Rounding this size up to 128 in 32 bits would wrap to 0 and look like a fit, so it has to be
  // refused.
  EXPECT_EQ(pool.Allocate(0xFFFFFFF0u), nullptr);
  const struct {
    uint32_t size, limit;
  } limits[] = {{900000, 0}, {921600, 0}, {2000000, 1078400}};
  // The limit is the size less 921600: 2000000 leaves 1078400. For 900000 the difference is
  // negative and must give 0, not wrap to a huge unsigned value. Nothing is allocated here, so the
  // sizes may exceed the real block.
  for (const auto& l : limits) EXPECT_EQ((MoviePool{0, block, l.size}.DecoderLimit()), l.limit) << l.size;
}

TEST(MovieArena, EmptyingTheArenaGivesItsPagesBackAndTheyReadAsZero) {
  // mincore works on whole pages from a page-aligned address, so this test reserves its own pages.
  const size_t page = platform::vm::PageSize();
  constexpr size_t kPages = 8;
  auto* block = static_cast<uint8_t*>(platform::vm::Reserve(kPages * page));
  ASSERT_NE(block, nullptr);
  ASSERT_TRUE(platform::vm::Commit(block, kPages * page));
  MoviePool pool{0, block, static_cast<uint32_t>(kPages * page)};
  uint8_t* piece = pool.Allocate(static_cast<uint32_t>(5 * page));
  ASSERT_EQ(piece, block);
  // Writing brings the pages into memory; with five written, index 4 is the last touched. Only the
  // low bit of each mincore byte tells whether a page is resident.
  std::memset(piece, 0x3C, 5 * page);
  std::vector<unsigned char> resident(kPages);
  ASSERT_EQ(mincore(block, kPages * page, resident.data()), 0);
  EXPECT_EQ(resident[4] & 1, 1);
  pool.Reset();
  ASSERT_EQ(mincore(block, kPages * page, resident.data()), 0);
  for (size_t i = 0; i < kPages; ++i) EXPECT_EQ(resident[i] & 1, 0) << i;
  // The next movie's pieces start out as at the program's start.
  piece = pool.Allocate(64);
  EXPECT_EQ(piece[0], 0);
  EXPECT_EQ(piece[63], 0);
  platform::vm::Release(block, kPages * page);
}

TEST_F(MoviePlayerTest, SubtitleLinesAreIssuedAsTheirTimesPass) {
  // One movie "intro" with three lines: 0 ms on the first panel, 1000 ms on
  // the second, 1500 ms clearing both first.
  std::vector<uint8_t> table;
  PutWord(table, 1);
  PutWord(table, 0);
  // The key is the hash of the bare name: the movie opened below as "Video\intro.vid" finds it
  // without folder or extension. The two words after it are the first line, 0, and the line count,
  // 3.
  PutWord(table, CrcString(0, "intro"));
  PutWord(table, 0);
  PutWord(table, 3);
  const struct {
    int32_t ms;
    uint8_t panel, clear;
  } lines[] = {{0, 1, 0}, {1000, 0, 0}, {1500, 1, 1}};
  for (const auto& l : lines) {
    PutWord(table, static_cast<uint32_t>(l.ms));
    PutWord(table, 0);
    // Panel byte 1 leads to the first panel and 0 to the second; the last two bytes fill the line
    // up to 12.
    table.insert(table.end(), {l.panel, l.clear, 0, 0});
  }
  std::vector<uint8_t> side;
  for (const char16_t* text : {u"one", u"two", u"three"})
    for (const char16_t* c = text;; ++c) {
      // Texts are 16-bit units, low byte first, each with its closing 0. Only the low byte is
      // kept, which is enough for these ASCII words.
      side.push_back(static_cast<uint8_t>(*c));
      side.push_back(0);
      if (*c == 0) break;
    }
  // The table must be loaded before the movie opens, as the player is expected to hold its
  // subtitles straight after.
  LoadMovieSubtitlesWith(table.data(), table.size(), side.data(), side.size());

  CMovieFilePlayer* player = Open(Movie("intro.vid", 100));
  ASSERT_NE(player, nullptr);
  ASSERT_NE(player->subtitles, nullptr);
  // A line is issued only once the time is past its start: frame 30 is exactly 1000 ms and still
  // lacks "two", which frame 31 at 1033 ms brings. Frame 46, at 1533 ms, is past 1500.
  const struct {
    uint32_t frame;  // 30 frames a second: frame 30 is 1000 ms
    std::vector<std::u16string> first, second;
    uint32_t clears;
  } steps[] = {
      {1, {u"one"}, {}, 0},
      {30, {u"one"}, {}, 0},
      {31, {u"one"}, {u"two"}, 0},
      {46, {u"three"}, {}, 1},
  };
  for (const auto& s : steps) {
    ASSERT_TRUE(player->GotoFrame(s.frame));
    // The qualified name calls the base class's update directly, without virtual dispatch.
    player->CMoviePlayer::Update();
    EXPECT_EQ(player->panels.lines[0], s.first) << "frame " << s.frame;
    EXPECT_EQ(player->panels.lines[1], s.second) << "frame " << s.frame;
    EXPECT_EQ(player->panels.clears, s.clears) << "frame " << s.frame;
  }
  // The lines went to the top and lower text panels; the clear emptied both
  // before "three" went to the top one.
  const CTextPanel& top = CTextPanel::Panel(CTextPanel::kTopPanel);
  const CTextPanel& lower = CTextPanel::Panel(CTextPanel::kLowerPanel);
  ASSERT_EQ(top.queue.size(), 1u);
  EXPECT_EQ(std::u16string(top.queue.back().text.c_str()), u"three");
  EXPECT_TRUE(lower.queue.empty());
  // Another movie has no entry and shows none.
  CMovieFilePlayer other(Movie("outro.vid", 10).c_str());
  EXPECT_EQ(other.subtitles, nullptr);
}

}  // namespace
