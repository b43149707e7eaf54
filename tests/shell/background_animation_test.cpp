// The background's animation block: its reader's checks, the tracks'
// values between keys, the events crossed and the loop.
#include "shell/background_animation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/sound_test_fixture.h"
#include "content/shell_background_source.h"
#include "core/text/crc_string.h"
#include "game_test_paths.h"
#include "shell/shell_overlay.h"
#include "shell/shell_services.h"

namespace {

// Appends little-endian values to a growing buffer, so the order of the calls is the layout of the
// data. Floats go in as their raw bit pattern.
struct BlockBuilder {
  std::vector<uint8_t> bytes;
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
};

// One track with keys at `frames` (opacity rising 0, 1, ...), one 20-byte
// record and events at `events`.
std::vector<uint8_t> MakeBlock(uint32_t length, const std::vector<int32_t>& frames,
                               const std::vector<int32_t>& events) {
  BlockBuilder b;
  // The 16-byte block header: length in frames, then the counts of tracks, 20-byte records and
  // events. Tests patch the track count at offset 4.
  b.U32(length);
  b.U32(1);
  b.U32(1);
  b.U32(static_cast<uint32_t>(events.size()));
  b.U32(CrcStringConst("image3"));
  // The blend mode is this one byte. The 0xEE bytes after it would show in `BlendMode()` if the
  // reader took in more than it should.
  b.bytes.push_back(1);
  b.bytes.push_back(0);
  b.bytes.push_back(0xEE);
  b.bytes.push_back(0xEE);
  // Offset 24 of the block, 16 for the header and 8 into the track's own header; the oversized key
  // count is patched in here.
  b.U32(static_cast<uint32_t>(frames.size()));
  b.U32(0xDEADBEEF);  // the key slot: never read
  float opacity = 0.0f;
  for (int32_t frame : frames) {
    // A key takes 24 bytes: the frame, four floats for the rectangle and the opacity.
    b.U32(static_cast<uint32_t>(frame));
    b.F32(0.0f);
    b.F32(0.0f);
    b.F32(1.0f);
    b.F32(1.0f);
    b.F32(opacity);
    opacity += 1.0f;
  }
  for (int i = 0; i < 5; ++i) b.U32(0);
  for (int32_t frame : events) {
    b.U32(static_cast<uint32_t>(frame));
    b.U32(0x1234);
    b.U32(CrcStringConst("bkgd.line"));
  }
  return b.bytes;
}

TEST(BackgroundAnimationTest, TheReaderTakesAFittingBlockAndRefusesTheOthers) {
  AnimationBlock block;
  const char* error = nullptr;
  std::vector<uint8_t> good = MakeBlock(90, {0, 30}, {45, 60});
  ASSERT_TRUE(ReadAnimationBlock(good.data(), static_cast<uint32_t>(good.size()), &block, &error)) << error;
  // Block header, track header, two keys, one record and two events: 16 + 16 + 48 + 20 + 24 = 124
  // bytes.
  EXPECT_EQ(good.size(), 16u + 16u + 24u * 2u + 20u + 12u * 2u);
  ASSERT_EQ(block.tracks.size(), 1u);
  EXPECT_EQ(block.tracks[0].image_hash, CrcStringConst("image3"));
  EXPECT_EQ(block.tracks[0].BlendMode(), 1u);
  EXPECT_EQ(block.keys.size(), 2u);
  ASSERT_EQ(block.events.size(), 2u);
  EXPECT_EQ(block.events[1].frame, 60);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> one_short = good;
  one_short.pop_back();
  // The size has to match exactly, so a spare byte at the end is refused just like a lost one.
  std::vector<uint8_t> one_long = good;
  one_long.push_back(0);
  std::vector<uint8_t> huge_tracks = good;
  // A count of 0xFFFFFFFF times the 16 bytes of a track header wraps in 32 bits, so a size check
  // done in that width could be fooled.
  huge_tracks[4] = huge_tracks[5] = huge_tracks[6] = huge_tracks[7] = 0xFF;
  std::vector<uint8_t> huge_keys = good;
  huge_keys[24] = huge_keys[25] = huge_keys[26] = huge_keys[27] = 0xFF;
  const Case cases[] = {
      {"empty", {}},
      {"a byte short", one_short},
      {"a byte long", one_long},
      {"four billion tracks", huge_tracks},
      {"four billion keys", huge_keys},
      {"keys that do not ascend", MakeBlock(90, {30, 30}, {})},
      {"keys that go back", MakeBlock(90, {30, 10}, {})},
      {"events out of order", MakeBlock(90, {0}, {60, 45})},
  };
  for (const Case& c : cases) {
    // Cleared for each case, or a message left by the case before would satisfy the check below.
    // `block` is reused on purpose: it first holds the good block, and a refusal has to replace
    // that with the empty one.
    error = nullptr;
    EXPECT_FALSE(ReadAnimationBlock(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), &block, &error)) << c.what;
    EXPECT_NE(error, nullptr) << c.what;
    // The empty block: one track of "image0", no keys, nothing drawn.
    ASSERT_EQ(block.tracks.size(), 1u) << c.what;
    EXPECT_EQ(block.tracks[0].image_hash, CrcStringConst("image0"));
    EXPECT_TRUE(block.keys.empty());
    EXPECT_EQ(EvaluateTrack(block, block.tracks[0], 1.0f).opacity, 0.0f);
  }
}

