/*
 * Pins down the fixed-size byte image of a player profile and the limits of the lists it holds.
 * The image tests write a record to bytes, check or alter them at literal offsets, and read them
 * back into a fresh record, so moving a field in the layout breaks them. The other tests drive the
 * record directly through its level masks, saved games and replays. Saved games also depend on the
 * installed profile host, which the record asks for the network game type.
 */
#include "foundation/profile/profile_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/profile/profile_host.h"

namespace {

// Assembles four bytes, lowest first. The top byte is cast before its shift because a byte
// promotes to signed int, where 0x80 or more shifted by 24 would reach the sign bit.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// WriteImage receives a bare pointer and no length, so the buffer must already have the full
// record size.
std::vector<uint8_t> Image(const ProfileRecord& record) {
  std::vector<uint8_t> bytes(kProfileRecordSize);
  record.WriteImage(bytes.data());
  return bytes;
}

class GameTypeHost : public IProfileHost {
 public:
  uint32_t NetworkGameType() override { return type; }
  uint32_t type = 0;
};

}  // namespace

TEST(ProfileRecordTest, DefaultImageHoldsTheTableDefaults) {
  const std::vector<uint8_t> b = Image(ProfileRecord());
  EXPECT_EQ(b[20] | (b[21] << 8), 17);
  EXPECT_EQ(b[22], 'K');
  EXPECT_EQ(b[24], 'V');
  EXPECT_EQ(b[26], 'L');
  EXPECT_EQ(b[28], 0);
  EXPECT_EQ(U32(b, 68), 250u);
  EXPECT_EQ(U32(b, 72), 1024u);
  EXPECT_EQ(U32(b, 76), 768u);
  EXPECT_EQ(U32(b, 88), 2u);
  EXPECT_EQ(b[92], 1);
  EXPECT_EQ(b[95], 0);
  EXPECT_EQ(b[97], 1);  // gore allowed by default
  // 0x3F800000 is the bit pattern of the float 1.0.
  EXPECT_EQ(U32(b, 100), 0x3F800000u);
  EXPECT_EQ(U32(b, 112), 0x3F800000u);
  EXPECT_EQ(b[117], 1);  // profanity default
  EXPECT_EQ(b[122], 1);
  EXPECT_EQ(b[123], 1);
  EXPECT_EQ(b[124], 'K');
  EXPECT_EQ(b[190], 1);
  EXPECT_EQ(U32(b, 224), 0x91697D92u);
  EXPECT_EQ(U32(b, 228), 0x91697D92u);
  EXPECT_EQ(U32(b, 232), 0u);
  EXPECT_EQ(U32(b, 240), 0xA3945D54u);
  EXPECT_EQ(U32(b, 244), 0x0CCB04E4u);
  EXPECT_EQ(U32(b, 252), 0u);
  EXPECT_EQ(U32(b, 3400), 0u);
  EXPECT_EQ(U32(b, 6536), 0u);
}

TEST(ProfileRecordTest, ImageRoundTripsEveryField) {
  ProfileRecord a;
  a.SetName(u"Zoë");
  a.SetDifficulty(2);
  a.SetLevelBit(3);
  a.SetUnlockBit(7);
  a.Options().audio.musicVolume = 0.25f;
  a.Options().controller.SetWord(0x01000203u);
  a.Match().matchExtra = 99;
  a.Match().customMatchOptions[6] = 5;
  ASSERT_TRUE(a.AddSavedGame("camp1"));
  ASSERT_TRUE(a.AddCarryOverFile("camp1_R"));
  ASSERT_TRUE(a.AddReplay(u"Night", 11, 2));
  const std::vector<uint8_t> image = Image(a);
  ProfileRecord b;
  ASSERT_TRUE(b.ReadImage(image.data(), image.size()));
  EXPECT_TRUE(a == b);
  // Writing b out again also catches a non-default field that ReadImage drops but operator== does
  // not compare.
  EXPECT_EQ(Image(b), image);
  EXPECT_EQ(b.GetReplayLevel(u"Night"), 11u);
  EXPECT_STREQ(b.GetCarryOverName(0), "camp1_R");
}

