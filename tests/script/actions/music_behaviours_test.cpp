// The music-state stack: the effective limits and cue from the nearest state
// down that sets them, in the music's units and clamped; the push order
// (a covered one-shot state leaves), the pop to the state below or to the
// defaults, a pop of a state not on the stack; re-arming on the trigger
// list; the level's reset; the links and top bit a save carries. The
// ambient sound behaviour's emitter silent until it fires; the fog-of-war
// record.
#include "script/actions/music_behaviours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_services.h"
#include "audio/interactive_music.h"
#include "audio/sound_emitters.h"
#include "core/math/matrix_ops.h"
#include "core/serial/bit_buffer.h"
#include "script/manual_trigger.h"
#include "script/script_test_support.h"

namespace {

// The music and the state stack are shared by the whole process, so the fixture stops and resets
// the music on both sides of each test; otherwise limits or a cue left by one test would pass for
// the result of the next.
class MusicBehavioursTest : public ScriptCoreTest {
 protected:
  void SetUp() override {
    ScriptCoreTest::SetUp();
    CInteractiveMusic::Get().Stop();
    CInteractiveMusic::Get().ResetState();
    AddManual("alarm");
  }
  void TearDown() override {
    // The base goes down first, so whatever its teardown still changes in the music is wiped by
    // the reset that follows.
    ScriptCoreTest::TearDown();
    CInteractiveMusic::Get().Stop();
    CInteractiveMusic::Get().ResetState();
  }
  static CSetMusicState* State(const char* name, std::vector<std::string> params) {
    return LoadBehaviourRecord<CSetMusicState>("[CSetMusicStateDescriptor]", name, params);
  }
  static void Set(const char* name, bool value) { CManualTrigger::SetByName(CrcString(0, name), value, 0); }
  // Limits are in the music's own units, a hundred to the percent: a record's 80 shows here as
  // 8000, and 10000 is the full range. The maximum comes first, and the case tables fill the
  // fields by position.
  struct Music {
    int32_t maximum;
    int32_t minimum;
    uint32_t cue;
  };
  static Music Now() {
    const CInteractiveMusic& music = CInteractiveMusic::Get();
    return {music.maximum, music.minimum, music.CurrentCue()};
  }
};

TEST_F(MusicBehavioursTest, ReadingKeepsTheDefaultsAndTurnsReArmingOn) {
  CSetMusicState* plain = State("plain", {});
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->Reactivates());
  EXPECT_FALSE(plain->SetsMinMax());
  EXPECT_FALSE(plain->SetsMusic());
  EXPECT_EQ(plain->MaxIntensity(), 10000);
  EXPECT_EQ(plain->MinIntensity(), 0);
  EXPECT_EQ(plain->Music(), 0u);
  // The intensities are read even though the limits stay switched off, and the getters give the
  // record's own figure: 70 here, not 7000. The scaling shows only in the music's limits.
  CSetMusicState* read = State("read", {"SetMinMax = 2", "SetMusic = 1", "Music = alarm_theme", "MaxIntensity = 70",
                                        "MinIntensity = 10", "Reactivate = 0"});
  EXPECT_FALSE(read->SetsMinMax());  // on only when exactly 1
  EXPECT_TRUE(read->SetsMusic());
  EXPECT_EQ(read->Music(), CrcStringConst("alarm_theme"));
  EXPECT_EQ(read->MaxIntensity(), 70);
  EXPECT_EQ(read->MinIntensity(), 10);
  EXPECT_FALSE(read->Reactivates());
}

