// The in-engine cinematic's command table: the keyword table, the reading
// and linking of rows into tracks, the schedule of the tracks and the
// command kinds that need no level.
#include "cinematics/cinematic_track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cinematics/cinematic.h"
#include "cinematics/cinematic_keywords.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/cinematic_speech.h"
#include "cinematics/cinematic_test_files.h"
#include "cinematics/timed_cinematic.h"
#include "cinematics/ambient_cinematic.h"
#include "audio/sound_system.h"
#include "characters/character_speech.h"
#include "core/debug/log_capture.h"
#include "core/locale/language.h"
#include "core/text/crc_string.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/bank_format.h"
#include "shell/shell_services.h"

namespace {

// Requests name the cinematic by this hash of the block name that LoadScene writes.
constexpr uint32_t kScene = CrcStringConst("scene");

// Runs one cinematic made from a few table rows through the real manager. StartScene writes the
// rows into the level file, loads it, starts the scene and steps one frame; a test then calls
// Frame and reads the tracks through FindTrack. The event is followed by id_, since it leaves the
// running list once it is over.
class CinematicTrackTest : public CinematicFileTest {
 protected:
  CCinematicManager& M() { return CCinematicManager::Get(); }
  // The level file holds one cinematic "scene" with these rows (and the
  // conditions); it is started, loaded at once and made to run.
  void LoadScene(const std::string& rows, const std::vector<std::vector<uint32_t>>& conditions = {}) {
    CinematicBlockSource block = TestBlock("scene");
    // The given rows replace the one TestBlock brings. Counting columns from 0, a row holds its
    // key, its keyword and the arguments; columns 6 and 7 name the tracks it depends on, 8 is the
    // delay, 10 the radius, and a condition list's number comes last.
    block.command_text = rows;
    block.conditions = conditions;
    CinematicFileContent level;
    level.blocks = {block};
    WriteCin("testlvl.CIN", level);
    WriteCin("common.CIN", CinematicFileContent{});
    LoadBoth();
  }
  CCinematic* StartScene(const std::string& rows, const std::vector<std::vector<uint32_t>>& conditions = {}) {
    LoadScene(rows, conditions);
    // The closing true has the definition loaded at once and puts the event in the queue; with
    // false it would stay pending until enough polls had loaded it.
    id_ = M().StartCinematic(new CCinematicRequest(nullptr, kScene, false, true, false, false, false, false, false,
                                                   false, false, false, -1.0f, false, 0, true));
    if (id_ < 0) return nullptr;
    // UpdatePlaying comes before UpdateQueued, so this frame only moves the scene from the queue
    // to the running list. Its first update, in which the tracks begin, is the first Frame of the
    // test itself.
    Frame();
    CCinematicEvent* event = M().FindRunningEvent(id_);
    return event != nullptr ? event->AsCinematic() : nullptr;
  }
  // The order carries meaning: the fade is stepped last, so a rate that a FADE row sets in
  // UpdatePlaying already takes effect in the same frame. The shortest-fade cases depend on that.
  void Frame(float dt = 1.0f / 30.0f) {
    M().UpdateLoads();
    M().UpdatePlaying(dt);
    M().UpdateQueued(dt);
    M().UpdateFade(dt);
  }
  bool Running() const { return CCinematicManager::Get().FindRunningEvent(id_) != nullptr; }
  // Tracks are kept under the hash of the row's key, so FindTrack needs this value and not the
  // text.
  static uint32_t Key(const char* name) { return CrcString(0, name); }
  int32_t id_ = -1;
};

TEST(CinematicKeywords, EveryKeywordGivesItsKindAndAnyOtherWordKindOne) {
  for (const CinematicKeyword& keyword : kCinematicKeywords) {
    EXPECT_EQ(CommandKindFromKeyword(CrcString(0, keyword.text)), keyword.kind) << keyword.text;
    EXPECT_EQ(keyword.hash, CrcString(0, keyword.text)) << keyword.text;
  }
  struct Case {
    const char* word;
    // An unknown or empty word is no error but comes out as kind 1, so the result alone cannot
    // tell a misspelt keyword from a real row of that kind. Either spelling of "Animation" gives
    // 0.
    int32_t kind;
  } cases[] = {{"Animation", 0}, {"animation", 0}, {"disablekillcam", 26}, {"SPEECH", 1}, {"nonsense", 1}, {"", 1}};
  for (const Case& c : cases) EXPECT_EQ(CommandKindFromKeyword(CrcString(0, c.word)), c.kind) << c.word;
  // Every kind but the two ambient ones of 0..26 has a keyword of its own.
  for (int32_t kind = 0; kind < kCmdKindCount; ++kind) {
    bool found = false;
    for (const CinematicKeyword& keyword : kCinematicKeywords) found = found || keyword.kind == kind;
    EXPECT_TRUE(found) << kind;
  }
}

TEST(CinematicKeywords, KindPropertiesFollowTheTable) {
  struct Case {
    int32_t kind;
    // r3 matters for the LOOK rows: a turn claims the actor and takes control of him, a glance
    // does neither, and an unknown word such as "spin" claims him without taking control.
    uint32_t r3;
    bool claims, control, survives;
  } cases[] = {
      {kCmdAnimation, 0, true, false, true},     {kCmdSay, 0, false, false, false},
      {kCmdVehicle, 0, true, true, true},         {kCmdMove, 0, true, true, false},
      {kCmdFade, 0, false, false, false},         {kCmdRadio, 0, true, false, false},
      {kCmdSayAnimated, 0, true, false, true},    {kCmdLook, kLookTurn, true, true, true},
      {kCmdLook, kLookGlance, false, false, false}, {kCmdLook, CrcStringConst("spin"), true, false, false},
      {kCmdAnchorAnimation, 0, true, false, true}, {kCmdDisableKillCam, 0, false, false, false},
  };
  for (const Case& c : cases) {
    // The function answers the opposite question, whether the kind leaves the actor free, hence
    // the negation.
    EXPECT_EQ(!CommandKindOccupiesNoActor(c.kind, c.r3), c.claims) << c.kind;
    EXPECT_EQ(CommandKindTakesControl(c.kind, c.r3), c.control) << c.kind;
    EXPECT_EQ(CommandKindSurvivesKill(c.kind, c.r3), c.survives) << c.kind;
  }
}

TEST(CinematicPoses, RestorePoseForGivesTheOrdinaryIdle) {
  struct Case {
    int32_t pose;
    // Many poses fold into one idle, as 4 and 22 both go back to 3, while 23, 36 and 45 come back
    // unchanged. The same 34 that gives 0 in this table is kept when the second argument is true.
    int32_t restored;
  } cases[] = {{0, 0}, {1, 1}, {4, 3}, {22, 3}, {13, 1}, {17, 1}, {18, 2}, {33, 2}, {41, 2},
               {20, 0}, {34, 0}, {35, 0}, {38, 0}, {28, 27}, {30, 27}, {36, 36}, {23, 23}, {45, 45}};
  for (const Case& c : cases) EXPECT_EQ(RestorePoseFor(c.pose, false, true), c.restored) << c.pose;
  EXPECT_EQ(RestorePoseFor(34, true, true), 34);  // a civilian keeps its pose
  EXPECT_EQ(RestorePoseFor(0, false, false), 2);  // no character: kneel
}

TEST(CinematicSpeechLines, TheStarTakesTheVoiceWithinTheLine) {
  struct Case {
    const char* line;
    const char* voice;
    // The first star alone is replaced, so "a*b*c" keeps its second one. A null voice counts as an
    // empty text and simply removes the star.
    const char* expected;
  } cases[] = {{"*_hello", "sgt", "sgt_hello"},
               {"hello_*", "sgt", "hello_sgt"},
               {"a*b*c", "v", "avb*c"},
               {"plain", "sgt", "plain"},
               {"*", nullptr, ""}};
  for (const Case& c : cases) {
    // The replacement is made in place, so each line is first copied into a buffer of the full
    // line size, which is also the limit the result has to keep.
    char line[kCinematicLineSize];
    std::snprintf(line, sizeof line, "%s", c.line);
    ReplaceVoiceMark(line, c.voice);
    EXPECT_STREQ(line, c.expected) << c.line;
  }
  char line[kCinematicLineSize];
  std::snprintf(line, sizeof line, "%s", "*_end");
  // The full result would be 100 + 4 = 104 characters, and the line must be cut to leave room for
  // the terminator. The check holds only while kCinematicLineSize is at most 105; with a larger
  // buffer the whole text would fit and the expected length would no longer match.
  const std::string long_voice(100, 'v');
  ReplaceVoiceMark(line, long_voice.c_str());
  EXPECT_EQ(std::strlen(line), kCinematicLineSize - 1);
}

TEST_F(CinematicTrackTest, AnEmptyTableOrAnEmptyFirstRowFinishesAtTheFirstUpdate) {
  // In the third table the blank first row ends the reading, so the valid FADE row below it never
  // becomes a track and the roots stay empty.
  for (const char* rows : {"", "\n", ",,,\nlate,FADE,true,1\n"}) {
    CCinematic* cinematic = StartScene(rows);
    ASSERT_NE(cinematic, nullptr) << rows;
    EXPECT_TRUE(cinematic->Roots().IsEmpty()) << rows;
    Frame();
    EXPECT_FALSE(Running()) << rows;
    // The next case writes the same file name with other rows, so the loaded cinematics are
    // dropped first and LoadBoth reads the new file into an emptied manager.
    M().UnloadCinematics();
    M().Reset();
  }
}

TEST_F(CinematicTrackTest, ALaterRowWithTheSameKeyIsDroppedAndTheFirstKeepsTheKey) {
  CCinematic* cinematic = StartScene("a,FADE,true,1\na,LETTERBOX_OFF\nb,MARKER\n");
  ASSERT_NE(cinematic, nullptr);
  // Of the three rows only the second "a" goes. The key still finds the FADE track, and the two
  // roots left are "a" and "b".
  EXPECT_EQ(cinematic->rows_dropped, 1u);
  ASSERT_NE(cinematic->FindTrack(Key("a")), nullptr);
  EXPECT_EQ(cinematic->FindTrack(Key("a"))->command->kind, kCmdFade);
  EXPECT_EQ(cinematic->Roots().Count(), 2);
}

TEST_F(CinematicTrackTest, TracksNamingAMissingTargetGoWithTheirFollowersBeforeAnyLink) {
  // "b" names a target that does not exist, "c" names "b" and "d" names "c", so all three go, one
  // after the other. That "d" also names the existing "a" does not save it.
  CCinematic* cinematic = StartScene(
      "a,MARKER\n"
      "b,MARKER,,,,,,nope\n"
      "c,MARKER,,,,,,b\n"
      "d,MARKER,,,,,,a|c\n"
      "e,MARKER,,,,,a\n");
  ASSERT_NE(cinematic, nullptr);
  EXPECT_EQ(cinematic->rows_dropped, 3u);
  for (const char* gone : {"b", "c", "d"}) EXPECT_EQ(cinematic->FindTrack(Key(gone)), nullptr) << gone;
  CCinematicTrack* a = cinematic->FindTrack(Key("a"));
  ASSERT_NE(a, nullptr);
  // Only "e" may hang on "a". Had "d" been linked before the dropping was finished, "a" would
  // still hold a link to a track that is gone.
  ASSERT_EQ(a->dependents.Count(), 1);
  EXPECT_EQ(a->dependents.Head()->value->command->key, Key("e"));
  EXPECT_TRUE(a->waiters.IsEmpty());
}

TEST_F(CinematicTrackTest, AfterAllWaitsForEveryTargetAndAnAndLinkedSkipSkipsIt) {
  // "slow" is a fade that takes a while; "w" waits for both.
  CCinematic* cinematic = StartScene(
      "quick,MARKER\n"
      "slow,FADE,true,0.2\n"
      "w,MARKER,,,,,,quick|slow\n"
      "x,MARKER,,,,,,quick|&gone\n"
      "gone,Animation,nobody,wave\n");
  ASSERT_NE(cinematic, nullptr);
  CCinematicTrack* w = cinematic->FindTrack(Key("w"));
  CCinematicTrack* x = cinematic->FindTrack(Key("x"));
  ASSERT_NE(w, nullptr);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(w->command->mode, CCinematicCommand::kModeAfterAll);
  // Two targets give one entry: the first, "quick", launches the track, and the wait list holds
  // just the remaining ones, here "slow".
  ASSERT_EQ(w->wait_list.Count(), 1);
  Frame();  // begin: the roots start; "gone" has no actor and is skipped
  Frame();  // "quick" has ended: "w" and "x" are launched
  EXPECT_TRUE(cinematic->FindTrack(Key("quick"))->Has(CCinematicTrack::kEnded));
  EXPECT_TRUE(cinematic->FindTrack(Key("gone"))->Has(CCinematicTrack::kSkipped));
  Frame();
  // "w" has been launched by "quick" but is held back, since the fade of 0.2 s, about 6 frames, is
  // still running.
  EXPECT_FALSE(w->Has(CCinematicTrack::kStarted));
  EXPECT_TRUE(x->Has(CCinematicTrack::kSkipped));
  // Twelve frames are about twice the length of the fade, so the loop stops with a failed check
  // instead of running on if "w" never starts.
  for (int i = 0; i < 12 && !w->Has(CCinematicTrack::kStarted); ++i) Frame();
  EXPECT_TRUE(w->Has(CCinematicTrack::kStarted));
  EXPECT_FALSE(w->Has(CCinematicTrack::kSkipped));
}

TEST_F(CinematicTrackTest, AFollowerWithNoDelayStartsInTheUpdateItIsLaunched) {
  // Both followers are launched by the end of "a". The delay of 0.5 s, 15 frames, is all that
  // keeps "c" from starting together with "b".
  CCinematic* cinematic = StartScene(
      "a,MARKER\n"
      "b,MARKER,,,,,,a\n"
      "c,MARKER,,,,,,a,0.5\n");
  ASSERT_NE(cinematic, nullptr);
  Frame();  // a starts
  Frame();  // a ends and launches b and c; b starts in the same walk
  EXPECT_TRUE(cinematic->FindTrack(Key("b"))->Has(CCinematicTrack::kStarted));
  EXPECT_FALSE(cinematic->FindTrack(Key("c"))->Has(CCinematicTrack::kStarted));
}

TEST_F(CinematicTrackTest, AFalseConditionSkipsAtOnceAndAnyOtherPostponesBeginOnce) {
  const uint32_t kFalse = CrcStringConst("false");
  const uint32_t kSomeTrigger = CrcStringConst("some_trigger");
  {
    // The 1 at the end of the row picks the first condition list, counted from 1. "b" has no
    // condition and must start in the same update in which "a" is skipped.
    CCinematic* cinematic = StartScene("a,MARKER,,,,,,,,,,1\nb,MARKER\n", {{kFalse}});
    ASSERT_NE(cinematic, nullptr);
    Frame();
    EXPECT_TRUE(cinematic->FindTrack(Key("a"))->Has(CCinematicTrack::kSkipped));
    EXPECT_TRUE(cinematic->FindTrack(Key("b"))->Has(CCinematicTrack::kStarted));
  }
  M().UnloadCinematics();
  M().Reset();
  {
    CCinematic* cinematic = StartScene("a,MARKER,,,,,,,,,,1\nb,MARKER\n", {{kSomeTrigger}});
    ASSERT_NE(cinematic, nullptr);
    Frame();
    // The postponement holds for the whole cinematic, not just for the row with the condition: "b"
    // has none and still waits for the second update.
    EXPECT_NE(cinematic->state_bits & CCinematic::kBeginPostponed, 0);
    EXPECT_FALSE(cinematic->FindTrack(Key("b"))->Has(CCinematicTrack::kStarted));
    Frame();
    EXPECT_EQ(cinematic->state_bits & CCinematic::kBeginPostponed, 0);
    EXPECT_TRUE(cinematic->FindTrack(Key("b"))->Has(CCinematicTrack::kStarted));
  }
}

TEST_F(CinematicTrackTest, FadeRowsSetTheRateAndEndWhenTheFadeIsDone) {
  // The row gives a direction and a length in seconds. The rate is that length with a minus sign
  // for a fade from black, and a length of 0 becomes 0.0001.
  struct Case {
    const char* row;
    float rate;
  } cases[] = {{"f,FADE,true,0.5\n", 0.5f},
               {"f,FADE,true,0\n", 0.0001f},
               {"f,FADE,false,2\n", -2.0f},
               {"f,FADE,false,0\n", -0.0001f}};
  for (const Case& c : cases) {
    CCinematic* cinematic = StartScene(c.row);
    ASSERT_NE(cinematic, nullptr);
    // The fade starts from the opposite end, 0 for a fade to black and 1 for a fade from it, so
    // that it has the full way to go.
    M().fade_value = c.rate > 0.0f ? 0.0f : 1.0f;
    Frame();
    // 0.0001 s is far less than a frame, so the rate would already be back at 0 when it is read
    // here; the value reached is checked instead.
    if (c.rate == 0.0001f || c.rate == -0.0001f) {
      // The shortest fade is over at the fade step of the same frame.
      EXPECT_EQ(M().fade_value, c.rate > 0.0f ? 1.0f : 0.0f) << c.row;
    } else {
      EXPECT_FLOAT_EQ(M().fade_rate, c.rate) << c.row;
    }
    // 100 frames are about 3.3 s, enough for the longest row of 2 s, or 60 frames.
    for (int i = 0; i < 100 && Running(); ++i) Frame();
    EXPECT_FALSE(Running()) << c.row;
    EXPECT_EQ(M().fade_rate, 0.0f) << c.row;
    M().UnloadCinematics();
    M().Reset();
  }
}

TEST_F(CinematicTrackTest, SwitchRowsEndAtTheirFirstUpdate) {
  CCinematic* cinematic = StartScene(
      "k,disablekillcam,TRUE\n"
      "lb,LETTERBOX_OFF\n"
      "odd,LOOK,nobody,SPIN\n");
  ASSERT_NE(cinematic, nullptr);
  // Set to opening first, so that the negative rate seen after the update can only come from the
  // LETTERBOX_OFF row.
  M().letterbox_rate = 1.0f;
  Frame();
  EXPECT_EQ(M().kill_cam.disabled, 1);
  EXPECT_LT(M().letterbox_rate, 0.0f);
  EXPECT_TRUE(cinematic->FindTrack(Key("lb"))->Has(CCinematicTrack::kEnded));
  // None of the rows lasts beyond the first update, the LOOK with its unknown word and missing
  // actor included, so the scene is over one frame later.
  Frame();
  EXPECT_FALSE(Running());
}

TEST_F(CinematicTrackTest, AMoveWithNobodyToMoveEndsSkippedAndSkipsItsAndLinkedFollower) {
  // Without a level there is no soldier and no fire team: each movement row
  // ends and is skipped at its start, and the marker and-linked to it with
  // it.
  const char* rows[] = {
      "m,MOVE,nobody,MOVE_WLK,yard\n",
      "m,MOVE,nobody,MOVE_TELEPORT,yard\n",
      "m,MOVE_NODE,nobody,MOVE_RUN,fan,camera_bone\n",
      "m,TEAM_MOVE,BRAVO,,yard\n",
  };
  for (const char* row : rows) {
    // "hold" waits for a trigger that never comes and keeps the scene up.
    CCinematic* cinematic =
        StartScene("hold,WAIT_TRIGGER,never\nq,MARKER\n" + std::string(row) + "and,MARKER,,,,,,q|&m\n");
    ASSERT_NE(cinematic, nullptr) << row;
    CCinematicTrack* move = cinematic->FindTrack(Key("m"));
    CCinematicTrack* and_linked = cinematic->FindTrack(Key("and"));
    ASSERT_NE(move, nullptr) << row;
    ASSERT_NE(and_linked, nullptr) << row;
    Frame();
    EXPECT_TRUE(move->Has(CCinematicTrack::kEnded)) << row;
    EXPECT_TRUE(move->Has(CCinematicTrack::kSkipped)) << row;
    // In this frame "q" ends and launches the and-linked marker; one more frame gives the skip
    // time to show.
    Frame();
    Frame();
    ASSERT_TRUE(Running()) << row;
    EXPECT_TRUE(and_linked->Has(CCinematicTrack::kSkipped)) << row;
    M().StopEvent(id_);
    // The stop is carried out by later updates, so a few frames are allowed for the scene to leave
    // the running list.
    for (int i = 0; i < 4 && Running(); ++i) Frame();
    EXPECT_FALSE(Running()) << row;
  }
}

TEST_F(CinematicTrackTest, AKilledCinematicDropsTracksThatDoNotSurviveAKill) {
  // Neither row could end by now by itself: the fade needs 5 s, or 150 frames, and the trigger
  // never comes. The end one frame after the stop is therefore the kill's doing.
  CCinematic* cinematic = StartScene("slow,FADE,true,5\nwait,WAIT_TRIGGER,never\n");
  ASSERT_NE(cinematic, nullptr);
  Frame();
  Frame();
  EXPECT_TRUE(Running());
  M().StopEvent(id_);
  Frame();
  EXPECT_FALSE(Running());
  // A killed cinematic still leaves its finished mark, under the same id that StartCinematic gave
  // out.
  EXPECT_TRUE(M().IsFlagSet(id_));
}

// A row's radius (column 10) keeps it to actors near the cinematic's
// subject; without a radius, or without a subject soldier to measure from,
// every row is in range.
TEST_F(CinematicTrackTest, ARowIsInRangeWithoutARadiusOrWithoutASubjectSoldier) {
  struct Case {
    const char* radius;
    float read;
  } cases[] = {{"", 0.0f}, {"0", 0.0f}, {"-1", -1.0f}, {"5", 5.0f}, {"0.01", 0.01f}};
  for (const auto& [radius, read] : cases) {
    CCinematic* cinematic = StartScene(std::string("a,MARKER,sam,,,,,,,,") + radius + "\nb,MARKER,,,,,,a\n");
    ASSERT_NE(cinematic, nullptr) << radius;
    CCinematicTrack* a = cinematic->FindTrack(Key("a"));
    ASSERT_NE(a, nullptr) << radius;
    EXPECT_FLOAT_EQ(a->command->radius, read) << radius;
    EXPECT_TRUE(a->InRange()) << radius;
    Frame();
    EXPECT_TRUE(a->Has(CCinematicTrack::kStarted)) << radius;
    EXPECT_FALSE(a->Has(CCinematicTrack::kSkipped)) << radius;
    M().UnloadCinematics();
    M().Reset();
  }
}

TEST_F(CinematicTrackTest, TheConsoleListsEachTrackWithItsStateAndWaiters) {
  CCinematic* cinematic = StartScene("a,MARKER\nb,MARKER,,,,,,a|c\nc,FADE,true,1\n");
  ASSERT_NE(cinematic, nullptr);
  Frame();
  const std::vector<std::string> lines = cinematic->TrackLines();
  ASSERT_EQ(lines.size(), 3u);
  char a_line[96];
  std::snprintf(a_line, sizeof a_line, "track 0x%08X kind 7 running", Key("a"));
  // Finding the text at position 0 makes this a test of how the line begins, so what follows the
  // state is left open. The lines stand in the order of the rows.
  EXPECT_EQ(lines[0].rfind(a_line, 0), 0u) << lines[0];
  // "b" is launched by its first target "a", so only "c" counts it as a waiter.
  EXPECT_NE(lines[2].find("waiters 1"), std::string::npos) << lines[2];
}

}  // namespace