TEST(BackgroundAnimationTest, ATrackMixesItsKeysAndHoldsItsFirstKeyBeforeIt) {
  AnimationBlock block;
  // Time runs at 30 frames a second, so the keys at frames 6 and 36 lie at 0.2 s and 1.2 s.
  std::vector<uint8_t> bytes = MakeBlock(90, {6, 36}, {});
  ASSERT_TRUE(ReadAnimationBlock(bytes.data(), static_cast<uint32_t>(bytes.size()), &block, nullptr));
  struct Case {
    float seconds;
    float opacity;
  };
  // Frames 6 and 30 apart: half way at frame 21 (0.7 s); past the last key
  // nothing shows.
  const Case cases[] = {{0.0f, 0.0f}, {0.2f, 0.0f}, {0.7f, 0.5f}, {1.2f, 1.0f}, {1.3f, 0.0f}};
  // 1.2 s falls on the last key and still shows its opacity of 1, while 1.3 s is frame 39 and
  // shows nothing. The tolerance covers times such as 0.7 that a float cannot hold exactly.
  for (const Case& c : cases)
    EXPECT_NEAR(EvaluateTrack(block, block.tracks[0], c.seconds).opacity, c.opacity, 1e-5f) << c.seconds;
  std::vector<uint8_t> from_zero = MakeBlock(90, {0, 30}, {});
  ASSERT_TRUE(ReadAnimationBlock(from_zero.data(), static_cast<uint32_t>(from_zero.size()), &block, nullptr));
  EXPECT_NEAR(EvaluateTrack(block, block.tracks[0], 0.5f).opacity, 0.5f, 1e-5f);
  // 2.0 s is frame 60, well past the last key at 30. The rectangle returned there still spans 0 to
  // 1 rather than collapsing.
  const AnimationKey past = EvaluateTrack(block, block.tracks[0], 2.0f);
  EXPECT_EQ(past.left, 0.0f);
  EXPECT_EQ(past.right, 1.0f);
  EXPECT_EQ(past.bottom, 1.0f);
}

