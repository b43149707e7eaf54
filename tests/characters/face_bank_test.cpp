// Face banks read from untrusted images, the line lookup with its variant
// draw, the texts of the ".vo" block, and a head speaking and blinking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "characters/face_bank.h"
#include "characters/human_head.h"
#include "content/sample_texts.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"

namespace {

// Builds face banks byte by byte in memory and follows them from loading to a moving face.
// BankImage turns a list of these tracks into a stored image, and LoadFaceBank checks such an
// image and adds it to a shared list of banks. FindLipSyncTrack and a head's PlayFaceTrack search
// that list by the hash of the line's name. From the track they find, the time since its start
// gives the mouth's viseme, while a timer of the head's own moves the eyelids. A bank has to be
// loaded before its lines can be found, and it is released by the address of its image.
struct TrackSource {
  std::string name;
  std::vector<uint8_t> frames;
  int8_t skipped_pairs = 0;
};

// Writes the low byte first, whatever the machine's own byte order. The four bytes must already
// exist, as the vector is not grown here.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A bank image in the stored layout: tracks and variants sorted by hash,
// data offsets from the end of the variant list.
std::vector<uint8_t> BankImage(uint32_t word, std::vector<TrackSource> tracks,
                               std::vector<std::pair<std::string, uint32_t>> variants = {}) {
  // The sort has to come before any offset is written, since records and data are both laid out in
  // this order.
  std::sort(tracks.begin(), tracks.end(),
            [](const TrackSource& a, const TrackSource& b) { return CrcString(0, a.name.c_str()) < CrcString(0, b.name.c_str()); });
  std::sort(variants.begin(), variants.end(), [](const auto& a, const auto& b) {
    return CrcString(0, a.first.c_str()) < CrcString(0, b.first.c_str());
  });
  const size_t n = tracks.size(), m = variants.size();
  // The header takes 16 bytes, each track record 12 and each variant record 8, so two tracks
  // without variants put the data at byte 40. Fields not written below, such as the last four
  // bytes of a track record, stay zero.
  std::vector<uint8_t> b(16 + 12 * n + 8 * m, 0);
  Put32(b, 0, word);
  Put32(b, 4, static_cast<uint32_t>(n));
  Put32(b, 8, static_cast<uint32_t>(m));
  std::vector<uint8_t> data;
  for (size_t i = 0; i < n; ++i) {
    Put32(b, 16 + 12 * i, CrcString(0, tracks[i].name.c_str()));
    // The offset is taken before the track's own bytes are added, so it points at the pair count
    // that opens them.
    Put32(b, 16 + 12 * i + 4, static_cast<uint32_t>(data.size()));
    // A track's data is its pair count, twice that many bytes to skip, the frames and a closing
    // zero. One frame 0x33 behind two skipped pairs becomes 02 EE EE EE EE 33 00. A frame byte of
    // zero would end the track early.
    data.push_back(static_cast<uint8_t>(tracks[i].skipped_pairs));
    for (int k = 0; k < 2 * tracks[i].skipped_pairs; ++k) data.push_back(0xEE);
    data.insert(data.end(), tracks[i].frames.begin(), tracks[i].frames.end());
    data.push_back(0);
  }
  for (size_t i = 0; i < m; ++i) {
    Put32(b, 16 + 12 * n + 8 * i, CrcString(0, variants[i].first.c_str()));
    Put32(b, 16 + 12 * n + 8 * i + 4, variants[i].second);
  }
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

class FaceBankTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::vector<uint8_t>* image : loaded_) ReleaseFaceBank(image->data());
  }
  bool Load(const std::vector<uint8_t>& image, const std::vector<uint8_t>& texts = {}) {
    loaded_.push_back(&image);
    // Without texts the size is 0 and the pointer null, which stands for a bank that has no text
    // block.
    return LoadFaceBank("test.pak", image.data(), static_cast<uint32_t>(image.size()),
                        static_cast<uint32_t>(texts.size()), texts.empty() ? nullptr : texts.data());
  }
  std::vector<const std::vector<uint8_t>*> loaded_;
};