namespace {

// Plays a scene whose rows serve as takes and records which one comes up each time. The tests
// compare those lists to pin down how each mode picks its takes, what the repeat count adds up to
// and what a kill still lets through.
class TimedCinematicTest : public CinematicTrackTest {
 protected:
  // Plays the three-take scene (or `rows`) in the mode and returns the
  // takes in the order they were queued; killed once `kill_after` takes
  // were queued (0: never).
  std::vector<int32_t> PlayTakes(int32_t mode, int32_t repeat, size_t kill_after = 0,
                                 const std::string& rows = "t0,MARKER\nt1,MARKER\nt2,MARKER\n") {
    LoadScene(rows);
    id_ = M().StartTimedCinematic(new CCinematicRequest(nullptr, kScene, false, true, false, false, false, false,
                                                        false, false, false, false, -1.0f, false, 0, true),
                                  0.0f, 0.0f, repeat, mode);
    std::vector<int32_t> takes;
    uint32_t queued = 0;
    // A repeat count of -1 has no end of its own, so the frame limit stops the loop should a kill
    // fail.
    for (int frame = 0; frame < 400; ++frame) {
      Frame();
      CCinematicEvent* event = M().FindRunningEvent(id_);
      if (event == nullptr) {
        // During the first frames the event may not have reached the running list yet; after that,
        // not finding it means it is over.
        if (frame > 2) break;
        continue;
      }
      // The cast is sound because id_ came from StartTimedCinematic.
      auto* timed = static_cast<CTimedCinematic*>(event);
      // The counter shows a new take, not a change of current_take: a scene with one take plays
      // take 0 again and again, and each of those has to be recorded.
      if (timed->takes_queued != queued) {
        queued = timed->takes_queued;
        takes.push_back(timed->current_take);
        // A kill_after of 0 never matches, since the list holds at least one take when it is
        // compared.
        if (takes.size() == kill_after) M().StopEvent(id_);
      }
    }
    return takes;
  }
};

TEST_F(TimedCinematicTest, InOrderTakesCycleAndTheFirstTakeOfModeThreeComesOnce) {
  // With three takes and a count of 5 the order wraps round after take 2.
  EXPECT_EQ(PlayTakes(2, 5), (std::vector<int32_t>{0, 1, 2, 0, 1}));
  EXPECT_FALSE(Running());
  M().UnloadCinematics();
  M().Reset();
  const std::vector<int32_t> mode3 = PlayTakes(3, 6);
  ASSERT_EQ(mode3.size(), 6u);
  EXPECT_EQ(mode3[0], 0);
  // Mode 3 opens with take 0 and then picks among the others only.
  for (size_t i = 1; i < mode3.size(); ++i) EXPECT_NE(mode3[i], 0) << i;
}

TEST_F(TimedCinematicTest, ModeZeroUsesEveryTakeOnceACycleAndModeFourKeepsTheLastForTheEnd) {
  const std::vector<int32_t> mode0 = PlayTakes(0, 6);
  ASSERT_EQ(mode0.size(), 6u);
  for (size_t cycle = 0; cycle < 2; ++cycle) {
    // The order within a cycle is free, so each group of three is sorted before it is compared
    // with the full set.
    std::vector<int32_t> takes(mode0.begin() + 3 * cycle, mode0.begin() + 3 * cycle + 3);
    std::sort(takes.begin(), takes.end());
    EXPECT_EQ(takes, (std::vector<int32_t>{0, 1, 2})) << cycle;
  }
  M().UnloadCinematics();
  M().Reset();
  const std::vector<int32_t> mode4 = PlayTakes(4, 4);
  // The closing take comes on top of the repeat count: 4 picks that avoid take 2, then take 2
  // itself, make 5.
  ASSERT_EQ(mode4.size(), 5u);
  for (size_t i = 0; i + 1 < mode4.size(); ++i) EXPECT_NE(mode4[i], 2) << i;
  EXPECT_EQ(mode4.back(), 2);
}

TEST_F(TimedCinematicTest, ExclusionsThatCoverEveryTakeFallBackToAnyTake) {
  // One take in mode 4: the last take is the only one, and is excluded.
  EXPECT_EQ(PlayTakes(4, 3, 0, "only,MARKER\n"), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_FALSE(Running());
  M().UnloadCinematics();
  M().Reset();
  // Two takes in mode 5 after the first pick.
  const std::vector<int32_t> two = PlayTakes(5, 3, 0, "a,MARKER\nb,MARKER\n");
  ASSERT_EQ(two.size(), 4u);
  EXPECT_EQ(two.front(), 0);
  EXPECT_FALSE(Running());
}

// A repeat count of -1 plays take after take until the cinematic is
// killed; in order (mode 2) a kill ends it after the take it plays.
TEST_F(TimedCinematicTest, ARepeatCountOfMinusOneRepeatsUntilKilled) {
  struct Case {
    int32_t mode;
    size_t kill_after;
    std::vector<int32_t> takes;
  } cases[] = {{2, 4, {0, 1, 2, 0}}, {2, 7, {0, 1, 2, 0, 1, 2, 0}}, {2, 10, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0}}};
  for (const Case& c : cases) {
    EXPECT_EQ(PlayTakes(c.mode, -1, c.kill_after), c.takes) << c.mode << " " << c.kill_after;
    EXPECT_FALSE(Running()) << c.mode;
    EXPECT_TRUE(M().IsFlagSet(id_)) << c.mode;
    M().UnloadCinematics();
    M().Reset();
  }
}

TEST_F(TimedCinematicTest, AKillInModeFiveStillPlaysTheLastTakeOnce) {
  // The kill comes with the first take. Take 1 is never played, but the closing take still is,
  // unlike in mode 2, where nothing follows a kill.
  const std::vector<int32_t> takes = PlayTakes(5, -1, 1);
  ASSERT_EQ(takes.size(), 2u);
  EXPECT_EQ(takes[0], 0);
  EXPECT_EQ(takes[1], 2);
  EXPECT_FALSE(Running());
  EXPECT_TRUE(M().IsFlagSet(id_));
}

}  // namespace

