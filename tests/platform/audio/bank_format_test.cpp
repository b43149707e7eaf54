// Sound-bank images: cue hashes, the cue index, the "CRC" form and the
// bounds every image is checked against.
#include "platform/audio/bank_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/sound_test_fixture.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"

namespace {

// Hashing can go on from a bank's hash, so SoundCueHash needs only that number and the cue's name.
// Both routes must give the fixed values, which pins the hash itself and not just that the two
// agree.
TEST(SoundBankFormatTest, CueHashesAreTheHashOfBankColonColonCue) {
  struct Case {
    const char* bank;
    const char* cue;
    uint32_t hash;
  };
  const Case cases[] = {{"menu", "poc_confirmbeep", 0x520454E7u}, {"weapons", "wpn_bullet_hits_glass", 0x50E82F55u}};
  for (const Case& c : cases) {
    EXPECT_EQ(SoundCueHash(CrcString(0, c.bank), c.cue), c.hash) << c.cue;
    EXPECT_EQ(CrcString(0, (std::string(c.bank) + "::" + c.cue).c_str()), c.hash) << c.cue;
  }
}

TEST(SoundBankFormatTest, ReadsEntriesFieldByFieldAndTheCrcForm) {
  SoundBankCueSource a{"one", {}}, b{"two", {}};
  // The first, second and fifth values are read back below as category, placement and length. They
  // differ from one another, so swapped fields would show.
  a.entry = SoundBankEntry{3, 1, 0, 0, 1234, 7, 2};
  b.entry.length_ms = sound_bank::kLoops;
  // Both forms must give the same entries and cue hashes; only the names differ.
  for (bool crc : {false, true}) {
    const std::vector<uint8_t> image = BuildSoundBankImage("amb", {a, b}, crc);
    SoundBankLayout layout;
    std::string why;
    ASSERT_TRUE(ReadSoundBankLayout(image.data(), static_cast<uint32_t>(image.size()), true, &layout, &why)) << why;
    EXPECT_EQ(layout.name, "amb");
    EXPECT_EQ(layout.crc_form, crc);
    ASSERT_EQ(layout.entries.size(), 2u);
    EXPECT_EQ(layout.entries[0].category, 3);
    EXPECT_EQ(layout.entries[0].placement, 1);
    EXPECT_EQ(layout.entries[0].length_ms, 1234u);
    EXPECT_EQ(layout.entries[1].length_ms, sound_bank::kLoops);
    ASSERT_EQ(layout.cue_hashes.size(), 2u);
    EXPECT_EQ(layout.cue_hashes[1], CrcString(0, "amb::two"));
    // The CRC form holds hashes in place of names, so a valid index gives a fixed text there.
    // Index 2 is one past the last cue and gives another text in both forms.
    EXPECT_EQ(SoundBankCueName(image.data(), static_cast<uint32_t>(image.size()), 0), crc ? "No Name" : "one");
    EXPECT_EQ(SoundBankCueName(image.data(), static_cast<uint32_t>(image.size()), 2), "Invalid Cue");
  }
}

// Each case damages one place in a good image, so the reason found must belong to that place. The
// offsets are written out, so a change of layout has to be followed here.
TEST(SoundBankFormatTest, BadImagesAreRefusedWithTheReason) {
  const std::vector<uint8_t> good = BuildSoundBankImage("menu", {{"beep", {}}, {"boop", {}}}, false);
  const std::vector<uint8_t> crc = BuildSoundBankImage("menu", {{"beep", {}}, {"boop", {}}}, true);
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    const char* reason;
  };
  std::vector<Case> cases;
  // One byte less than the 0x38 bytes that come before the first cue entry.
  cases.push_back({"short header", std::vector<uint8_t>(good.begin(), good.begin() + 0x37), "shorter"});
  auto no_mark = good;
  no_mark[0] = 'X';
  cases.push_back({"no mark", no_mark, "SDBK"});
  auto long_name = good;
  // Fills the name field from 0x28 up to the first entry at 0x38, which leaves no room for a
  // terminator.
  std::memset(long_name.data() + 0x28, 'a', 16);
  cases.push_back({"name of 16 bytes", long_name, "name"});
  auto many = good;
  // The count is stored low byte first, so these two bytes make 0x7FFF, or 32767 cues, far more
  // than the image has room for.
  many[0x1E] = 0xFF;
  many[0x1F] = 0x7F;
  cases.push_back({"count past the end", many, "cue table"});
  auto far_name = good;
  // Byte 4 of an entry starts its name offset; the low two bytes become 0xFFF0, far beyond this
  // small image.
  far_name[0x38 + 4] = 0xF0;
  far_name[0x38 + 5] = 0xFF;
  cases.push_back({"name offset outside", far_name, "cue name"});
  auto unended = good;
  unended.resize(unended.size() - 1);  // the last name loses its terminator
  cases.push_back({"name not ended", unended, "cue name"});
  auto cut_crc = crc;
  // Takes away half of the last four-byte hash, so the table starts inside the image but does not
  // end there.
  cut_crc.resize(cut_crc.size() - 2);
  cases.push_back({"CRC table cut", cut_crc, "CRC table"});
  auto category = good;
  // An entry is 20 bytes, so this is the first byte of the second one. The expected reason also
  // names cue 1, which shows that the check goes past the first entry.
  category[0x38 + 20] = 5;  // the second cue's mixing category
  cases.push_back({"category past the engine's", category, "cue 1: category 5"});
  auto placement = good;
  placement[0x38 + 1] = 3;
  cases.push_back({"placement past the engine's", placement, "placement 3 out of range"});
  for (const Case& c : cases) {
    SoundBankLayout layout;
    std::string why;
    EXPECT_FALSE(ReadSoundBankLayout(c.image.data(), static_cast<uint32_t>(c.image.size()), true, &layout, &why))
        << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
  }
}