TEST_F(MusicBehavioursTest, PushesAndPopsGiveTheEffectiveValuesOfTheNearestSetter) {
  const uint32_t x = CrcStringConst("theme_x");
  const uint32_t y = CrcStringConst("theme_y");
  // Inside this test the name hides the Step() that other tests call to advance the scripts.
  struct Step {
    const char* state;  // pushed, or popped with a leading '-'
    Music expected;
  };
  // Limits and cue are looked up separately. In the row that pops below the top, "a" gives 8000,
  // 2000 and x; "y_only" sets just the cue, so the limits still come from "a"; once "a" is taken
  // out nothing sets limits, leaving 10000 and 0 with cue y.
  struct Case {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"no state sets the limits", {{"y_only", {10000, 0, y}}}},
      {"a cue-only state keeps the limits below",
       {{"a", {8000, 2000, x}}, {"y_only", {8000, 2000, y}}, {"-y_only", {8000, 2000, x}}}},
      {"the top's limits win", {{"a", {8000, 2000, x}}, {"wide", {10000, 0, x}}, {"-wide", {8000, 2000, x}}}},
      {"percentages clamp to the music's range", {{"huge", {10000, 0, x}}}},
      {"popping the last state restores the defaults and keeps the cue",
       {{"a", {8000, 2000, x}}, {"-a", {10000, 0, x}}}},
      {"popping a state below the top applies the top again",
       {{"a", {8000, 2000, x}}, {"y_only", {8000, 2000, y}}, {"-a", {10000, 0, y}}}},
      {"a state not on the stack pops nothing", {{"a", {8000, 2000, x}}, {"-wide", {8000, 2000, x}}}},
  };
  for (const Case& c : cases) {
    CScriptManager::Get().ResetLevelData();
    // Popping the last state leaves its cue in place, so the music needs its own reset or one
    // case's cue would carry into the next.
    CInteractiveMusic::Get().ResetState();
    // All four are loaded for each case, but only those named in its steps are pushed. "huge"
    // covers both ends of the clamp: 30000000 times 100 is three billion, more than a signed
    // 32-bit integer holds, yet the maximum must come out as 10000, and the minimum of -5 as 0.
    CSetMusicState* states[] = {
        State("a", {"SetMinMax = 1", "MaxIntensity = 80", "MinIntensity = 20", "SetMusic = 1", "Music = theme_x"}),
        State("y_only", {"SetMusic = 1", "Music = theme_y"}),
        State("wide", {"SetMinMax = 1", "MaxIntensity = 100", "MinIntensity = 0"}),
        State("huge",
              {"SetMinMax = 1", "MaxIntensity = 30000000", "MinIntensity = -5", "SetMusic = 1", "Music = theme_x"}),
    };
    for (const Step& step : c.steps) {
      const bool pop = step.state[0] == '-';
      const uint32_t name = CrcString(0, pop ? step.state + 1 : step.state);
      // A step whose name matches none of these states changes nothing, so a misspelt name shows
      // only if the expected values differ from the step before.
      for (CSetMusicState* state : states)
        if (state->NameHash() == name) state->Activate(!pop);
      const Music now = Now();
      EXPECT_EQ(now.maximum, step.expected.maximum) << c.what << " at " << step.state;
      EXPECT_EQ(now.minimum, step.expected.minimum) << c.what << " at " << step.state;
      EXPECT_EQ(now.cue, step.expected.cue) << c.what << " at " << step.state;
    }
  }
}

TEST_F(MusicBehavioursTest, ACoveredOneShotStateLeavesTheStackAndThePopThenRestoresTheDefaults) {
  CSetMusicState* once = State("once", {"Reactivate = 0", "SetMinMax = 1", "MaxIntensity = 50", "MinIntensity = 40",
                                        "SetMusic = 1", "Music = theme_x"});
  CSetMusicState* cover = State("cover", {"SetMusic = 1", "Music = theme_y"});
  once->Activate(true);
  EXPECT_EQ(CSetMusicState::Top(), once);
  // The push drops "once" because it does not reactivate. "cover" sets only a cue, so with the
  // limits of 50 and 40 gone from the stack the maximum is back at 10000.
  cover->Activate(true);
  EXPECT_EQ(CSetMusicState::Top(), cover);
  EXPECT_EQ(cover->Below(), nullptr);
  EXPECT_FALSE(once->OnStack());
  EXPECT_EQ(Now().maximum, 10000);
  cover->Activate(false);
  EXPECT_EQ(CSetMusicState::Top(), nullptr);
  EXPECT_EQ(Now().maximum, 10000);
  EXPECT_EQ(Now().minimum, 0);
  EXPECT_EQ(Now().cue, CrcStringConst("theme_y"));
  // A state pushed again moves to the top instead of standing twice.
  CSetMusicState* again = State("again", {});
  // Both states keep the default of reactivating, so being covered does not remove them, and the
  // third push has to move "again" from under "cover".
  again->Activate(true);
  cover->Activate(true);
  again->Activate(true);
  EXPECT_EQ(CSetMusicState::Top(), again);
  EXPECT_EQ(again->Below(), cover);
  EXPECT_EQ(cover->Below(), nullptr);
  EXPECT_EQ(cover->Above(), again);
}