namespace {

class AmbientCinematicTest : public CinematicTrackTest {
 protected:
  // The level file's "scene" with a cast record of that mode.
  void LoadSceneWithCast(const std::string& mode, float settle, float gap) {
    CinematicFileContent content;
    std::string error;
    const std::string source = "cinematic scene\n  row a,MARKER\n  cast " + mode + " " + std::to_string(settle) + " " +
                               std::to_string(gap) + " soldier_a / soldier_b\nend\n";
    // A failed assert leaves only this helper and not the test that called it, which would go on
    // without the files.
    ASSERT_TRUE(ParseCinematicSource(source, "test", ".", &content, &error)) << error;
    WriteCin("testlvl.CIN", content);
    WriteCin("common.CIN", CinematicFileContent{});
    LoadBoth();
  }
  // Not queued by the manager: the request is handed to a CAmbientCinematic, which the test then
  // holds itself or puts into a group.
  static CCinematicRequest* SceneRequest() {
    return new CCinematicRequest(nullptr, kScene, false, true, false, false, false, false, false, false, false, false,
                                 -1.0f, false, 0, false);
  }
};

TEST_F(AmbientCinematicTest, TheCastRecordSetsTheModeAndSetModeKnowsThreeKeywords) {
  LoadSceneWithCast("Active", 2.0f, 5.0f);
  // The cast record is taken up while the member is being built, so the file has to be loaded
  // before this.
  auto* member = new CAmbientCinematic(SceneRequest());
  EXPECT_EQ(member->mode, 1);
  EXPECT_FLOAT_EQ(member->settle_time, 2.0f);
  EXPECT_FLOAT_EQ(member->gap, 5.0f);
  struct Case {
    uint32_t keyword;
    // A keyword that SetMode does not know, such as "Sleepy", gives mode 0, the same as idle.
    int32_t mode;
  } cases[] = {{kAmbientIdle, 0}, {CrcStringConst("Sleepy"), 0}, {kAmbientAlert, 2}, {kAmbientActive, 1}};
  for (const Case& c : cases) {
    member->SetMode(c.keyword, 1.0f, -1.0f);
    EXPECT_EQ(member->mode, c.mode);
    EXPECT_FLOAT_EQ(member->gap, -1.0f);
  }
  // The member is in no list, so the test has to delete it, and clears leaves_record first as the
  // test support does for its own event.
  member->leaves_record = false;
  delete member;
}

TEST_F(AmbientCinematicTest, WithoutACastRecordTheMemberIsReadyButNoPlayerMeansNoRequest) {
  LoadSceneWithCast("Idle", 0.0f, -1.0f);
  // The level file has no "uncast", so the member gets no cast record and its gap is -1.
  auto* member = new CAmbientCinematic(new CCinematicRequest(nullptr, CrcStringConst("uncast"), false, true, false,
                                                            false, false, false, false, false, false, false, -1.0f,
                                                            false, 0, false));
  EXPECT_FLOAT_EQ(member->gap, -1.0f);
  EXPECT_TRUE(member->ActorsSettled(3.0f));
  EXPECT_TRUE(member->ActorsClose(false));
  EXPECT_FALSE(member->ActorsClose(true));  // no controlled unit
  auto* group = new CAmbientCinematicGroup();
  group->id = M().next_group_id++;
  // From here on the member belongs to the group and the group to the manager. The test therefore
  // ends with RemoveGroup and deletes neither of them.
  group->members.PushBack(member);
  M().groups.PushBack(group);
  // 30 steps of 0.1 s add up to 3 s of idle time, within float rounding, and even then no start is
  // requested because no player is there to be close.
  for (int i = 0; i < 30; ++i) M().UpdateGroups(0.1f);
  EXPECT_NEAR(group->idle_time, 3.0f, 1e-3f);
  EXPECT_EQ(member->start_requested, 0);
  M().RemoveGroup(group->id);
}

}  // namespace