TEST_F(FaceBankTest, DamagedBanksAreRefusedWithTheFileNamed) {
  const std::vector<uint8_t> good = BankImage(0, {{"a", {0x11, 0x22}}, {"b", {0x33}, 2}});
  FaceBank bank;
  std::string error;
  ASSERT_TRUE(ReadFaceBank(good.data(), static_cast<uint32_t>(good.size()), "good.pak", &bank, &error)) << error;
  ASSERT_EQ(bank.tracks.size(), 2u);
  // Track "b" has two skipped pairs before its single frame, so a count of 1 shows that they are
  // stepped over and not taken for frames.
  for (const FaceTrack& t : bank.tracks) EXPECT_EQ(t.frame_count, t.cue == CrcString(0, "a") ? 2u : 1u);

  // Where the data starts: the header and two records of 12 bytes.
  const size_t data = 16 + 24;
  // The record of track "a", found by comparing hashes because the sort decides which of the two
  // comes first.
  const uint32_t first = CrcString(0, "a") < CrcString(0, "b") ? 0u : 1u;
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
  };
  std::vector<Case> cases;
  cases.push_back({"shorter than its header", std::vector<uint8_t>(good.begin(), good.begin() + 12)});
  {
    std::vector<uint8_t> b = good;
    Put32(b, 4, 0x20000000u);  // 12 x N wraps 32 bits
    cases.push_back({"more tracks than bytes", b});
  }
  {
    std::vector<uint8_t> b = good;
    // In 32 bits, 8 times this count comes out as 0xFFFFFFF8, and adding 40 wraps round to 32,
    // which lies inside the 51-byte image. The size check must not be fooled by that sum.
    Put32(b, 8, 0xFFFFFFFFu);
    cases.push_back({"more variants than bytes", b});
  }
  {
    std::vector<uint8_t> b = good;
    // The top byte is widened to unsigned before its shift; as a plain int, a value of 0x80 or
    // more would be moved into the sign bit.
    const uint32_t c0 = b[16] | b[17] << 8 | b[18] << 16 | uint32_t{b[19]} << 24;
    const uint32_t c1 = b[28] | b[29] << 8 | b[30] << 16 | uint32_t{b[31]} << 24;
    // Only the two hashes change places, so each record still points at valid data and the order
    // is the one thing wrong.
    Put32(b, 16, c1);
    Put32(b, 28, c0);
    cases.push_back({"tracks out of order", b});
  }
  {
    std::vector<uint8_t> b = good;
    // The data is 11 bytes long, so offset 11 is the first one past its end.
    Put32(b, 16 + 12 * first + 4, static_cast<uint32_t>(b.size() - data));
    cases.push_back({"data offset at the end", b});
  }
  {
    std::vector<uint8_t> b = good;
    // One byte is enough to read the offset, as the data of this image is far shorter than 256
    // bytes.
    const uint32_t at = b[16 + 12 * first + 4];
    b[data + at] = 0xFF;  // K = -1
    cases.push_back({"negative skipped pairs", b});
  }
  {
    std::vector<uint8_t> b = good;
    const uint32_t at = b[16 + 12 * first + 4];
    // 127 pairs would skip 254 bytes, well past the 11 that are there.
    b[data + at] = 0x7F;
    cases.push_back({"skipped pairs past the end", b});
  }
  {
    std::vector<uint8_t> b = good;
    b.back() = 0x44;  // the last track's frames lose their end
    cases.push_back({"frames without their end", b});
  }
  for (const Case& c : cases) {
    FaceBank refused;
    std::string why;
    EXPECT_FALSE(ReadFaceBank(c.image.data(), static_cast<uint32_t>(c.image.size()), "bad.pak", &refused, &why))
        << c.what;
    // Searching backwards from position 0 finds the text only at the very start, so this checks
    // the beginning of the message.
    EXPECT_EQ(why.rfind("bad.pak: face bank: ", 0), 0u) << c.what << ": " << why;
    EXPECT_FALSE(LoadFaceBank("bad.pak", c.image.data(), static_cast<uint32_t>(c.image.size()), 0, nullptr)) << c.what;
    // A refused bank must not be left in the shared list, where later lookups would find it.
    EXPECT_TRUE(FaceBanks().empty()) << c.what;
  }
}

