// The text panels: subtitles built into bracketed lines with the speaker,
// "<break>" and "<bleep>" handling, timing by marks or by the duration,
// release one message at a time, the fades and the fifteen-line ring, the
// rectangle's motion and drawing (none during a replay).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/game_status.h"
#include "core/locale/language.h"
#include "core/locale/localized_text.h"
#include "hud/hud_message_list.h"
#include "hud/hud_settings.h"
#include "hud/text_panel.h"
#include "render/font_test_support.h"
#include "shell/shell_services.h"

namespace {

// The speaker and the alternative line are passed around as CrcString hashes of these names, the
// same hashes the text table is built from, so a renamed key changes the table and the lookups
// together.
const char* const kSpeaker = "names.sarge";
const char* const kAlternative = "lines.alt";

// The hashes are sorted, so which of the two keys comes first depends on their values and not on
// the order written here.
std::vector<uint32_t> Keys() {
  std::vector<uint32_t> keys = {CrcString(0, kSpeaker), CrcString(0, kAlternative)};
  std::sort(keys.begin(), keys.end());
  return keys;
}
// Places each text at the index of its key in the sorted list. Filling the vector in a fixed order
// could give the speaker's key the text "Whole line".
std::vector<std::u16string> Texts(const std::u16string& speaker) {
  std::vector<std::u16string> texts(2);
  const std::vector<uint32_t> keys = Keys();
  for (size_t i = 0; i < keys.size(); ++i)
    texts[i] = keys[i] == CrcString(0, kSpeaker) ? speaker : u"Whole line";
  return texts;
}

// Each test gets a fresh panel from x 120 to 480, a font of 8-pixel characters and a two-key text
// table in English and French. The language, the subtitle switch and the profanity option are
// shared by the whole process, so TearDown has to put them back.
class TextPanelTest : public ::testing::Test {
 protected:
  TextPanelTest()
      : fonts_({{"CONSOLE.fnt", TestFontFile(TestFontCharacters(), 8, 16)},
                {"English.ui", Utf16Texts(Texts(u"Sarge"))},
                {"French.ui", Utf16Texts(Texts(u"Sergent"))}}),
        panel_(120, 480, 362, 362, 0xFFFFFFFFu, 0xFF000000u, 0x80000000u, 0) {}
  void SetUp() override {
    section_ = TableSection(Keys());
    ASSERT_TRUE(ReadLocalizedTextTable(reinterpret_cast<const uint8_t*>(section_.data()),
                                       static_cast<uint32_t>(section_.size()), &table_));
    SetLanguage(kLanguageEnglish);
    // The texts are loaded after the language is set. A test that switches language has to load
    // again, or the speaker's name stays in the earlier language.
    LoadLocalizedText(&table_);
    ASSERT_NE(CFontManager::FindOrLoad(CrcString(0, "CONSOLE")), nullptr);
    panel_.SetConsoleStyle();
    ASSERT_NE(panel_.font, nullptr);
    // Saved before the tests change them, because both settings live outside the fixture and would
    // carry over into later tests.
    previous_subtitles_ = CTextPanel::subtitles;
    previous_profanity_ = CurrentAudioOptions().profanityFilter;
    CTextPanel::SetSubtitlesEnabled(true);
  }
  void TearDown() override {
    panel_.Reset();
    FreeLocalizedTextTable(&table_);
    SetLanguage(kLanguageEnglish);
    CTextPanel::SetSubtitlesEnabled(previous_subtitles_);
    CurrentAudioOptions().profanityFilter = previous_profanity_;
  }
  // The texts of the message's pending line records.
  static std::vector<std::u16string> Pending(const CTextPanel::Message& message) {
    // A line record holds no text of its own, only a first index and a count into the message's
    // text, so each line is cut out of that string here.
    std::vector<std::u16string> out;
    for (const CTextPanel::LineRecord& r : message.pending)
      out.push_back(message.text.substr(static_cast<size_t>(r.first), static_cast<size_t>(r.count)));
    return out;
  }
  // Queues a subtitle without an alternative key. With speaker 0 the line is bracketed but has no
  // name, as in "[second]".
  void Subtitle(const std::u16string& text, float duration, uint32_t speaker = 0,
                const std::vector<uint8_t>& marks = {}) {
    panel_.AddSubtitle(speaker, SubtitleRecord{marks, text}, duration, 0);
  }