namespace {

// The actor list keeps one entry a name: a row whose kind claims its actor
// (an animation) marks him held whatever the order of the rows, while a
// name only sounds or glances are made at stays referenced only.
TEST_F(CinematicTrackTest, AnActorNamedBySoundAndAnimationRowsIsHeldWhateverTheRowOrder) {
  const struct {
    const char* rows;
    // One claiming row is enough to turn the flag off. In the last case the glance leaves "sam"
    // free, but the turn claims him, so he is held.
    bool referenced_only;
  } cases[] = {
      {"s,SOUND_3D,sam,hello\na,Animation,sam,wave\n", false},
      {"a,Animation,sam,wave\ns,SOUND_3D,sam,hello\n", false},
      {"s,SOUND_3D,sam,hello\nt,SOUND_3D,sam,bye\n", true},
      {"g,LOOK,sam,GLANCE,dan\ns,SOUND_3D,sam,hello\n", true},
      {"g,LOOK,sam,GLANCE,dan\nt,LOOK,sam,TURN,dan\n", false},
  };
  for (const auto& c : cases) {
    CCinematic* cinematic = StartScene(c.rows);
    ASSERT_NE(cinematic, nullptr) << c.rows;
    int entries = 0;
    for (const CCinematicActorRef& ref : cinematic->ActorRefs()) {
      // The LOOK rows also name "dan", whose entry is of no interest here.
      if (ref.name_hash != CrcStringConst("sam")) continue;
      ++entries;
      EXPECT_EQ((ref.flags & CCinematic::kRefReferencedOnly) != 0, c.referenced_only) << c.rows;
    }
    EXPECT_EQ(entries, 1) << c.rows;
    M().UnloadCinematics();
    M().Reset();
  }
}

}  // namespace