TEST(BackgroundAnimationTest, AnEventAtFrameFortyFiveFiresOnceAndNinetyFramesLoopAfter2999Ms) {
  std::vector<uint8_t> bytes = MakeBlock(90, {0, 30}, {45});
  CBackgroundPlayer& player = CBackgroundPlayer::Get();
  player.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(player.Block().LengthMs(), 2999u);
  std::vector<uint32_t> fired;
  uint32_t fired_total = 0;
  uint32_t fired_at_ms = 0;
  uint32_t ms = 0;
  // Eighty steps of 33 ms come to 2640 ms, short of the 2999 ms loop, so the event at frame 45 can
  // be crossed only once. Step 45 ends at 1485 ms and step 46 at 1518 ms, which is the first past
  // 1500.
  for (int frame = 0; frame < 80; ++frame) {
    player.Advance(33, &fired);
    ms += 33;
    if (!fired.empty()) fired_at_ms = ms;
    // Adding up the sizes works only because `Advance` leaves no earlier event in the list; one
    // that stayed would be counted again on each later step.
    fired_total += static_cast<uint32_t>(fired.size());
    player.Loop();
  }
  EXPECT_EQ(fired_total, 1u);
  // The update that crosses 1.5 seconds.
  EXPECT_EQ(fired_at_ms, 1518u);
  // 2.999 s is inside the loop; 3.0 s starts again.
  player.SetPlaybackTime(2.999f);
  player.Loop();
  EXPECT_FLOAT_EQ(player.PlaybackTime(), 2.999f);
  player.SetPlaybackTime(3.0f);
  player.Loop();
  EXPECT_EQ(player.PlaybackTime(), 0.0f);
  // A refused block binds the empty one and starts at 0.
  bytes.pop_back();
  // Moved off zero first, so that the zero below proves the refused block reset the time.
  player.SetPlaybackTime(1.0f);
  player.SetData(bytes.data(), static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(player.PlaybackTime(), 0.0f);
  EXPECT_TRUE(player.Block().keys.empty());
  // The player outlives this test and `bytes` does not, so it is given no data before the buffer
  // goes.
  player.SetData(nullptr, 0);
}

// A bank of `block` and a subtitle table of `keys` (each text "line N").
std::vector<uint8_t> MakeBank(const std::vector<uint8_t>& block, const std::vector<uint32_t>& keys) {
  BlockBuilder b;
  b.U32(static_cast<uint32_t>(block.size()));
  b.bytes.insert(b.bytes.end(), block.begin(), block.end());
  const size_t table = b.bytes.size();
  b.U32(static_cast<uint32_t>(keys.size()));
  // Offsets count from the start of the table, past the count and the entries. Three keys put the
  // texts at 40, 52 and 64.
  uint32_t offset = 4 + 12 * static_cast<uint32_t>(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    b.U32(keys[i]);
    b.U32(6);
    b.U32(offset);
    // Six characters of two bytes each; the length above counts characters, the offset bytes.
    offset += 12;
  }
  for (size_t i = 0; i < keys.size(); ++i)
    for (char c : std::string("line ") + static_cast<char>('0' + i)) {
      b.bytes.push_back(static_cast<uint8_t>(c));
      // The zero high byte makes each character a little-endian UTF-16 unit. No terminator
      // follows.
      b.bytes.push_back(0);
    }
  // After the loop the offset stands at the end of the last text, so it must equal the table's
  // size: 76 bytes for three keys.
  EXPECT_EQ(b.bytes.size() - table, offset);
  return b.bytes;
}

TEST(BackgroundAnimationTest, TheBanksSubtitleTableIsFoundByKeyAndABadTableGivesNoSubtitles) {
  const std::vector<uint8_t> block = MakeBlock(90, {0, 30}, {45});
  AnimationBlock read;
  std::vector<BackgroundSubtitle> subtitles;
  const char* error = nullptr;
  std::vector<uint8_t> good = MakeBank(block, {0x10, 0x1234, 0x9000});
  ASSERT_TRUE(ReadBackgroundBank(good.data(), static_cast<uint32_t>(good.size()), &read, &subtitles, &error)) << error;
  ASSERT_EQ(subtitles.size(), 3u);
  EXPECT_EQ(read.events.size(), 1u);
  ASSERT_NE(FindBackgroundSubtitle(subtitles, 0x1234), nullptr);
  EXPECT_EQ(FindBackgroundSubtitle(subtitles, 0x1234)->text, u"line 1");
  EXPECT_EQ(FindBackgroundSubtitle(subtitles, 0x9000)->text, u"line 2");
  // 0x1235 lies between two keys of the table, so a search that settled for the nearest entry
  // would fail here.
  EXPECT_EQ(FindBackgroundSubtitle(subtitles, 0x1235), nullptr);
  EXPECT_EQ(FindBackgroundSubtitle({}, 0x10), nullptr);

  std::vector<uint8_t> huge_count = good;
  // Low byte 0xFF and high byte 0x7F turn the count into 0x7F0000FF, still positive when read as
  // signed, so a test for negative counts alone would let it through.
  huge_count[4 + block.size()] = 0xFF;
  huge_count[4 + block.size() + 3] = 0x7F;
  std::vector<uint8_t> text_outside = good;
  // The offset goes from 40 to 240, beyond the 76 bytes of the table.
  text_outside[4 + block.size() + 4 + 8] = 0xF0;  // the first entry's offset
  std::vector<uint8_t> long_text = good;
  // Setting the third byte turns the length 6 into 0x10006, or 65542 characters.
  long_text[4 + block.size() + 4 + 4 + 2] = 0x01;  // the first entry's length
  std::vector<uint8_t> cut = good;
  // Leaves two bytes after the block, too few for the four-byte count.
  cut.resize(4 + block.size() + 2);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // Whether the animation survives the refusal. A bad table costs only the subtitles, and the
    // block's one event is still there; a bad block leaves nothing.
    bool block_kept;
  } cases[] = {
      {"unsorted keys", MakeBank(block, {0x1234, 0x10}), true},
      {"a key twice", MakeBank(block, {0x10, 0x10}), true},
      {"a count past the table", huge_count, true},
      {"a text outside the table", text_outside, true},
      {"a text longer than the table", long_text, true},
      {"a table shorter than its count", cut, true},
      {"a block size past the bank", std::vector<uint8_t>{0xFF, 0xFF, 0, 0, 1, 2}, false},
      {"nothing", {}, false},
  };
  for (const Case& c : cases) {
    // Starts with one entry so that an empty list afterwards shows the reader cleared it.
    subtitles.assign(1, BackgroundSubtitle{});
    error = nullptr;
    EXPECT_FALSE(ReadBackgroundBank(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), &read, &subtitles, &error))
        << c.what;
    EXPECT_NE(error, nullptr) << c.what;
    EXPECT_TRUE(subtitles.empty()) << c.what;
    EXPECT_EQ(read.events.size(), c.block_kept ? 1u : 0u) << c.what;
  }
  // A bank without a table plays without subtitles.
  std::vector<uint8_t> bare = MakeBank(block, {});
  // Drops the zero count as well, so the bank ends right behind the block. That is accepted,
  // unlike the two stray bytes of the cut table above.
  bare.resize(4 + block.size());
  EXPECT_TRUE(ReadBackgroundBank(bare.data(), static_cast<uint32_t>(bare.size()), &read, &subtitles, &error));
  EXPECT_TRUE(subtitles.empty());
}