TEST(ProfileRecordTest, ReadImageRefusesOutOfBoundsContent) {
  ProfileRecord valid;
  valid.AddSavedGame("a");
  const std::vector<uint8_t> good = Image(valid);
  // Each case spoils one byte of a good image that lists one saved game. Offset 255 is the high
  // byte of the count at 252, so 0x80 turns the count 1 into 0x80000001. Offset 256 starts the
  // first name, and a zero there leaves a listed entry without a name.
  struct Case {
    const char* what;
    size_t offset;
    uint8_t value;
  };
  const Case cases[] = {
      {"13 saved games", 252, 13}, {"13 carry-over files", 3400, 13}, {"9 replays", 6536, 9},
      {"name capacity", 20, 18},   {"empty listed name", 256, 0},     {"huge count", 255, 0x80},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    bad[c.offset] = c.value;
    ProfileRecord record;
    // The name serves as a marker: a refused read must leave it as it was.
    record.SetName(u"Keep");
    EXPECT_FALSE(record.ReadImage(bad.data(), bad.size())) << c.what;
    EXPECT_TRUE(record.GetName().Equals(u"Keep")) << c.what;
  }
  std::vector<uint8_t> unterminated = good;
  // Fills offsets 256 to 516, so the first saved game name has no terminator there.
  for (size_t i = 0; i < 261; ++i) unterminated[256 + i] = 'x';
  ProfileRecord record;
  EXPECT_FALSE(record.ReadImage(unterminated.data(), unterminated.size()));
  std::vector<uint8_t> longName = good;
  for (size_t i = 0; i < 17; ++i) longName[22 + 2 * i] = 'n';
  EXPECT_FALSE(record.ReadImage(longName.data(), longName.size()));
  EXPECT_FALSE(record.ReadImage(good.data(), good.size() - 1));
}

TEST(ProfileRecordTest, LevelMaskTests) {
  ProfileRecord r;
  EXPECT_FALSE(r.IsLevelUnlocked(0));
  r.SetLevelBit(31);
  EXPECT_TRUE(r.IsLevelUnlocked(0));  // level 0 tests bit 31
  EXPECT_FALSE(r.IsLevelUnlocked(1));
  r.SetLevelBit(0);
  r.SetLevelBit(1);
  r.SetLevelBit(3);
  // Bits 0, 1, 3 and 31 are set, yet the count is 2, and the full mask gives 16: the result is not
  // a plain count of set bits.
  EXPECT_EQ(r.CountCompletedLevels(), 2u);
  r.SetAllLevelBits();
  EXPECT_EQ(r.CountCompletedLevels(), 16u);
  r.SetUnlockBit(33);
  // The bit number wraps at 32, so 33 sets bit 1 and the mask becomes 2. The argument -1 does not
  // wrap to bit 31 but sets the whole mask.
  EXPECT_EQ(r.UnlockMask(), 2u);
  r.SetUnlockBit(-1);
  EXPECT_EQ(r.UnlockMask(), 0xFFFFFFFFu);
}

TEST(ProfileRecordTest, SavedGamesCarryTheNetworkFlagOfTheLastSave) {
  GameTypeHost host;
  IProfileHost* previous = SetProfileHost(&host);
  ProfileRecord r;
  for (uint32_t type : {3u, 4u, 6u}) {
    host.type = type;
    ASSERT_TRUE(r.AddSavedGame("Camp"));
    EXPECT_TRUE(r.IsSavedGameFromNetwork("camp")) << type;
    host.type = 2;
    // Names match without regard to case, so this updates the entry made above and replaces its
    // flag instead of adding a second one.
    ASSERT_TRUE(r.AddSavedGame("CAMP"));
    EXPECT_FALSE(r.IsSavedGameFromNetwork("Camp")) << type;
  }
  EXPECT_EQ(r.SavedGameCount(), 1u);
  for (int i = 1; i < 12; ++i) ASSERT_TRUE(r.AddSavedGame(("s" + std::to_string(i)).c_str()));
  EXPECT_FALSE(r.AddSavedGame("thirteenth"));
  // A full list still accepts a name it already holds, since no new slot is needed.
  EXPECT_TRUE(r.AddSavedGame("s5"));
  EXPECT_TRUE(r.RemoveSavedGame("S1"));
  // Removal closes the gap: "Camp" stays at index 0 and "s2" moves from 2 to 1.
  EXPECT_STREQ(r.GetSavedGameName(1), "s2");
  EXPECT_EQ(r.SavedGameCount(), 11u);
  SetProfileHost(previous);
}

TEST(ProfileRecordTest, ReplaysUpdateInPlaceAndHoldEight) {
  ProfileRecord r;
  ASSERT_TRUE(r.AddReplay(u"A", 1, 0));
  ASSERT_TRUE(r.AddReplay(u"A", 5, 2));
  EXPECT_EQ(r.ReplayCount(), 1u);
  EXPECT_EQ(r.GetReplayLevel(u"A"), 5u);
  EXPECT_EQ(r.GetReplayDifficulty(u"A"), 2u);
  EXPECT_FALSE(r.ReplayExists(u"a"));  // exact comparison
  // B to H adds seven names to "A", which fills the eight slots.
  for (char16_t c = u'B'; c < u'I'; ++c) {
    const char16_t name[2] = {c, 0};
    ASSERT_TRUE(r.AddReplay(name, 0, 0));
  }
  EXPECT_FALSE(r.AddReplay(u"Z", 0, 0));
  EXPECT_TRUE(r.RemoveReplay(u"A"));
  EXPECT_EQ(r.GetReplay(0)->name[0], u'B');
  EXPECT_EQ(r.ReplayCount(), 7u);
}