TEST_F(FaceBankTest, TextsFollowTheTracksAndStopAtTheBlocksEnd) {
  const std::vector<uint8_t> image = BankImage(7, {{"a", {1}}, {"b", {2}}, {"c", {3}}});
  struct Case {
    const char* what;
    std::vector<uint8_t> texts;
    std::u16string expected[3];
  };
  std::vector<uint8_t> cut = EncodeLanguageTexts({u"one", u"two"});
  cut.resize(cut.size() - 3);  // "tw" and half a character
  const Case cases[] = {
      {"all three", EncodeLanguageTexts({u"one", u"two", u"three"}), {u"one", u"two", u"three"}},
      {"two texts for three tracks", EncodeLanguageTexts({u"one", u"two"}), {u"one", u"two", u""}},
      {"a cut block", cut, {u"one", u"tw", u""}},
      {"no block", {}, {u"", u"", u""}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Load(image, c.texts)) << c.what;
    const FaceBank& bank = FaceBanks().back();
    EXPECT_EQ(bank.text_size, c.texts.size()) << c.what;
    // Track order is hash order; the texts go with it.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(bank.tracks[i].entry.subtitle, c.expected[i]) << c.what << " " << i;
    // Each case loads the same image again, so the bank is taken off the list before the next one.
    ReleaseFaceBank(image.data());
  }
  EXPECT_TRUE(FaceBanks().empty());
  // Releasing a bank that is not listed changes nothing.
  ASSERT_TRUE(Load(image));
  const uint32_t generation = FaceBankListGeneration();
  const uint8_t other[16] = {};
  ReleaseFaceBank(other);
  EXPECT_EQ(FaceBanks().size(), 1u);
  // A release that matches no bank leaves the list's generation number as it was, along with its
  // length.
  EXPECT_EQ(FaceBankListGeneration(), generation);
}

TEST_F(FaceBankTest, VariantCuesDrawTheirNumberOnTheSoundGenerator) {
  const std::vector<uint8_t> image = BankImage(
      1, {{"go.1", {1}}, {"go.2", {2}}, {"go.3", {3}}, {"plain", {4}, 1}, {"gone", {5}}, {"gone.1", {6}}},
      {{"go", 3}, {"gone", 2}});
  ASSERT_TRUE(Load(image));
  CRandom& sound = CGameRandom::Get().Generator(CGameRandom::kSound);
  // Taken before the first draw and compared at the end: choosing a variant may move the sound
  // generator on, but must not change this checksum.
  const uint32_t logic = CGameRandom::Get().GetChecksum();
  struct Case {
    uint32_t state;
    int32_t variant;
    uint32_t next_state;
  };
  // State 0 steps to 0x3C6EF35F, about 0.236 of the 32-bit range, which picks 1 out of 3. The
  // other state steps to the very top of the range and must still give 3, never 4.
  for (const Case& c : {Case{0u, 1, 0x3C6EF35Fu}, Case{0x26F5B720u, 3, 0xFFFFFFFFu}}) {
    sound.SetState(c.state);
    const LipSyncEntry* entry = FindLipSyncTrack(CrcString(0, "go"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->variant, c.variant);
    // The state after the lookup shows that it took a single step of the generator.
    EXPECT_EQ(sound.GetState(), c.next_state);
    char name[8];
    std::snprintf(name, sizeof name, "go.%d", c.variant);
    EXPECT_EQ(entry->line_hash, CrcString(0, name));
    EXPECT_EQ(entry->bank_kind, 1);
  }
  bool seen[4] = {};
  // The generator goes on from a state set above, so these 60 draws come out the same on each run.
  for (int i = 0; i < 60; ++i) {
    const LipSyncEntry* entry = FindLipSyncTrack(CrcString(0, "go"));
    ASSERT_NE(entry, nullptr);
    // The bounds are asserted before the number is used as an index into `seen`.
    ASSERT_GE(entry->variant, 1);
    ASSERT_LE(entry->variant, 3);
    seen[entry->variant] = true;
  }
  EXPECT_TRUE(seen[1] && seen[2] && seen[3]);
  EXPECT_EQ(CGameRandom::Get().GetChecksum(), logic);
  // A plain line answers variant 0 and its first data byte.
  const LipSyncEntry* plain = FindLipSyncTrack(CrcString(0, "plain"));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->variant, 0);
  EXPECT_EQ(plain->subtitle_flag, 1);
  // The drawn variant's track missing: none, though the plain track exists.
  sound.SetState(0x26F5B720u);  // draws n = 2 of 2
  // "gone" lists two variants but only "gone.1" has a track. Drawing 2 asks for "gone.2" and finds
  // nothing, and the lookup does not fall back to "gone" itself.
  EXPECT_EQ(FindLipSyncTrack(CrcString(0, "gone")), nullptr);
  EXPECT_EQ(FindLipSyncTrack(CrcString(0, "unknown")), nullptr);
}