// The sample data's "Shell.mbk", as the data tool writes it into the front
// end's package from its source: ascending keys, events in order, each
// event's line in the table, the 32-bit key slots left at 0.
TEST(BackgroundAnimationTest, TheSampleBankHoldsTheBandTheTimedLinesAndTheirSubtitles) {
  std::ifstream in(std::string(GAME_TEST_SOURCE_DIR "/data/shell/") + kShellBackgroundSourceName, std::ios::binary);
  ASSERT_TRUE(in) << "no background source in the sample data";
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> bytes;
  std::string why;
  ASSERT_TRUE(BuildShellBackgroundBank(source, &bytes, &why)) << why;
  AnimationBlock block;
  std::vector<BackgroundSubtitle> subtitles;
  const char* error = nullptr;
  ASSERT_TRUE(ReadBackgroundBank(bytes.data(), static_cast<uint32_t>(bytes.size()), &block, &subtitles, &error)) << error;
  EXPECT_EQ(block.length_frames, 300u);
  ASSERT_EQ(block.tracks.size(), 2u);
  EXPECT_EQ(block.tracks[0].image_hash, CrcStringConst("SHL_BKGD_Map"));
  EXPECT_EQ(block.tracks[1].BlendMode(), 1u);
  for (uint32_t t = 0; t < 2; ++t) {
    // Track headers follow the bank's 4-byte size and the 16-byte block header, at offsets 20 and
    // 36. The key slot is the last four bytes of each, and the OR below is zero only if all four
    // are.
    const uint8_t* header = bytes.data() + 4 + 16 + 16 * t;
    EXPECT_EQ(header[12] | header[13] | header[14] | header[15], 0) << t;
  }
  ASSERT_EQ(block.events.size(), 2u);
  EXPECT_EQ(block.events[0].frame, 45);
  EXPECT_EQ(block.events[0].cue_hash, CrcStringConst("menu::shell_bkgd_radio1"));
  for (const AnimationEvent& event : block.events) {
    const BackgroundSubtitle* line = FindBackgroundSubtitle(subtitles, event.subtitle_key);
    ASSERT_NE(line, nullptr) << event.frame;
    EXPECT_FALSE(line->text.empty());
  }
  // Half a second in, the radio picture is half faded in.
  EXPECT_NEAR(EvaluateTrack(block, block.tracks[1], 0.5f).opacity, 0.5f, 1e-5f);
  // The clean take of the first line is the cue's name with ".c".
  EXPECT_EQ(CrcString(block.events[0].cue_hash, ".c"), CrcStringConst("menu::shell_bkgd_radio1.c"));
}