TEST_F(MusicBehavioursTest, TheTriggerListPushesAndReArmingPopsAndTheLevelsResetEmptiesTheStack) {
  CSetMusicState* alarm = State("alarm_music", {"UseTrigger = 1", "Trigger = alarm 0", "SetMinMax = 1",
                                                "MaxIntensity = 100", "MinIntensity = 60", "SetMusic = 1",
                                                "Music = theme_x"});
  // Its limits differ from those of "alarm_music" on purpose: were it pushed on top, the minimum
  // would read 500 instead of 6000.
  CSetMusicState* never = State("never", {"UseTrigger = 1", "Trigger = alarm 0", "SetMinMax = 1",
                                          "MaxIntensity = 10", "MinIntensity = 5"});
  alarm->SetEnabled(true);
  Step();
  EXPECT_EQ(CSetMusicState::Top(), nullptr);
  Set("alarm", true);
  // Two steps follow each change of the trigger before the stack is checked, as a pending callback
  // waits one step before it may run.
  Step();
  Step();
  EXPECT_EQ(CSetMusicState::Top(), alarm);
  EXPECT_EQ(Now().minimum, 6000);
  // A state that was never enabled is never pushed.
  EXPECT_FALSE(never->OnStack());
  Set("alarm", false);
  Step();
  Step();
  EXPECT_EQ(CSetMusicState::Top(), nullptr);
  EXPECT_EQ(Now().minimum, 0);
  // The second push proves the re-arming: a state that had fired for good would leave the stack
  // empty here.
  Set("alarm", true);
  Step();
  Step();
  EXPECT_EQ(CSetMusicState::Top(), alarm);
  CScriptManager::Get().ResetLevelData();
  EXPECT_EQ(CSetMusicState::Top(), nullptr);
}

TEST_F(MusicBehavioursTest, ASaveCarriesTheLinksAndTheTopAndACutShareIsRefused) {
  CSetMusicState* low = State("low", {"SetMinMax = 1", "MaxIntensity = 30", "MinIntensity = 10"});
  CSetMusicState* high = State("high", {"SetMusic = 1", "Music = theme_y"});
  low->Activate(true);
  high->Activate(true);
  CBitBuffer refs(64);
  // The modes go in pairs: 2 writes the links and 3 reads them, 4 writes the values and 5 reads
  // them. Both states share one stream per pair, so they must be read in the order they were
  // written.
  low->Serialize(refs, 2);
  high->Serialize(refs, 2);
  CBitBuffer values(64);
  low->Serialize(values, 4);
  high->Serialize(values, 4);
  const size_t ref_bits = refs.GetPosition();
  const size_t value_bits = values.GetPosition();
  // The stack is lost; the saved shares rebuild it and apply the top.
  CSetMusicState::ResetStack();
  // With the music back at its defaults, the limits and cue checked below can only come from the
  // load.
  CInteractiveMusic::Get().ResetState();
  CBitBuffer refs_in(refs.Data(), 64, false);
  low->Serialize(refs_in, 3);
  high->Serialize(refs_in, 3);
  CBitBuffer values_in(values.Data(), 64, false);
  low->Serialize(values_in, 5);
  high->Serialize(values_in, 5);
  // Reading must use exactly the bits written, or each share after this one in the stream would be
  // read from the wrong place.
  EXPECT_EQ(refs_in.GetPosition(), ref_bits);
  EXPECT_EQ(values_in.GetPosition(), value_bits);
  EXPECT_EQ(CSetMusicState::Top(), high);
  EXPECT_EQ(high->Below(), low);
  EXPECT_EQ(low->Above(), high);
  // The maximum comes from "low", 30 as 3000, while the cue comes from "high" above it, so the
  // rebuilt links are really followed.
  EXPECT_EQ(Now().maximum, 3000);
  EXPECT_EQ(Now().cue, CrcStringConst("theme_y"));
  // A share cut short leaves the state off the stack.
  CSetMusicState::ResetStack();
  CSetMusicState* cut = State("cut", {});
  // A size of zero makes the first read fail, whatever bytes the pointer leads to.
  CBitBuffer empty(refs.Data(), 0, false);
  cut->Serialize(empty, 3);
  cut->Serialize(empty, 5);
  EXPECT_FALSE(cut->OnStack());
  EXPECT_EQ(CSetMusicState::Top(), nullptr);
}

