// The soldier's voice record: the queue by priority, the cue names (speaker
// prefix, variant, bank prefix, bounded buffers), the kill cam's hold, the
// muted owner, the saved form with its checks, and the checksum.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_test_support.h"
#include "ai/ai_voice.h"
#include "audio/sound_test_fixture.h"
#include "characters/character_speech.h"
#include "cinematics/cinematic_manager.h"
#include "core/serial/bit_buffer.h"
#include "core/locale/language.h"
#include "core/text/crc_string.h"
#include "shell/shell_services.h"
#include "cinematics/cinematic_test_support.h"

namespace {

// Each test gets fresh soldiers, but the AI managers, lip-sync tracks, kill cam flag and load
// fault are shared by the whole process. They are therefore reset both before and after a test, so
// nothing leaks in from other suites or out to them.
class AIVoiceTest : public SoundSystemTest {
 protected:
  void SetUp() override {
    SoundSystemTest::SetUp();
    CAIManager::Get().TeardownLevel();
    CAIActionManager::Get().ResetForLevel();
    ClearLipSyncTracks();
    TakeAILoadFault();
  }
  void TearDown() override {
    // The soldiers go first, while the AI managers and the sound system are still up; keep this
    // ahead of the teardown calls below.
    soldiers_.clear();
    ClearLipSyncTracks();
    SetKillCamShowing(false);
    CAIManager::Get().TeardownLevel();
    CAIActionManager::Get().ResetForLevel();
    TakeAILoadFault();
    SoundSystemTest::TearDown();
  }
  // The reference stays valid when a test asks for more soldiers: the vector holds pointers, so
  // its growth moves those and not the soldiers. Every soldier gets the same name hash.
  CAISoldier& NewSoldier() {
    soldiers_.push_back(std::make_unique<TestSoldier>());
    soldiers_.back()->soldier.name_hash = CrcStringConst("S1");
    return soldiers_.back()->soldier;
  }
  // Copies the priorities in queue order, head first, so a test can compare the whole order at
  // once.
  static std::vector<float> Priorities(const CAIVoice& voice) {
    std::vector<float> out;
    for (const CAIVoiceLine& line : voice.Queue()) out.push_back(line.priority);
    return out;
  }
  std::vector<std::unique_ptr<TestSoldier>> soldiers_;
};

TEST_F(AIVoiceTest, LinesQueueByPriorityAndEqualOnesKeepTheirArrival) {
  CAISoldier& soldier = NewSoldier();
  // The kill cam holds every line in the queue.
  SetKillCamShowing(true);
  const char* names[] = {"a", "b", "c", "d", "e"};
  const float priorities[] = {3.0f, 5.0f, 5.0f, 1.0f, 7.0f};
  for (int i = 0; i < 5; ++i) soldier.voice.SayAt(names[i], -1, 0, priorities[i], 0, nullptr);
  EXPECT_EQ(Priorities(soldier.voice), (std::vector<float>{7.0f, 5.0f, 5.0f, 3.0f, 1.0f}));
  std::vector<std::string> order;
  for (const CAIVoiceLine& line : soldier.voice.Queue()) order.emplace_back(line.name);
  // "b" and "c" tie at 5; "b" came first and stays ahead, while "e", the last but one to be
  // outranked by none, goes to the head with its 7.
  EXPECT_EQ(order, (std::vector<std::string>{"e", "b", "c", "a", "d"}));
  // The counters are unsigned, so a zero sum means that no line has been spoken and none given up.
  EXPECT_EQ(soldier.voice.lines_spoken + soldier.voice.lines_unplayed, 0u);
  // Once the kill cam is over the first line leaves the queue.
  SetKillCamShowing(false);
  // One update takes one line, even with no time passed: five become four, and the 7 checked below
  // is the priority of "e", the former head.
  soldier.voice.Update(0.0f);
  EXPECT_EQ(soldier.voice.Queue().Count(), 4);
  EXPECT_EQ(soldier.voice.current_priority, 7.0f);
}

TEST_F(AIVoiceTest, SpeakerPrefixedNamesAndVariantsNameTheCue) {
  ASSERT_TRUE(LoadBank("Speech", {Cue("vo_soldier_hold", 500), Cue("Go.2", 300)}));
  CAISoldier& soldier = NewSoldier();
  // Prefixed: "vo_" speaker "_" name, lower-cased.
  soldier.voice.SayAt("HOLD", -1, 0, 5.0f, CAIVoiceLine::kSpeakerPrefix, nullptr);
  EXPECT_STREQ(soldier.voice.last_cue_name, "Speech::vo_soldier_hold");
  EXPECT_EQ(soldier.voice.last_cue, Hash("Speech::vo_soldier_hold"));
  // The bank gives the cue's length as 500 milliseconds; the record keeps it in seconds.
  EXPECT_FLOAT_EQ(soldier.voice.duration, 0.5f);
  EXPECT_NE(soldier.voice.CurrentLine(), nullptr);
  // The line hash covers the built, lower-cased name without the "Speech::" bank prefix, unlike
  // last_cue, which hashes the full name.
  EXPECT_EQ(soldier.voice.line_hash, Hash("vo_soldier_hold"));
  // A face-table entry of variant 2 plays the name followed by ".2"; a
  // line the table does not know is not played.
  LipSyncEntry go;
  // The table is keyed by the bare line name; the ".2" comes from the variant alone and is no part
  // of the hash.
  go.line_hash = Hash("Go");
  go.variant = 2;
  AddLipSyncTrack(go);
  // The first soldier still has "hold" as his current line, so a new one is used to have "Go"
  // start at once.
  CAISoldier& other = NewSoldier();
  other.voice.SayAt("Go", -1, 0, 5.0f, 0, nullptr);
  EXPECT_STREQ(other.voice.last_cue_name, "Speech::Go.2");
  // An unknown line is dropped and counted straight away; it does not wait in the queue behind
  // "Go", although its priority is lower.
  other.voice.SayAt("Stay", -1, 0, 1.0f, 0, nullptr);
  EXPECT_EQ(other.voice.lines_unplayed, 1u);
  EXPECT_EQ(other.voice.Queue().Count(), 0);
}

TEST_F(AIVoiceTest, AStrongLineIsSpokenCleanWhileTheFilterHidesStrongLanguage) {
  ASSERT_TRUE(LoadBank("Speech", {Cue("Damn", 500), Cue("Damn.c", 400), Cue("Dang", 300)}));
  // The options and the language outlive the test and are put back at its end. Only EXPECT checks
  // may stand in between, since a failing ASSERT would return before the restore.
  const uint8_t kept_filter = CurrentAudioOptions().profanityFilter;
  const auto kept_language = GetLanguage();
  SetLanguage(kLanguageEnglish);
  LipSyncEntry strong;
  strong.line_hash = Hash("Damn");
  strong.subtitle_flag = 1;
  AddLipSyncTrack(strong);
  LipSyncEntry no_clean = strong;
  // "Dang" is marked strong too, but the bank has no "Dang.c", so the plain cue must be played
  // rather than none.
  no_clean.line_hash = Hash("Dang");
  AddLipSyncTrack(no_clean);
  struct Case {
    // Mind the sense of the value: 0 asks for the clean cue and 1 lets the strong one through.
    uint8_t filter;  // the profile's "strong language" setting
    const char* line;
    const char* cue;
  };
  for (const Case& c : {Case{0, "Damn", "Speech::Damn.c"}, Case{1, "Damn", "Speech::Damn"},
                        Case{0, "Dang", "Speech::Dang"}}) {
    CurrentAudioOptions().profanityFilter = c.filter;
    CAISoldier& soldier = NewSoldier();
    soldier.voice.SayAt(c.line, -1, 0, 5.0f, 0, nullptr);
    EXPECT_STREQ(soldier.voice.last_cue_name, c.cue) << c.line << " filter " << int{c.filter};
    EXPECT_EQ(soldier.voice.last_cue, Hash(c.cue));
    EXPECT_NE(soldier.voice.CurrentLine(), nullptr);
  }
  CurrentAudioOptions().profanityFilter = kept_filter;
  SetLanguage(kept_language);
}

TEST_F(AIVoiceTest, CueNamesAreBuiltInABoundedBufferAndTruncationMeansNoCue) {
  char out[CAIVoice::kCueNameSize];
  ASSERT_TRUE(FormatSpeakerCueName(out, sizeof out, "S", "N"));
  EXPECT_STREQ(out, "vo_s_n");
  // The longest name that fits: the five characters of "vo_s_" and the terminator are taken off
  // the buffer size. With a 64-byte buffer that would leave 58, and one character more must fail.
  const std::string fits(sizeof out - 1 - std::strlen("vo_s_"), 'x');
  EXPECT_TRUE(FormatSpeakerCueName(out, sizeof out, "s", fits.c_str()));
  EXPECT_FALSE(FormatSpeakerCueName(out, sizeof out, "s", (fits + "x").c_str()));
  // The buffer still held the fitting name from the call before, so this shows that a failed call
  // empties it and leaves no partial cue name.
  EXPECT_STREQ(out, "");
  // A line name is kept to 63 characters and terminated.
  CAIVoiceLine line;
  const std::string longer(100, 'n');
  line.Set(longer.c_str(), -1, 0, Vector3{0, 0, 0}, 1.0f, 0);
  EXPECT_EQ(std::strlen(line.name), 63u);
}

TEST_F(AIVoiceTest, AMutedOwnerQueuesEmptyNamesThatOnlyCarryTheirLookPoint) {
  ASSERT_TRUE(LoadBank("Speech", {Cue("hold", 500)}));
  CAISoldier& soldier = NewSoldier();
  // The bank does hold "hold", so the silence checked below comes from this flag and not from a
  // missing cue.
  soldier.flag_a |= kSoldierMuted;
  const Vector3 look{10.0f, 0.0f, 0.0f};
  soldier.voice.SayAt("hold", -1, 0, 5.0f, 0, &look);
  EXPECT_EQ(soldier.voice.lines_spoken, 0u);
  EXPECT_EQ(soldier.voice.CurrentLine(), nullptr);
  EXPECT_EQ(soldier.voice.Queue().Count(), 0);
  // It turned to the look point all the same.
  EXPECT_FLOAT_EQ(soldier.body_yaw, 1.5707964f);
}

TEST_F(AIVoiceTest, TheSavedRecordReadsBackWithItsQueueAndChecksum) {
  // Holding the queue keeps both lines in it, so there is something to save.
  SetKillCamShowing(true);
  CAISoldier& soldier = NewSoldier();
  const Vector3 look{1.0f, 2.0f, 3.0f};
  soldier.voice.SayAt("first", 4, 0, 6.0f, CAIVoiceLine::kExclusive, &look);
  soldier.voice.Say("second", Vector3{4, 5, 6}, 0, 2.0f, 0, 1);
  soldier.voice.duration = 0.25f;
  soldier.voice.alert_state = 2;
  CBitBuffer buffer(4096);
  // Even passes write and odd ones read: 2 is read back by 3, and 4 by 5. Both sections share one
  // buffer, so they must be read in the order they were written, from position 0.
  for (int pass = 2; pass <= 4; pass += 2) ASSERT_TRUE(soldier.voice.Serialize(buffer, pass));
  CAISoldier& copy = NewSoldier();
  buffer.SetPosition(0);
  for (int pass = 3; pass <= 5; pass += 2) ASSERT_TRUE(copy.voice.Serialize(buffer, pass));
  EXPECT_EQ(copy.voice.GetChecksum(), soldier.voice.GetChecksum());
  EXPECT_EQ(Priorities(copy.voice), (std::vector<float>{6.0f, 2.0f}));
  EXPECT_EQ(copy.voice.alert_state, 2);
  EXPECT_STREQ(copy.voice.Queue().Head()->value.name, "first");
  EXPECT_EQ(copy.voice.Queue().Head()->value.look_point.z, 3.0f);
  // The checksum follows the queue.
  copy.voice.FlushQueue(20.0f);
  copy.voice.FlushQueue(copy.voice.current_priority);
  EXPECT_NE(copy.voice.GetChecksum(), soldier.voice.GetChecksum());
}

TEST_F(AIVoiceTest, ABadSavedRecordFailsTheLoadWithTheRecordNamed) {
  struct Case {
    const char* what;
    uint32_t count;
  };
  const Case cases[] = {
      {"a count beyond the bits left", 1000000u},
      {"a count beyond the most lines", CAIVoice::kMaxSavedLines + 1},
  };
  for (const Case& c : cases) {
    CBitBuffer buffer(256);
    // The line count is the first thing pass 3 reads, so a bad count alone is enough to test the
    // refusal.
    buffer.WriteBits(c.count, 32);
    buffer.SetPosition(0);
    CAISoldier& soldier = NewSoldier();
    EXPECT_FALSE(soldier.voice.Serialize(buffer, 3)) << c.what;
    EXPECT_TRUE(TakeAILoadFault()) << c.what;
    // A refused record must not leave a partly filled queue behind.
    EXPECT_EQ(soldier.voice.Queue().Count(), 0) << c.what;
  }
  // A stored name longer than a line holds is cut to 63 characters and
  // the fields after it are read where they were written.
  CBitBuffer buffer(4096);
  buffer.WriteString(std::string(200, 'q').c_str());
  // Were the reader to stop after 63 characters of the name, the leftover ones would be read as
  // this field; getting 7 back shows that the whole string was consumed.
  buffer.WriteBits(7, 32);
  for (int i = 0; i < 8; ++i) buffer.WriteFloat(1.0f);
  buffer.SetPosition(0);
  CAIVoiceLine line;
  ASSERT_TRUE(line.Serialize(buffer, 5));
  EXPECT_EQ(std::strlen(line.name), 63u);
  EXPECT_EQ(line.hand_signal, 7);
  // Cut short: refused.
  CBitBuffer short_buffer(4);
  short_buffer.WriteString("ab");
  short_buffer.SetPosition(0);
  // The buffer cannot hold the name together with the 32-bit field and the floats that follow it
  // in a line, so the read must report failure.
  EXPECT_FALSE(line.Serialize(short_buffer, 5));
}

}  // namespace