// The source's own checks: what the reader would refuse is refused first.
TEST(BackgroundAnimationTest, TheBankSourceRefusesKeysAndEventsOutOfOrder) {
  std::vector<uint8_t> bank;
  std::string error;
  struct Case {
    const char* what;
    const char* text;
    bool ok;
  } cases[] = {
      {"good", "length 30\ntrack a\nkey 0 0 0 1 1 0\nkey 10 0 0 1 1 1\nevent 5 s c\nsubtitle s hello\n", true},
      {"keys back", "length 30\ntrack a\nkey 10 0 0 1 1 0\nkey 10 0 0 1 1 1\n", false},
      {"events back", "length 30\nevent 9 s c\nevent 5 s c\n", false},
      {"key first", "key 0 0 0 1 1 0\n", false},
      {"subtitle twice", "subtitle s a\nsubtitle s b\n", false},
      {"unknown", "colour 1 2 3\n", false},
  };
  for (const Case& c : cases) {
    error.clear();
    EXPECT_EQ(BuildShellBackgroundBank(c.text, &bank, &error), c.ok) << c.what << ": " << error;
    if (!c.ok) {
      // A refusal has to tell the writer of the source where it happened, so the message must
      // mention a line.
      EXPECT_NE(error.find("line"), std::string::npos) << c.what;
    }
  }
  // Built again because the refused sources in the loop were given the same `bank`.
  ASSERT_TRUE(BuildShellBackgroundBank(cases[0].text, &bank, &error));
  AnimationBlock block;
  std::vector<BackgroundSubtitle> subtitles;
  ASSERT_TRUE(ReadBackgroundBank(bank.data(), static_cast<uint32_t>(bank.size()), &block, &subtitles, nullptr));
  ASSERT_EQ(subtitles.size(), 1u);
  EXPECT_EQ(subtitles[0].text, u"hello");
  // Compares addresses: the lookup returns a pointer into the caller's vector, not to a copy, so
  // it is good only as long as that vector is left unchanged.
  EXPECT_EQ(FindBackgroundSubtitle(subtitles, block.events[0].subtitle_key), &subtitles[0]);
}

}  // namespace

namespace {

// The background's lines with the banks loaded: the ".c" variant in English
// without the profanity filter when the banks hold it, else the cue itself;
// a cue no bank holds plays nothing.
class BackgroundCueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The device in place before is kept so that `TearDown` can put it back; `engine_` is a member
    // and ends with the fixture.
    previous_ = platform::SetAudioDevice(&engine_);
    system_ = CSoundSystem::Create();
    ASSERT_TRUE(system_->Init());
    std::vector<SoundBankCueSource> cues;
    // `line` has a ".c" variant and `plain` has none, which gives the choice both outcomes. The
    // tests look them up with the bank's name in front, as in "radio::line".
    for (const char* name : {"line", "line.c", "plain"}) {
      SoundBankCueSource cue;
      cue.name = name;
      cue.entry.category = 0;
      cue.entry.placement = 1;
      cue.entry.length_ms = 1200;
      cues.push_back(cue);
    }
    image_ = BuildSoundBankImage("radio", cues, false);
    ASSERT_TRUE(system_->LoadSoundBankFromMemory(image_.data(), static_cast<uint32_t>(image_.size())));
  }
  void TearDown() override {
    // The system shuts down while its own device is still set and `image_` still exists; only then
    // does the earlier device return.
    system_->Shutdown();
    platform::SetAudioDevice(previous_);
  }
  platform::NullAudioDevice engine_;
  platform::IAudioDevice* previous_ = nullptr;
  CSoundSystem* system_ = nullptr;
  std::vector<uint8_t> image_;
};

TEST_F(BackgroundCueTest, TheVariantPlaysInEnglishWithoutTheFilterAndAMissingCueNever) {
  const uint32_t line = CrcStringConst("radio::line");
  const uint32_t variant = CrcStringConst("radio::line.c");
  const uint32_t plain = CrcStringConst("radio::plain");
  struct Case {
    uint32_t cue;
    bool english;
    bool filter;
    uint32_t played;
  } cases[] = {
      {line, true, false, variant}, {line, true, true, line},   {line, false, false, line},
      {plain, true, false, plain},  {CrcStringConst("radio::gone"), true, false, 0},
  };
  // Only English with the filter off picks the variant. `plain` under the same settings falls back
  // to itself, and a cue the bank lacks gives 0.
  for (const Case& c : cases)
    EXPECT_EQ(ChooseBackgroundCue(c.cue, c.english, c.filter), c.played) << std::hex << c.cue << c.english << c.filter;
  // A line whose subtitle is missing plays nothing; one found plays.
  AnimationEvent event;
  event.frame = 45;
  event.subtitle_key = 7;
  event.cue_hash = plain;
  std::vector<BackgroundSubtitle> table(1);
  table[0].key = 7;
  table[0].text = u"radio check";
  EXPECT_TRUE(PlayBackgroundEvent(event, table));
  // The cue is unchanged and still in the bank, so the missing key alone is what stops the line.
  event.subtitle_key = 8;
  EXPECT_FALSE(PlayBackgroundEvent(event, table));
}

}  // namespace