TEST(FaceTrackTest, FramesVisemesAndTheirBlendOverTheTrack) {
  // Six frames; viseme 12 is none of the eleven and shows as viseme 0.
  const uint8_t frames[] = {0x10, 0x31, 0xA2, 0x5C, 0x64, 0x25, 0};
  FaceTrack track;
  track.frames = frames;
  track.frame_count = 6;
  struct Case {
    float time;
    bool speaking;
    bool ended;
    uint32_t frame;
    int32_t current;
    float fraction;
    int32_t next;
  };
  const Case cases[] = {
      {-0.5f, false, false, 0, 0, 0.0f, 0},   // a radio line: the mouth waits
      {0.0f, false, false, 0, 0, 0.0f, 0},
      {0.02f, true, false, 0, 0, 0.005f, 1},
      {0.1f, true, false, 1, 1, 0.015f, 2},
      {0.2f, true, false, 3, 0, 0.025f, 4},   // frame 0x5C
      {0.39f, true, false, 5, 5, 0.01f, 0},   // the last frame, then the end byte
      {6.0f / 15.0f, true, false, 6, 0, 0.0f, 0},  // L / 15 still shows a frame
      {7.01f / 15.0f, false, true, 0, 0, 0.0f, 0},
      {1e30f, false, true, 0, 0, 0.0f, 0},
  };
  // Frames run at 15 a second. At 0.2 s the frame is number 3, 0x5C: its low half, 12, is no known
  // viseme and shows as 0, and its high half, 5, times 0.005 gives the fraction 0.025. The next
  // viseme, 4, comes from 0x64.
  for (const Case& c : cases) {
    const FaceTrackPoint p = FaceTrackAt(track, c.time);
    EXPECT_EQ(p.speaking, c.speaking) << c.time;
    EXPECT_EQ(p.ended, c.ended) << c.time;
    // When the mouth is not speaking the other fields carry no meaning, and the zeros in the table
    // only fill the row.
    if (!p.speaking) continue;
    EXPECT_EQ(p.frame, c.frame) << c.time;
    EXPECT_EQ(p.current.index, c.current) << c.time;
    EXPECT_FLOAT_EQ(p.current.fraction, c.fraction) << c.time;
    EXPECT_EQ(p.next.index, c.next) << c.time;
    EXPECT_GE(p.blend, 0.0f);
    EXPECT_LE(p.blend, 1.0f);
  }
  // 0.1 s is one and a half frames in, halfway from frame 1 to frame 2.
  EXPECT_NEAR(FaceTrackAt(track, 0.1f).blend, 0.5f, 1e-4f);
}