TEST_F(MusicBehavioursTest, AnAmbientEmitterIsSilentUntilItsBehaviourFiresAndAgainWhenItIsUndone) {
  // Emitters are shared too; clearing them first means the lookup by sound name can find only the
  // one made here.
  DestroySoundEmitters();
  CPositionalSoundEmitter* emitter = CreatePositionalSoundEmitter(CrcStringConst("amb_wind"), *Mat4Identity(), false);
  ASSERT_NE(emitter, nullptr);
  EXPECT_FALSE(emitter->Muted());
  auto* wind =
      LoadBehaviourRecord<CAmbientSoundBehavior>("[CAmbientSoundDescriptor]", "wind", {"Sound = amb_wind"});
  ASSERT_NE(wind, nullptr);
  EXPECT_EQ(wind->FindEmitter(), emitter);
  // Loading the record is what mutes the emitter, before anything has fired.
  EXPECT_TRUE(emitter->Muted());
  wind->Activate(true);
  EXPECT_FALSE(emitter->Muted());
  wind->Activate(false);
  EXPECT_TRUE(emitter->Muted());
  // A loaded share follows its activated bit.
  wind->Activate(true);
  CBitBuffer out(16);
  wind->Serialize(out, 4);
  // Silenced after the save, so the sound heard below must come from the loaded bit.
  wind->Activate(false);
  CBitBuffer in(out.Data(), 16, false);
  wind->Serialize(in, 5);
  EXPECT_FALSE(emitter->Muted());
  // A name of no emitter does nothing, at reading and at firing.
  auto* none = LoadBehaviourRecord<CAmbientSoundBehavior>("[CAmbientSoundDescriptor]", "none", {"Sound = amb_none"});
  EXPECT_EQ(none->FindEmitter(), nullptr);
  none->Activate(true);
  // Still audible from the load above: reading a record mutes the emitter it finds, so this also
  // shows that "none" found no other by mistake.
  EXPECT_FALSE(emitter->Muted());
  DestroySoundEmitters();
}

TEST_F(MusicBehavioursTest, TheFogOfWarRecordIsReadAndItsFiringChangesNothingElse) {
  auto* on = LoadBehaviourRecord<CToggleFOW>("[CToggleFOWDescriptor]", "fog_on", {"FOW_On = 1"});
  auto* off = LoadBehaviourRecord<CToggleFOW>("[CToggleFOWDescriptor]", "fog_off", {"FOW_On = 2"});
  ASSERT_NE(on, nullptr);
  ASSERT_NE(off, nullptr);
  EXPECT_TRUE(on->FogOn());
  EXPECT_FALSE(off->FogOn());
  on->Activate(true);
  on->Activate(false);
  // Undoing is not counted as a firing, so the pair of calls gives one.
  EXPECT_EQ(on->Fired(), 1);
  EXPECT_FALSE(on->IsActivated());
  EXPECT_EQ(on->DescribeState(), "fog on, fired 1 time(s)");
}

}  // namespace