using SoundBankLoadTest = SoundSystemTest;

// Two banks share one cue hash here. The bank loaded first answers for it, and once that bank is
// unloaded the other takes over, so the order of loads and unloads matters.
TEST_F(SoundBankLoadTest, FirstBankWinsAndFlaggedBanksHaveNoIndex) {
  ASSERT_TRUE(LoadBank("first", {Cue("x", 100)}));
  const uint32_t shared = CrcString(0, "first::x");
  // A second bank whose stored hash is the first bank's cue.
  SoundBankCueSource other = Cue("y", 100);
  std::vector<uint8_t> image = BuildSoundBankImage("second", {other}, true);
  // In the CRC form the hash of the only cue is the last four bytes of the image, so overwriting
  // them makes the banks collide without needing two names with equal hashes.
  std::memcpy(image.data() + image.size() - 4, &shared, 4);
  // The fixture's copy outlives the local image, which ends with the test body, so the system is
  // given the copy's bytes.
  images_.push_back(image);
  ASSERT_TRUE(system_->LoadSoundBankFromMemory(images_.back().data(), static_cast<uint32_t>(image.size())));
  int index = -1;
  EXPECT_EQ(system_->FindCue(shared, &index), system_->FindSoundBank(Hash("first")));
  EXPECT_EQ(index, 0);
  ASSERT_TRUE(LoadBank("flagged", {Cue("z", 100)}, false, sound_bank::kFlagNoIndex));
  EXPECT_FALSE(system_->HasCue(Hash("flagged::z")));
  // A bad image is refused, named by where it lies; the others stay.
  std::vector<uint8_t> bad = BuildSoundBankImage("broken", {Cue("a", 1)}, false);
  // 0x40 bytes keep the 0x38-byte header but only 8 bytes of the 20-byte entry, hence the reason
  // about the cue table below.
  bad.resize(0x40);
  std::vector<std::string> warnings;
  // The sink holds a reference to the local warnings, so it has to be removed before that vector
  // goes out of scope.
  SetLogSink([&](LogLevel level, const char*, const std::string& text) {
    if (level == LogLevel::Warning) warnings.push_back(text);
  });
  EXPECT_FALSE(system_->LoadSoundBankFromMemory(bad.data(), static_cast<uint32_t>(bad.size()),
                                                "outpost: section 26, record at 4096 (bank 12345678)"));
  // The image is still cut short, yet the second warning gives the missing mark, so the mark is
  // checked before the cue table.
  bad[0] = 'X';
  EXPECT_FALSE(
      system_->LoadSoundBankFromMemory(bad.data(), static_cast<uint32_t>(bad.size()), "range: section 26"));
  SetLogSink(nullptr);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(
      warnings[0],
      "sound bank image of outpost: section 26, record at 4096 (bank 12345678) refused: the cue table runs "
      "past the end");
  EXPECT_EQ(warnings[1], "sound bank image of range: section 26 refused: no SDBK mark");
  // First, second and flagged are loaded; the two refused images added nothing.
  EXPECT_EQ(system_->SoundBanks().size(), 3u);
  system_->UnloadSoundBank(Hash("first"));
  EXPECT_EQ(system_->FindCue(shared, &index), system_->FindSoundBank(Hash("second")));
  // Unloading a hash that no bank has changes nothing, so two banks remain.
  system_->UnloadSoundBank(Hash("not loaded"));
  EXPECT_EQ(system_->SoundBanks().size(), 2u);
}

