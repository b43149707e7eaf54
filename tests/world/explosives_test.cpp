// Explosive targets and explosives, the match timer and cursor triggers on
// a level of one box: detonations counted inside the target's area only, the
// nearest armed explosive, arming by fuse and for the report menu, disarming,
// the detonation trigger's name, the random pick of an inactive target; the
// timer's text, messages and end; a cursor trigger used once; each kind's
// share through the registry's snapshot passes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/mission_source.h"
#include "core/serial/bit_buffer.h"
#include "core/text/wide_text.h"
#include "core/time/game_random.h"
#include "effects/effects_services.h"
#include "effects/impacts/impact_manager.h"
#include "render/level_render.h"
#include "script/recent_explosions.h"
#include "hud/hud_services.h"
#include "input/order_cursors.h"
#include "rules/unit_reporting.h"
#include "script/manual_trigger.h"
#include "script/npc/game_mode_registry.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/cursor_trigger_object.h"
#include "world/explosives.h"
#include "world/mode_timer.h"

namespace {

// Checks mission objects through the shared script registry: explosives and their targets, the
// match timer and cursor triggers, placed in or around one box about the origin. The fixture
// rebuilds level data, the box and six named triggers for every test, because the registry,
// cursor, report list and effects manager are process-wide singletons. Control runs from an
// explosive's fuse or report trigger, through its Update, to a blast that enabled targets count,
// and results are read back from named triggers, cursor entries and object fields. The last test
// writes these objects to bit buffers, resets the registry and reads them back.
constexpr uint32_t kChargeBox = CrcStringConst("charge_box");

// The counter belongs to a singleton and carries on from test to test, so callers take its value
// first and compare against that value plus one, not against an absolute number.
uint32_t CEffectsManagerExplosions() { return CEffectsManager::Get().explosions_spawned; }

// Objects come from the registry and no test deletes them; TearDown's Reset clears them. A pointer
// taken before a Reset must not be used after it, which is why the snapshot test keeps ids
// instead.
class ExplosivesTest : public ::testing::Test {
 protected:
  // A fatal failure here makes googletest skip the test body but still run TearDown, so TearDown
  // has to cope with a level that was only partly set up.
  void SetUp() override {
    CScriptManager::Get().ResetLevelData();
    Registry().Reset();
    Registry().loading = 0;
    std::vector<MissionChunk> chunks;
    std::string error;
    ASSERT_TRUE(CompileMissionSource("box GPS charge_box centre 0 0 0 half 2 2\n", "charges", &chunks, &error))
        << error;
    // The compiler may hand back chunks of several kinds; just the box chunks are in the form
    // LoadLevelBox is given, so the others are passed over.
    for (const MissionChunk& chunk : chunks) {
      if (chunk.tag != kMissionBoxTag) continue;
      ASSERT_TRUE(CScriptManager::Get().LoadLevelBox(chunk.payload.data(), uint32_t(chunk.payload.size())));
    }
    // Triggers are registered under the run-time hash of their name, and the tests refer to them
    // by the compile-time hash of the same text, so the two hash functions must agree. A test that
    // needs another trigger name has to add it here.
    for (const char* name : {"active", "destroyed", "msg1", "msg2", "over", "used"})
      triggers_.push_back(CManualTrigger::Create(false, true, CrcString(0, name)));
  }
  // The cursor's targets and the report list live outside the registry, so they are emptied
  // separately; entries left there would spoil the next test's counts. The trigger handles are
  // dropped before the level data is reset.
  void TearDown() override {
    Registry().Reset();
    CCommandCursor::Get().targets.clear();
    CReportList::Get().Clear();
    triggers_.clear();
    CScriptManager::Get().ResetLevelData();
    // What the blasts left, as the level's end releases it.
    CLevelRender::Get().ClearLights();
    CImpactManager::Get().Teardown();
    ClearRecentExplosions();
  }
  static CGameModeRegistry& Registry() { return CScriptManager::Get().GameModeRegistry(); }
  // The cast is unchecked: T must be the class the registry builds for this type number, or using
  // the result is undefined behaviour.
  template <class T>
  static T* Make(uint32_t type) {
    return static_cast<T*>(Registry().CreateObject(type));
  }
  // The lookup's outcome is ignored and the value starts as false, so a false answer alone does
  // not prove that a trigger of that name exists.
  static bool TriggerValue(const char* name) {
    bool value = false;
    CManualTrigger::GetValueByName(CrcString(0, name), value);
    return value;
  }
  // Returns a count, not a yes or no, so that expecting 1 also catches an object that was offered
  // to the cursor twice.
  static size_t TargetsOf(const CCursorTargetOwner* owner) {
    size_t n = 0;
    for (const CursorTargetEntry& entry : CCommandCursor::Get().targets) n += entry.object == owner ? 1 : 0;
    return n;
  }
  // Leaves the target disabled, so a test that needs detonations counted or a cursor entry must
  // call Enable itself. The cursor area and the view area share the one box.
  CExplosiveTarget* Target(int required) {
    auto* target = Make<CExplosiveTarget>(kModeExplosiveTarget);
    target->cursor_area = target->view_area = kChargeBox;
    target->detonations_required = required;
    target->target_active_trigger = CrcStringConst("active");
    target->target_destroyed_trigger = CrcStringConst("destroyed");
    return target;
  }
  std::vector<CTrigger> triggers_;
};

TEST_F(ExplosivesTest, DetonationsCountOnlyInsideTheAreaAndTheLastRequiredDestroysTheTarget) {
  CExplosiveTarget* target = Target(2);
  EXPECT_FALSE(target->IsEnabled());  // made disabled: the module enables it
  // Dead centre of the box, so nothing but the disabled state can explain the count staying at 0.
  target->CountDetonation(Vector3{0.0f, 0.0f, 0.0f});
  EXPECT_EQ(target->detonations, 0);
  target->Enable();
  EXPECT_TRUE(TriggerValue("active"));
  EXPECT_EQ(TargetsOf(target), 1u);
  struct Case {
    Vector3 at;
    int count_after;
  };
  // The rows build on one another and their order matters: the box reaches 2 from the origin, so x
  // = 10 adds nothing, a height of 2.5 adds nothing, a depth of exactly 2.0 still counts as the
  // first, and the fourth row brings the count to the required 2.
  for (const Case& c : {Case{{10.0f, 0.0f, 0.0f}, 0},    // outside the box
                        Case{{0.0f, 2.5f, 0.0f}, 0},     // 2.5 above it
                        Case{{1.0f, -2.0f, 1.0f}, 1},    // 2.0 below: counts
                        Case{{-1.5f, 0.0f, 1.5f}, 2}}) {
    target->CountDetonation(c.at);
    EXPECT_EQ(target->detonations, c.count_after) << c.at.x << " " << c.at.y;
  }
  // Reaching the required count does everything at once: the target is destroyed and disabled, its
  // destroyed trigger is set, its active trigger is cleared and its cursor entry is withdrawn.
  EXPECT_TRUE(target->IsDestroyed());
  EXPECT_FALSE(target->IsEnabled());
  EXPECT_TRUE(TriggerValue("destroyed"));
  EXPECT_FALSE(TriggerValue("active"));
  EXPECT_EQ(TargetsOf(target), 0u);
  // A destroyed target counts nothing more.
  target->CountDetonation(Vector3{0.0f, 0.0f, 0.0f});
  EXPECT_EQ(target->detonations, 2);
}

TEST_F(ExplosivesTest, TheNearestArmedLooseExplosiveInTheArea) {
  CExplosiveTarget* target = Target(1);
  target->SetPosition(Vector3{-1.0f, 0.0f, 0.0f});
  // 10000 is the answer when no explosive qualifies, so callers can compare distances without a
  // separate test for none.
  EXPECT_FLOAT_EQ(target->NearestArmedExplosive(), 10000.0f);
  struct Case {
    const char* what;
    Vector3 at;
    bool armed;
    bool held;
    float nearest_after;
  };
  CModeContainer* holder = Make<CModeContainer>(kModeContainer);
  // Explosives from earlier rows stay in the level, so later rows test them again. Distances run
  // from the target at x = -1: the unarmed and the held one lie 1.0 away and would beat the 2.0 of
  // the fourth row if they counted. The one at x = -3.5 is 2.5 away but beyond the box's edge at
  // -2, so it is the area that rules it out.
  for (const Case& c : {Case{"unarmed", {0.0f, 0.0f, 0.0f}, false, false, 10000.0f},
                        Case{"outside the area", {-3.5f, 0.0f, 0.0f}, true, false, 10000.0f},
                        Case{"held", {0.0f, 0.0f, 0.0f}, true, true, 10000.0f},
                        Case{"armed in the area", {1.0f, 0.0f, 0.0f}, true, false, 2.0f},
                        Case{"a nearer one", {-1.0f, 0.0f, 0.5f}, true, false, 0.5f}}) {
    auto* explosive = Make<CExplosiveItem>(kModeExplosiveItem);
    explosive->SetPosition(c.at);
    // No Update is called in this test, so the 30 second fuse does not run down and the explosive
    // stays armed.
    if (c.armed) explosive->ArmWithFuse(nullptr, 30.0f);
    if (c.held) explosive->SetHolder(holder);
    EXPECT_FLOAT_EQ(target->NearestArmedExplosive(), c.nearest_after) << c.what;
  }
  // Within 8.0 of an armed one, so no second plant; a unit without an AI
  // actor could not plant anyway.
  CCore core(1, nullptr);
  // Enabled first, so that the refusal below cannot be put down to the disabled state a target
  // starts in.
  target->Enable();
  EXPECT_FALSE(target->CanUse(&core));
}

TEST_F(ExplosivesTest, AFuseRunsOutAndTheBlastDestroysTheTarget) {
  CExplosiveTarget* target = Target(1);
  target->Enable();
  auto* explosive = Make<CExplosiveItem>(kModeExplosiveItem);
  // Inside the box, and the target needs one detonation, so this single blast is enough to destroy
  // it.
  explosive->SetPosition(Vector3{0.5f, 0.0f, 0.5f});
  explosive->Drop();
  EXPECT_EQ(TargetsOf(explosive), 1u);  // loose: a unit may be sent to it
  EXPECT_EQ(explosive->GetTypeKey(), kUnarmedExplosiveKey);
  explosive->ArmWithFuse(nullptr, 1.5f);
  EXPECT_EQ(explosive->GetTypeKey(), kArmedExplosiveKey);
  const uint32_t blasts = CEffectsManagerExplosions();
  // Leaves 0.5 of the 1.5 seconds; the next update of 0.5 brings the fuse to exactly zero, which
  // must already set it off. These values are exact in binary, so no rounding can delay the blast
  // by an update.
  explosive->Update(1.0f);
  EXPECT_TRUE(explosive->IsEnabled());
  EXPECT_EQ(target->detonations, 0);
  explosive->Update(0.5f);
  EXPECT_FALSE(explosive->IsEnabled());
  EXPECT_EQ(explosive->armed, 0);
  EXPECT_EQ(TargetsOf(explosive), 0u);
  EXPECT_EQ(CEffectsManagerExplosions(), blasts + 1);
  EXPECT_TRUE(target->IsDestroyed());
  // Disabled: arming does nothing, and nothing goes off again.
  explosive->ArmWithFuse(nullptr, 1.0f);
  EXPECT_EQ(explosive->armed, 0);
}

TEST_F(ExplosivesTest, DisarmingRemovesTheReportEntryAndUsingAgainArmsForTheReportMenu) {
  // The report key's text K: the trigger of item 12 is the hash of
  // "K_trig12", chained over the key, "_trig" and the id.
  EXPECT_EQ(ExplosiveDetonationTrigger(CrcStringConst("K"), 12), CrcStringConst("K_trig12"));
  auto* explosive = Make<CExplosiveItem>(kModeExplosiveItem);
  const uint32_t report = CrcStringConst("report.detonate");
  CCore core(2, nullptr);
  core.SetFaction(CrcStringConst("Allies"));
  EXPECT_FALSE(explosive->CanUse(&core));  // not disarmable
  // Being disarmable is what opens the explosive to use, yet a null unit is still refused.
  explosive->disarmable = 1;
  EXPECT_FALSE(explosive->CanUse(nullptr));
  // Arms without a fuse: the explosive waits for a trigger whose name is built from the report key
  // and its own id, and the report list gains one entry to set it by.
  explosive->ArmForReport(&core, report);
  const uint32_t trigger = ExplosiveDetonationTrigger(report, explosive->id);
  EXPECT_EQ(explosive->detonation_trigger, trigger);
  EXPECT_EQ(explosive->armed, 1);
  EXPECT_EQ(explosive->fuse_running, 0);
  EXPECT_EQ(explosive->arming_unit, &core);
  ASSERT_EQ(CReportList::Get().Reports().size(), 1u);
  // Use toggles. On an armed explosive it disarms and removes the report entry; the second call
  // below arms it again for the report menu, under the same trigger name because key and id are
  // unchanged.
  explosive->Use(&core);
  EXPECT_EQ(explosive->armed, 0);
  EXPECT_TRUE(CReportList::Get().Reports().empty());
  explosive->Use(&core);
  EXPECT_EQ(explosive->armed, 1);
  EXPECT_EQ(CReportList::Get().Reports().size(), 1u);
  // The entry's trigger set: the explosive goes off at its next update.
  const uint32_t blasts = CEffectsManagerExplosions();
  // Asserted, since the update below would have nothing to react to if re-arming had left no
  // trigger of this name.
  ASSERT_TRUE(CManualTrigger::SetByName(trigger, true, 0));
  explosive->Update(0.1f);
  EXPECT_EQ(CEffectsManagerExplosions(), blasts + 1);
  EXPECT_FALSE(explosive->IsEnabled());
  EXPECT_TRUE(CReportList::Get().Reports().empty());
}

TEST_F(ExplosivesTest, AnInactiveTargetIsDrawnFromTheScriptsGenerator) {
  CList<CModeObject*> list;
  // An empty list gives null, and so does a list whose objects are all enabled, as the end of this
  // test checks.
  EXPECT_EQ(PickRandomInactive(list), nullptr);
  CExplosiveTarget* a = Target(1);
  CExplosiveTarget* b = Target(1);
  CExplosiveTarget* c = Target(1);
  b->Enable();
  for (CModeObject* object : std::vector<CModeObject*>{a, b, c}) list.PushBack(object);
  CRandom& random = CGameRandom::Get().Generator(CGameRandom::kScripts);
  struct Case {
    uint32_t state;
    const CModeObject* picked;
  };
  // The new state's high word of state x 2 picks a (below 2^31) or c.
  for (const Case& k : {Case{0u, a}, Case{0x40000000u, c}}) {
    random = CRandom(k.state);
    // Repeats the generator's step in 32-bit wrapping arithmetic. State 0 becomes 1013904223;
    // times the two inactive targets that is 2027808446, below 2^32, so the high word is 0 and the
    // first inactive one, a, is picked.
    const uint32_t next = k.state * 1664525u + 1013904223u;
    const CModeObject* expected = (uint64_t{next} * 2 >> 32) == 0 ? a : c;
    EXPECT_EQ(PickRandomInactive(list), expected) << k.state;
    // If the pick had drawn twice, or not at all, this draw would differ. The scripts' generator
    // is shared, so an extra draw would shift every later result taken from it.
    EXPECT_EQ(random.NextU32(), next * 1664525u + 1013904223u);  // one step taken
  }
  a->Enable();
  c->Enable();
  EXPECT_EQ(PickRandomInactive(list), nullptr);
  ExplosivesParams from, to;
  // Every word and byte gets a different value, so checking the last of each, 100 + 9 = 109 and 6
  // + 1 = 7, shows up a copy that stops short or is shifted.
  for (int i = 0; i < 10; ++i) from.words[i] = 100u + static_cast<uint32_t>(i);
  for (int i = 0; i < 7; ++i) from.bytes[i] = static_cast<uint8_t>(i + 1);
  CopyExplosivesParams(to, from);
  EXPECT_EQ(to.words[9], 109u);
  EXPECT_EQ(to.bytes[6], 7);
}

TEST_F(ExplosivesTest, TheMatchTimerShowsItsTimeAndMessagesAndEndsOnce) {
  struct Format {
    float seconds;
    const char* shown;
  };
  // Seconds are cut, not rounded, so 59.9 shows 0:59; minutes have no leading zero and may take
  // two digits; a negative time shows as zero.
  for (const Format& f : {Format{125.0f, "2:05"}, Format{59.9f, "0:59"}, Format{0.0f, "0:00"},
                          Format{600.5f, "10:00"}, Format{-3.0f, "0:00"}}) {
    char16_t line[16];
    char narrow[16];
    FormatMatchTime(line, 16, f.seconds);
    WideToNarrow(narrow, sizeof narrow, line);
    EXPECT_STREQ(narrow, f.shown) << f.seconds;
  }
  // A line too short for the text is cut, never overrun.
  char16_t tiny[3];
  // The size counts the terminator: "2:05" needs five characters, so with room for three the
  // terminator has to land at index 2.
  FormatMatchTime(tiny, 3, 125.0f);
  EXPECT_EQ(tiny[2], u'\0');

  auto* timer = Make<CModeTimer>(kModeTimer);
  ModeTimerRecord record;
  record.lifetime = 10.0f;
  record.end_trigger = CrcStringConst("over");
  // Message times are compared with the time left, not the time elapsed, so the larger number
  // comes first.
  record.message_time[0] = 6.0f;
  record.message_time[1] = 3.0f;
  record.message_key[0] = CrcStringConst("timer.hurry");
  record.message_key[1] = 0;  // unset: message 1 stays shown
  record.message_trigger[0] = CrcStringConst("msg1");
  record.message_trigger[1] = CrcStringConst("msg2");
  timer->CopyRecord(record);
  CCursorInfo& info = CCursorInfo::Get();
  struct Step {
    float seconds;
    uint32_t key;
    bool msg1, msg2, over, enabled;
  };
  // From 10 seconds the time left goes 8, 5.5, 2.5 and then 0. At 5.5 the first message is due
  // (6), at 2.5 the second (3), whose trigger fires although its key is unset. The last step
  // overshoots by 2.5, and the time is held at 0 while the end trigger is set and the timer
  // disabled.
  for (const Step& s : {Step{2.0f, 0, false, false, false, true}, Step{2.5f, CrcStringConst("timer.hurry"), true, false, false, true},
                        Step{3.0f, CrcStringConst("timer.hurry"), true, true, false, true},
                        Step{5.0f, CrcStringConst("timer.hurry"), true, true, true, false}}) {
    timer->Update(s.seconds);
    EXPECT_EQ(timer->ShownMessageKey(), s.key) << timer->time_left;
    EXPECT_EQ(TriggerValue("msg1"), s.msg1) << timer->time_left;
    EXPECT_EQ(TriggerValue("msg2"), s.msg2) << timer->time_left;
    EXPECT_EQ(TriggerValue("over"), s.over) << timer->time_left;
    EXPECT_EQ(timer->IsEnabled(), s.enabled) << timer->time_left;
  }
  EXPECT_EQ(timer->time_left, 0.0f);
  EXPECT_EQ(timer->message_fired[0], 1);
  EXPECT_EQ(timer->message_fired[1], 1);
  EXPECT_EQ(info.timer_visible, 1);  // the display ran before the count ended
  // Each trigger fires once: cleared, it stays clear; the disabled timer
  // hides its display.
  for (const char* name : {"msg1", "msg2", "over"}) CManualTrigger::SetByName(CrcString(0, name), false, 0);
  timer->Update(1.0f);
  EXPECT_FALSE(TriggerValue("msg1") || TriggerValue("msg2") || TriggerValue("over"));
  EXPECT_EQ(info.timer_visible, 0);
  // Message 2 takes precedence once its time is reached and its key is set.
  timer->message_key[1] = CrcStringConst("timer.last");
  EXPECT_EQ(timer->ShownMessageKey(), CrcStringConst("timer.last"));
}

TEST_F(ExplosivesTest, ACursorTriggerSetsItsTriggerOnceAndLeavesTheCursor) {
  auto* object = Make<CCursorTriggerObject>(kModeCursorTrigger);
  object->Setup(CrcStringConst("used"), kChargeBox, CrcStringConst("GameObject.Radio"));
  EXPECT_EQ(object->GetTypeKey(), CrcStringConst("GameObject.Radio"));
  object->Enable();
  EXPECT_EQ(TargetsOf(object), 1u);
  EXPECT_FALSE(object->CanUse(nullptr));
  CCore core(CrcStringConst("radio_man"), nullptr);
  // One use completes the object: the trigger is set with the using unit's id as its extra word,
  // so a script can tell who used it, then the cursor entry goes and the object is disabled.
  object->Use(&core);
  EXPECT_TRUE(TriggerValue("used"));
  EXPECT_EQ(CManualTrigger::FindByName(CrcStringConst("used"))->ExtraWord(), CrcStringConst("radio_man"));
  EXPECT_EQ(TargetsOf(object), 0u);
  EXPECT_FALSE(object->IsEnabled());
}

TEST_F(ExplosivesTest, EachKindRoundTripsThroughTheSnapshotPasses) {
  CExplosiveTarget* target = Target(3);
  target->owner_faction = CrcStringConst("Axis");
  // Set directly, without a blast, so that a target partway to its required 3 is what gets saved.
  target->detonations = 1;
  target->detonation_timer = 12.5f;
  target->use_detonation_timer = 1;
  target->can_disarm = 1;
  target->run_to_position = 1;
  target->SetPosition(Vector3{1.0f, 0.0f, -1.0f});
  target->Enable();
  auto* explosive = Make<CExplosiveItem>(kModeExplosiveItem);
  explosive->SetPosition(Vector3{0.5f, 0.0f, 0.0f});
  explosive->Drop();
  explosive->ArmWithFuse(nullptr, 4.25f);
  explosive->disarmable = 1;
  auto* timer = Make<CModeTimer>(kModeTimer);
  ModeTimerRecord record;
  record.lifetime = 90.0f;
  record.message_time[1] = 30.0f;
  record.message_key[1] = CrcStringConst("timer.last");
  record.message_highlight[1] = 1;
  timer->CopyRecord(record);
  // The two message slots are given different contents, and just the first is marked as fired, so
  // a load that swaps or merges the slots fails the checks below.
  timer->message_fired[0] = 1;
  auto* cursor = Make<CCursorTriggerObject>(kModeCursorTrigger);
  cursor->Setup(CrcStringConst("used"), kChargeBox, CrcStringConst("GameObject.Radio"));
  cursor->Enable();
  // Copied out because the registry is reset before loading; afterwards the objects are found
  // again by these ids, which the snapshot must therefore preserve.
  const int32_t ids[4] = {target->id, explosive->id, timer->id, cursor->id};

  CBitBuffer values(4096), references(4096);
  // Pass 2 writes the objects' values and pass 4 their references, each into its own buffer;
  // passes 3 and 5 read them back in the same order. A buffer must be rewound to 0 before it is
  // read.
  ASSERT_TRUE(Registry().Serialize(values, 2));
  ASSERT_TRUE(Registry().Serialize(references, 4));
  ASSERT_TRUE(values.SetPosition(0));
  ASSERT_TRUE(references.SetPosition(0));
  Registry().Reset();
  // Emptied so that the cursor entries counted after the load can come from the load alone.
  CCommandCursor::Get().targets.clear();
  Registry().loading = 0;
  ASSERT_TRUE(Registry().Serialize(values, 3));
  ASSERT_TRUE(Registry().Serialize(references, 5));
  ASSERT_EQ(Registry().ObjectCount(), 4u);

  // A checked cast, unlike the one in Make: null would mean that the load rebuilt this id as
  // another class.
  auto* target2 = dynamic_cast<CExplosiveTarget*>(Registry().FindById(ids[0]));
  ASSERT_NE(target2, nullptr);
  EXPECT_EQ(target2->owner_faction, CrcStringConst("Axis"));
  EXPECT_EQ(target2->detonations_required, 3);
  EXPECT_EQ(target2->detonations, 1);
  // This test does not set the cinematic id, nor the inventory flag checked below; both must come
  // back as the target was created with them.
  EXPECT_EQ(target2->cinematic_id, -1);
  EXPECT_FLOAT_EQ(target2->detonation_timer, 12.5f);
  EXPECT_EQ(target2->can_disarm, 1);
  EXPECT_EQ(target2->deplete_inventory, 1);
  EXPECT_EQ(target2->cursor_area, kChargeBox);
  EXPECT_TRUE(target2->IsEnabled());
  EXPECT_EQ(TargetsOf(target2), 1u);  // offered to the cursor again
  auto* explosive2 = dynamic_cast<CExplosiveItem*>(Registry().FindById(ids[1]));
  ASSERT_NE(explosive2, nullptr);
  EXPECT_FLOAT_EQ(explosive2->fuse, 4.25f);
  EXPECT_EQ(explosive2->armed, 1);
  EXPECT_EQ(explosive2->fuse_running, 1);
  EXPECT_EQ(explosive2->disarmable, 1);
  EXPECT_EQ(TargetsOf(explosive2), 1u);
  auto* timer2 = dynamic_cast<CModeTimer*>(Registry().FindById(ids[2]));
  ASSERT_NE(timer2, nullptr);
  EXPECT_FLOAT_EQ(timer2->time_left, 90.0f);
  EXPECT_EQ(timer2->message_key[1], CrcStringConst("timer.last"));
  EXPECT_EQ(timer2->message_highlight[1], 1);
  // The fired marks have to survive a load, or a message already given would fire its trigger a
  // second time.
  EXPECT_EQ(timer2->message_fired[0], 1);
  EXPECT_EQ(timer2->message_fired[1], 0);
  auto* cursor2 = dynamic_cast<CCursorTriggerObject*>(Registry().FindById(ids[3]));
  ASSERT_NE(cursor2, nullptr);
  EXPECT_EQ(cursor2->manual_trigger, CrcStringConst("used"));
  EXPECT_EQ(cursor2->area, kChargeBox);
  EXPECT_EQ(TargetsOf(cursor2), 1u);

  // A share cut short refuses the load, naming the object.
  CBitBuffer short_values(4096);
  Registry().Reset();
  Registry().loading = 0;
  Make<CModeTimer>(kModeTimer);
  ASSERT_TRUE(Registry().Serialize(short_values, 2));
  // The counts and the timer's base fields, then its values cut after 20 bytes.
  std::vector<uint8_t> bytes(short_values.Data(), short_values.Data() + 20);
  // Built over the vector's own bytes, so the vector must outlive it, and its size ends the data
  // at 20 bytes.
  CBitBuffer cut(bytes.data(), bytes.size(), false);
  Registry().Reset();
  Registry().loading = 0;
  // Running out of data must be reported as a failed load, not accepted with the remaining fields
  // left as they were.
  EXPECT_FALSE(Registry().Serialize(cut, 3));
}

}  // namespace