namespace {

// A radio report row of the scene played through a sound system over the
// call recorder: the line's cue is the bank's prefix, the line and its
// variant, or its clean form while strong language is hidden; the track
// lasts as long as the cue.
class CinematicReportTest : public CinematicTrackTest {
 protected:
  void SetUp() override {
    CinematicTrackTest::SetUp();
    // The recorder has to be in place before the sound system is created and initialised. The
    // previous device is kept, since it is shared by the whole process.
    previous_ = platform::SetAudioDevice(&engine_);
    system_ = CSoundSystem::Create();
    ASSERT_TRUE(system_->Init());
    ClearLipSyncTracks();
    kept_filter_ = CurrentAudioOptions().profanityFilter;
    kept_language_ = GetLanguage();
    SetLanguage(kLanguageEnglish);
    log_ = std::make_unique<LogCapture>();
  }
  void TearDown() override {
    log_.reset();
    CurrentAudioOptions().profanityFilter = kept_filter_;
    SetLanguage(kept_language_);
    ClearLipSyncTracks();
    // The system is shut down while the recorder is still the current device; engine_ goes away
    // with the fixture, so the previous device has to be back by then.
    system_->Shutdown();
    platform::SetAudioDevice(previous_);
    CinematicTrackTest::TearDown();
  }
  void LoadBank(const std::string& name, const std::vector<std::pair<std::string, uint32_t>>& cues) {
    std::vector<SoundBankCueSource> sources;
    for (const auto& [cue_name, length_ms] : cues) {
      SoundBankCueSource cue;
      cue.name = cue_name;
      cue.entry.category = 2;
      cue.entry.length_ms = length_ms;
      sources.push_back(cue);
    }
    // The images are kept for the whole test so that the bytes given to the sound system stay
    // valid. When images_ grows, the inner vectors are moved and their bytes stay where they are.
    images_.push_back(BuildSoundBankImage(name, sources, false, 0));
    ASSERT_TRUE(system_->LoadSoundBankFromMemory(images_.back().data(), static_cast<uint32_t>(images_.back().size())));
  }
  std::string Joined() const { return log_->Joined(); }
  // The frames of 1/30 s until the track has ended (at most 100).
  int FramesUntilEnded(const CCinematicTrack& track) {
    // Counting starts at 1 because the test has already run the frame in which the track began.
    int frames = 1;
    while (!track.Has(CCinematicTrack::kEnded) && frames < 100) {
      Frame();
      ++frames;
    }
    return frames;
  }
  // The log's report line of the scene, or "" when none was logged.
  std::string ReportLine() const {
    for (const std::string& line : log_->lines)
      if (line.find("report line") != std::string::npos) return line.substr(line.find("report line"));
    return "";
  }
  platform::RecordingAudioDevice engine_;
  platform::IAudioDevice* previous_ = nullptr;
  CSoundSystem* system_ = nullptr;
  std::vector<std::vector<uint8_t>> images_;
  std::unique_ptr<LogCapture> log_;
  uint8_t kept_filter_ = 0;
  int32_t kept_language_ = 0;
};

TEST_F(CinematicReportTest, TheReportsCueTakesItsBankVariantAndCleanFormAndTheTrackLastsAsLongAsTheCue) {
  LoadBank("Speech", {{"orders", 400}});
  struct Entry {
    const char* line;
    int32_t bank_kind;
    int32_t variant;
    uint8_t clean_flag;
  } entries[] = {{"hello", 1, 2, 0}, {"damn", 1, 0, 1}, {"dang", 1, 0, 1}, {"orders", 0, 0, 0}, {"contact", 7, 0, 0}};
  // The bank kind picks the prefix: 0 gives Speech, 1 Cinematic and 7 Common. A variant of 2 adds
  // ".2" to the cue, and 0 adds nothing.
  for (const Entry& e : entries) {
    LipSyncEntry entry;
    entry.line_hash = CrcString(0, e.line);
    entry.bank_kind = e.bank_kind;
    entry.variant = e.variant;
    entry.subtitle_flag = e.clean_flag;
    entry.subtitle = u"text";
    AddLipSyncTrack(entry);
  }
  struct Case {
    const char* line;
    uint8_t filter;  // the profile's "strong language" setting
    const char* logged;
    // One more than the length times 30: 0.70 s is 21 frames, and the starting frame makes 22.
    // "damn" runs for its plain cue's 500 ms even when "damn.c", with 450 ms, is chosen. "dang"
    // has no clean cue in the bank and plays as it is.
    int frames;  // the frames of 1/30 s the report track runs
  } cases[] = {
      {"hello", 0, "report line \"hello.2\" (cue Cinematic::hello.2, 0.70 s)", 22},
      {"damn", 0, "report line \"damn\" (cue Cinematic::damn.c, 0.50 s)", 16},
      {"damn", 1, "report line \"damn\" (cue Cinematic::damn, 0.50 s)", 16},
      {"dang", 0, "report line \"dang\" (cue Cinematic::dang, 0.60 s)", 19},
      {"orders", 0, "report line \"orders\" (cue Speech::orders, 0.40 s)", 13},
      {"contact", 0, "report line \"contact\" (cue Common::contact, 0.90 s)", 28},
  };
  for (const Case& c : cases) {
    CurrentAudioOptions().profanityFilter = c.filter;
    // ReportLine returns the first match, so the lines of the previous case must be gone.
    log_->lines.clear();
    // Unloading the cinematics takes the cinematic and the common bank
    // with them.
    LoadBank("Cinematic", {{"hello.2", 700}, {"hello", 300}, {"damn", 500}, {"damn.c", 450}, {"dang", 600}});
    LoadBank("Common", {{"contact", 900}});
    // "hold" waits for a trigger that never comes and keeps the scene up.
    CCinematic* cinematic =
        StartScene(std::string("hold,WAIT_TRIGGER,never\nr,SAY,REPORT,") + c.line + "\nafter,MARKER,,,,,,r\n");
    ASSERT_NE(cinematic, nullptr) << c.line;
    Frame();
    EXPECT_EQ(ReportLine().rfind(c.logged, 0), 0u) << Joined();
    CCinematicTrack* report = cinematic->FindTrack(Key("r"));
    CCinematicTrack* after = cinematic->FindTrack(Key("after"));
    ASSERT_NE(report, nullptr);
    // The cue's length in frames, give or take the frame the timer passes 0.
    EXPECT_NEAR(FramesUntilEnded(*report), c.frames, 1) << c.line;
    EXPECT_FALSE(report->Has(CCinematicTrack::kSkipped)) << c.line;
    // The marker is launched when the report ends and needs another frame to end itself.
    Frame();
    ASSERT_TRUE(Running()) << c.line;
    EXPECT_TRUE(after->Has(CCinematicTrack::kEnded)) << c.line;
    M().StopEvent(id_);
    for (int i = 0; i < 4 && Running(); ++i) Frame();
    M().UnloadCinematics();
    M().Reset();
  }
}

// A report line no face entry knows plays and shows nothing and ends at
// once; one whose cue no bank holds ends as soon, its subtitle shown for
// one second.
TEST_F(CinematicReportTest, AReportWithoutItsFaceEntryOrItsCueEndsAtOnce) {
  LipSyncEntry entry;
  entry.line_hash = CrcString(0, "silent");
  // Kind 1 points to the Cinematic bank, which this test never loads, so the cue has a length of
  // 0.
  entry.bank_kind = 1;
  entry.subtitle = u"quiet";
  AddLipSyncTrack(entry);
  struct Case {
    const char* line;
    const char* logged;
    bool subtitled;  // a subtitle of the report's speaker for 1 s
    int most_frames;
  } cases[] = {{"unknown", "report \"unknown\" has no face entry; nothing is played", false, 2},
               {"silent", "report line \"silent\" (cue Cinematic::silent, 0.00 s)", true, 2}};
  for (const Case& c : cases) {
    log_->lines.clear();
    CCinematic* cinematic = StartScene(std::string("hold,WAIT_TRIGGER,never\nr,SAY,REPORT,") + c.line + "\n");
    ASSERT_NE(cinematic, nullptr) << c.line;
    Frame();
    bool logged = false;
    for (const std::string& line : log_->lines) logged = logged || line.find(c.logged) != std::string::npos;
    // The wanted text may stand in any line of the log, so all of them are searched.
    EXPECT_TRUE(logged) << c.line;
    CCinematicTrack* report = cinematic->FindTrack(Key("r"));
    ASSERT_NE(report, nullptr);
    EXPECT_LE(FramesUntilEnded(*report), c.most_frames) << c.line;
    const std::string all = Joined();
    const size_t subtitle = all.find("subtitle of \"" + std::string(c.line) + "\" by 0x3044FA84");
    EXPECT_EQ(subtitle != std::string::npos, c.subtitled) << all;
    if (subtitle != std::string::npos) {
      // The subtitle's time ends its line, so the ten characters before the line break are
      // compared. It is shown for 1 s although the track itself is over at once.
      EXPECT_EQ(all.substr(all.find('\n', subtitle) - 10, 10), "for 1.00 s") << all;
    }
    M().StopEvent(id_);
    for (int i = 0; i < 4 && Running(); ++i) Frame();
    M().UnloadCinematics();
    M().Reset();
  }
}

}  // namespace