  // Declared before panel_, so the font and text files are there when the panel is built and go
  // away only after it.
  FontFixture fonts_;
  CTextPanel panel_;
  LocalizedTextTable table_;
  std::string section_;
  bool previous_subtitles_ = false;
  uint8_t previous_profanity_ = 0;
};

TEST_F(TextPanelTest, SubtitlesAreBracketedWithTheSpeakerAndSplitAtBreaks) {
  struct Case {
    int32_t language;
    const char16_t* text;
    std::vector<std::u16string> lines;
  };
  const Case cases[] = {
      {kLanguageEnglish, u"Go<break>Now", {u"[Sarge: Go]", u"[Sarge: Now]"}},
      // Only the first line has the space before the colon.
      {kLanguageFrench, u"Allez<BREAK>Vite", {u"[Sergent : Allez]", u"[Sergent: Vite]"}},
      // Spaces, tabs and U+3000 before a break and at the end are trimmed.
      {kLanguageEnglish, u"Hold \t\u3000<break>Fire  ", {u"[Sarge: Hold]", u"[Sarge: Fire]"}},
  };
  for (const Case& c : cases) {
    panel_.Clear();
    SetLanguage(c.language);
    LoadLocalizedText(&table_);
    Subtitle(c.text, 4.0f, CrcString(0, kSpeaker));
    ASSERT_EQ(panel_.queue.size(), 1u);
    EXPECT_EQ(Pending(panel_.queue.front()), c.lines) << static_cast<int>(c.language);
    EXPECT_EQ(panel_.queue.front().text.back(), u'\0');
  }
}

// A nonzero profanityFilter lets the word through and 0 hides it, the reverse of what the name
// suggests. Tags are matched in either case, and AddText hides words by the same rule as subtitles
// but adds no brackets.
TEST_F(TextPanelTest, BleepedWordsHideOnlyForEnglishWithoutStrongLanguage) {
  struct Case {
    int32_t language;
    uint8_t allowed;
    const char16_t* line;
  };
  const Case cases[] = {
      {kLanguageEnglish, 0, u"[Oh #### it]"},
      {kLanguageEnglish, 1, u"[Oh damn it]"},
      {kLanguageFrench, 0, u"[Oh damn it]"},
  };
  for (const Case& c : cases) {
    for (const char16_t* text : {u"Oh <bleep>damn</bleep> it", u"Oh <BLEEP>damn</BleeP> it"}) {
      panel_.Clear();
      SetLanguage(c.language);
      CurrentAudioOptions().profanityFilter = c.allowed;
      Subtitle(text, 1.0f);
      ASSERT_EQ(panel_.queue.size(), 1u);
      EXPECT_EQ(Pending(panel_.queue.front()), std::vector<std::u16string>{c.line});
    }
    panel_.Clear();
    panel_.AddText(u"a <bleep>damn</bleep> b");
    // The length 9 is given because the stored text ends in a terminator, which a plain literal
    // would lose. The record's count of 8 leaves the terminator out.
    EXPECT_EQ(panel_.queue.front().text, c.language == kLanguageEnglish && c.allowed == 0
                                             ? std::u16string(u"a #### b\0", 9)
                                             : std::u16string(u"a damn b\0", 9));
    EXPECT_EQ(panel_.queue.front().pending.front().count, 8);
    EXPECT_EQ(panel_.queue.front().pending.front().duration, 100.0f);
  }
}

// A line not timed by a mark lasts the whole duration plus one second. Two such lines start
// together, while three lines over 6 s start at 0, 2 and 4 and each last 7 s.
TEST_F(TextPanelTest, LinesWithoutMarksShareTheDurationAndMarksTimeTheFirstLines) {
  struct Case {
    const char16_t* text;
    float duration;
    std::vector<uint8_t> marks;
    std::vector<std::pair<float, float>> timing;  // start, duration
  };
  // A mark block is a count byte, then two bytes per mark, low byte first: the low three bits are
  // the kind, the rest is hundredths of a second. So 150 << 3 is 1200, stored as 176 and 4, and
  // reads back as kind 0 at 1.5 s. Each mark ends one line and starts the next.
  const Case cases[] = {
      {u"One<break>Two", 3.0f, {}, {{0.0f, 4.0f}, {0.0f, 4.0f}}},
      {u"One<break>Two<break>Three", 6.0f, {}, {{0.0f, 7.0f}, {2.0f, 7.0f}, {4.0f, 7.0f}}},
      // Marks of kind 0 at 1.5 s and 2.5 s; a mark of kind 1 is skipped.
      {u"One<break>Two<break>Three", 6.0f, {3, 150 << 3 & 0xFF, 150 << 3 >> 8, 1, 0, 250 << 3 & 0xFF, 250 << 3 >> 8},
       {{0.0f, 1.5f}, {1.5f, 1.0f}, {2.5f, 7.0f}}},
      // A count larger than the block reads the marks that are there.
      {u"One<break>Two", 2.0f, {100, 100 << 3 & 0xFF, 100 << 3 >> 8, 7}, {{0.0f, 1.0f}, {1.0f, 3.0f}}},
  };
  for (const Case& c : cases) {
    panel_.Clear();
    Subtitle(c.text, c.duration, 0, c.marks);
    ASSERT_EQ(panel_.queue.size(), 1u);
    std::vector<std::pair<float, float>> timing;
    for (const CTextPanel::LineRecord& r : panel_.queue.front().pending) timing.emplace_back(r.start, r.duration);
    EXPECT_EQ(timing, c.timing);
  }
}

// The alternative text replaces the subtitle's own, so its "<break>" plays no part. The line lasts
// exactly the given 5 s, without the extra second that split lines get.
TEST_F(TextPanelTest, AnAlternativeKeyGivesOneWholeLineAndAnEmptyTextQueuesNothing) {
  panel_.AddSubtitle(CrcString(0, kSpeaker), SubtitleRecord{{}, u"ignored<break>text"}, 5.0f,
                     CrcString(0, kAlternative));
  ASSERT_EQ(panel_.queue.size(), 1u);
  const CTextPanel::Message& message = panel_.queue.front();
  ASSERT_EQ(message.pending.size(), 1u);
  // "[Sarge: " is 8 characters, "Whole line" 10 and the bracket 1, so 19 and the terminator make
  // 20. Unlike a split line, this record counts the terminator.
  EXPECT_EQ(message.text, std::u16string(u"[Sarge: Whole line]\0", 20));
  EXPECT_EQ(message.pending.front().count, 20);  // with the terminator
  EXPECT_EQ(message.pending.front().duration, 5.0f);
  panel_.AddSubtitle(0, SubtitleRecord{{}, u""}, 5.0f, 0);
  EXPECT_EQ(panel_.queue.size(), 1u);
}

// The long text is 59 characters, 61 with brackets, so at 45 to a line it becomes two records when
// it is queued. The first update releases only one of them.
TEST_F(TextPanelTest, AWideLineWrapsAndIsCentredAndReleasedOneMessageAtATime) {
  // 360 pixels hold 45 characters of 8 pixels.
  Subtitle(u"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll", 1.0f);
  Subtitle(u"second", 1.0f);
  ASSERT_EQ(panel_.queue.front().pending.size(), 2u);
  // The second message waits until the first has no pending lines; then
  // the walk goes on to it in the same frame.
  panel_.Update(0.0f);
  EXPECT_EQ(panel_.shown_count, 1);
  panel_.Update(0.0f);
  EXPECT_EQ(panel_.shown_count, 3);
  EXPECT_EQ(panel_.emitted, 3u);
  const CTextPanel::ShownLine& line = panel_.lines[panel_.newest];
  // "[second]" is 64 pixels wide, so x is (480 - 64 + 120) / 2 = 268, which is the panel's middle,
  // 300, less half the text.
  EXPECT_EQ(line.x, (480 - 8 * 8 + 120) / 2);  // "[second]" centred
  EXPECT_EQ(std::u16string(line.text, static_cast<size_t>(line.count)), u"[second]");
}

TEST_F(TextPanelTest, FadesRaiseAndLowerTheLinesAndTheSixteenthLineReplacesTheOldest) {
  panel_.AddText(u"x");
  panel_.Update(0.0f);
  ASSERT_EQ(panel_.shown_count, 1);
  CTextPanel::ShownLine& line = panel_.lines[panel_.newest];
  // The 100 s that AddText gives, plus one second, is scaled by 0.6, so the line is due to stay
  // 60.6 s.
  EXPECT_EQ(line.duration, 101.0f * 0.6f);
  panel_.Update(0.1f);
  EXPECT_FLOAT_EQ(line.alpha, 0.5f);
  panel_.Update(0.1f);
  EXPECT_FLOAT_EQ(line.alpha, 1.0f);
  // The age is moved close to the end to avoid a minute of updates. The next 0.5 s brings it to
  // its duration and takes alpha from 1 to 0.5, and 0.6 s more removes the line. Fading in is
  // faster, 0.2 s in all.
  line.age = line.duration - 0.5f;
  panel_.Update(0.5f);
  EXPECT_FLOAT_EQ(line.alpha, 0.5f);
  panel_.Update(0.6f);
  EXPECT_EQ(panel_.shown_count, 0);
  // One text wrapped into sixteen pieces: the sixteenth overwrites the
  // oldest of the fifteen entries.
  panel_.Clear();
  std::u16string words;
  // Each word is 40 characters, so two never fit in a line of 45 and every word becomes its own
  // piece, from "a" to "p".
  for (int i = 0; i < 16; ++i) words += std::u16string(40, static_cast<char16_t>(u'a' + i)) + u" ";
  panel_.AddText(words.c_str());
  const uint32_t before = panel_.emitted;
  panel_.Update(0.0f);
  EXPECT_EQ(panel_.emitted - before, 16u);
  EXPECT_EQ(panel_.shown_count, CTextPanel::kShownCapacity);
  EXPECT_EQ(panel_.lines[panel_.newest].text[0], u'p');
  // In a full ring the entry after the newest is the oldest. "p" has overwritten "a", so "b" is
  // found there.
  const CTextPanel::ShownLine& oldest = panel_.lines[(panel_.newest + 1) % CTextPanel::kShownCapacity];
  EXPECT_EQ(oldest.text[0], u'b');
  // A later line never leaves before the one above it.
  EXPECT_GE(panel_.lines[panel_.newest].duration, oldest.duration);
}

// The edge moves 5 pixels per update, even with no time passed. From 340 it reaches 360, where
// another step would pass the requested 362, so it stays and the target reads 360 as well.
TEST_F(TextPanelTest, TheShownRectangleStepsTowardsTheTargetAndStopsShort) {
  panel_.SetRect(120, 480, 362, 362, false);
  panel_.shown[2] = panel_.shown[3] = 340;
  std::vector<int32_t> steps;
  for (int i = 0; i < 5; ++i) {
    panel_.Update(0.0f);
    steps.push_back(panel_.shown[3]);
  }
  EXPECT_EQ(steps, (std::vector<int32_t>{345, 350, 355, 360, 360}));
  EXPECT_EQ(panel_.target[3], 360);
}

TEST_F(TextPanelTest, RenderDrawsTheBackgroundAndLinesButNothingDuringAReplayOrWithoutSubtitles) {
  panel_.AddText(u"shown");
  panel_.Update(0.0f);
  panel_.Update(0.2f);
  struct Case {
    bool subtitles;
    bool replay;
    uint32_t drawn;
  };
  for (const Case& c : {Case{true, false, 1}, Case{false, false, 0}, Case{true, true, 0}}) {
    CTextPanel::SetSubtitlesEnabled(c.subtitles);
    CGameStatus& status = CGameStatus::Get();
    CBitBuffer* saved = status.playback_buffer;
    // Only a non-null playback buffer is needed to signal a replay. The panel's address is no real
    // bit buffer, so the saved pointer goes back as soon as the frame ends.
    if (c.replay) status.playback_buffer = reinterpret_cast<CBitBuffer*>(&panel_);
    const uint32_t before = panel_.drawn;
    fonts_.StartRecording();
    fonts_.Renderer().BeginFrame();
    panel_.Render();
    fonts_.Renderer().EndFrame();
    status.playback_buffer = saved;
    EXPECT_EQ(panel_.drawn - before, c.drawn);
    EXPECT_EQ(fonts_.Draws().empty(), c.drawn == 0);
  }
}

// Reset leaves the panel without a font. Messages are still queued and run out with time, so the
// queue empties although no line is shown.
TEST_F(TextPanelTest, WithoutAFontNothingIsEmittedAndTheMessagesLeave) {
  panel_.Reset();
  Subtitle(u"One<break>Two", 2.0f);
  ASSERT_EQ(panel_.queue.size(), 1u);
  EXPECT_EQ(panel_.queue.front().pending.size(), 1u);  // the last line is not recorded
  for (int i = 0; i < 3; ++i) panel_.Update(1.0f);
  EXPECT_EQ(panel_.queue.size(), 0u);
  EXPECT_EQ(panel_.emitted, 0u);
}

// The tickers are shared objects, so configuring them with default settings first shows that
// absent values overwrite what was there. FrontEndTicker is not touched by the configuration.
TEST(HUDTickers, TheHUDTickersTakeTheirSectionsAndTheFrontEndTickerKeepsItsValues) {
  HUDSettingsRecord settings;
  ConfigureHUDTickers(settings);
  // Without the keys: the settings' defaults, not the construction values.
  EXPECT_EQ(SubtitleTicker().speed, 0.0f);
  EXPECT_EQ(MessageTicker().spacing, 0.0f);
  settings.SubtitleTickerSpeed = 40.0f;
  settings.SubtitleTickerPos = 440.0f;
  settings.MessageTickerColor = 0xFFE28A0Cu;
  settings.MessageTickerSpace = 48.0f;
  ConfigureHUDTickers(settings);
  EXPECT_EQ(SubtitleTicker().position, 440.0f);
  EXPECT_EQ(SubtitleTicker().speed, 40.0f);
  EXPECT_EQ(MessageTicker().colour, 0xFFE28A0Cu);
  EXPECT_EQ(MessageTicker().spacing, 48.0f);
  EXPECT_EQ(FrontEndTicker().speed, 40.0f);
  EXPECT_EQ(FrontEndTicker().spacing, 40.0f);
  SubtitleTicker().Post(u"line", 640.0f);
  // Resetting does not return to the configured values: the position goes from 440 to 0, the
  // colour to white, and the posted line is dropped. The settings have to be applied again
  // afterwards.
  ResetHUDTickers();
  EXPECT_EQ(SubtitleTicker().speed, 40.0f);
  EXPECT_EQ(SubtitleTicker().position, 0.0f);
  EXPECT_EQ(SubtitleTicker().Count(), 0u);
  EXPECT_EQ(MessageTicker().colour, 0xFFFFFFFFu);
}

}  // namespace