TEST_F(SoundBankLoadTest, WaveBanksInMemoryAndTheirRefusals) {
  // Four signature bytes followed by zeros are enough to be accepted at this level.
  const uint8_t data[16] = {'W', 'B', 'N', 'D'};
  EXPECT_TRUE(system_->LoadWaveBankFromMemory("UI-Mem", data, sizeof data));
  EXPECT_FALSE(system_->LoadWaveBankFromMemory("UI-Mem", data, sizeof data));
  // The same bytes were accepted as UI-Mem, so it is the name that gets these refused.
  for (const char* streamed : {"Ingame-HD", "Music-DVD"})
    EXPECT_FALSE(system_->LoadWaveBankFromMemory(streamed, data, sizeof data)) << streamed;
  // Only the first load reached the engine; the repeated name and the two streamed names were
  // turned away before it.
  EXPECT_EQ(CallsWith("RegisterWaveBank"), 1u);
  EXPECT_FALSE(system_->LoadWaveBank("D:\\..\\outside.xwb", 250));
  EXPECT_FALSE(system_->LoadWaveBank("..\\outside.xwb", 250));
  EXPECT_TRUE(system_->LoadWaveBankFromMemory("Shell-Mem", data, sizeof data));
  // Bytes that are no wave bank are refused by name before the engine sees
  // them.
  std::vector<std::string> warnings;
  SetLogSink([&](LogLevel level, const char*, const std::string& text) {
    if (level == LogLevel::Warning) warnings.push_back(text);
  });
  const uint8_t other[16] = {'R', 'I', 'F', 'F'};
  EXPECT_FALSE(system_->LoadWaveBankFromMemory("Other-Mem", other, sizeof other));
  // Three bytes of the good data end before its four-byte signature does, so the length has to be
  // checked before the compare.
  EXPECT_FALSE(system_->LoadWaveBankFromMemory("Short-Mem", data, 3));
  SetLogSink(nullptr);
  EXPECT_EQ(warnings,
            (std::vector<std::string>{"wave bank Other-Mem refused: it has no wave bank signature",
                                      "wave bank Short-Mem refused: it has no wave bank signature"}));
  EXPECT_EQ(CallsWith("RegisterWaveBank"), 2u);
  // An empty keep list drops every bank, including the two accepted above.
  system_->KeepWaveBanks(nullptr, 0);
  EXPECT_TRUE(system_->Banks().empty());
  struct Case {
    uint64_t available;
    float pressure;
  };
  // With 2 MiB available there is no pressure, with 512 KiB half, and with nothing left the full
  // 1.
  for (const Case& c : {Case{2u << 20, 0.0f}, Case{512u << 10, 0.5f}, Case{0, 1.0f}})
    EXPECT_FLOAT_EQ(CSoundSystem::MemoryPressureFor(c.available), c.pressure);
}

}  // namespace