TEST(FaceTrackTest, TheBlinkClosesForFiveHundredthsStaysShutTwoAndOpensInNine) {
  struct Case {
    float timer;
    float phase;
  };
  // The timer counts down through zero. Closing takes 0.05, so -0.025 is half shut. The lid then
  // stays shut until -0.07 and opens over 0.09, so -0.115 is half open again and -0.16 fully open.
  const Case cases[] = {{0.5f, 0.0f}, {0.0f, 0.0f},   {-0.025f, 0.5f}, {-0.05f, 1.0f},
                        {-0.06f, 1.0f}, {-0.07f, 1.0f}, {-0.115f, 0.5f}, {-0.16f, 0.0f}};
  for (const Case& c : cases) EXPECT_NEAR(BlinkLidPhase(c.timer), c.phase, 1e-4f) << c.timer;

  // A head counts its blink through 1 ms steps: closing, closed, opening.
  CHumanHead head;
  head.blink_timer = 0.0f;
  int closing = 0, shut = 0, opening = 0;
  float last = 0.0f;
  // Stops one step short of -0.16, where the next blink would be drawn and the timer would jump
  // ahead.
  for (int ms = 0; ms < 159; ++ms) {
    head.UpdateFace(0.001f, false);
    // Shut is tested first, because on the level stretch the phase equals the last one and would
    // count as neither closing nor opening.
    if (head.lid_phase >= 1.0f) {
      ++shut;
    } else if (head.lid_phase > last) {
      ++closing;
    } else if (head.lid_phase < last) {
      ++opening;
    }
    last = head.lid_phase;
  }
  // One step of slack on each count allows for the rounding that builds up over many additions of
  // 0.001.
  EXPECT_NEAR(closing, 50, 1);
  EXPECT_NEAR(shut, 20, 1);
  EXPECT_NEAR(opening, 89, 1);
  // Past -0.16 the next blink is drawn 1 to 8 seconds ahead.
  head.UpdateFace(0.01f, true);
  EXPECT_GE(head.blink_timer, 1.0f);
  EXPECT_LE(head.blink_timer, 8.0f);
  EXPECT_EQ(head.lid_phase, 0.0f);
  EXPECT_TRUE(head.eyes_hidden);
}

TEST_F(FaceBankTest, AHeadSpeaksItsTrackToTheEndAndStopsWhenItsBankGoes) {
  const std::vector<uint8_t> image = BankImage(0, {{"line", {0x11, 0x22, 0x33}}});
  ASSERT_TRUE(Load(image));
  CHumanHead head;
  EXPECT_FALSE(head.PlayFaceTrack(CrcString(0, "other"), 0.0f));
  ASSERT_TRUE(head.PlayFaceTrack(CrcString(0, "line"), 0.0f));
  std::vector<int32_t> visemes;
  // The limit of ten steps ends the loop even if the track were never to finish.
  for (int i = 0; i < 10 && head.CurrentFaceTrack() != nullptr; ++i) {
    head.UpdateFace(1.0f / 15.0f, false);
    if (head.mouth.speaking) visemes.push_back(head.mouth.current.index);
  }
  // The first update already moves the time to 1/15 s, so frame 0 with viseme 1 is passed over.
  // Visemes 2 and 3 follow, then 0 from the closing byte, and the next step ends the track.
  EXPECT_EQ(visemes, (std::vector<int32_t>{2, 3, 0}));
  EXPECT_EQ(head.CurrentFaceTrack(), nullptr);

  // Saved mid-line, read back: the same track at the same time.
  ASSERT_TRUE(head.PlayFaceTrack(CrcString(0, "line"), 0.1f));
  head.blink_timer = 2.5f;
  CBitBuffer buffer(256);
  head.Serialize(buffer, 4);
  CHumanHead copy;
  // Goes back to the first bit, as writing has left the position at the end of the data.
  ASSERT_TRUE(buffer.SetPosition(0));
  copy.Serialize(buffer, 5);
  // The pointers themselves are equal: the copy refers to the track in the loaded bank and does
  // not carry frames of its own.
  EXPECT_EQ(copy.CurrentFaceTrack(), head.CurrentFaceTrack());
  EXPECT_EQ(copy.face_time, 0.1f);
  EXPECT_EQ(copy.blink_timer, 2.5f);

  // The bank released: the track is looked up again and, gone, stops.
  ReleaseFaceBank(image.data());
  head.UpdateFace(0.01f, false);
  EXPECT_EQ(head.CurrentFaceTrack(), nullptr);
  EXPECT_FALSE(head.mouth.speaking);
}

}  // namespace
