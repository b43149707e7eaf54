// The cinematic manager's event lists, start tests and lifetimes, with
// cinematic files written by the data tool's writer.
#include "cinematics/cinematic_manager.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/game_status.h"
#include "cinematics/cinematic.h"
#include "cinematics/cinematic_definition.h"
#include "cinematics/cinematic_test_files.h"
#include "cinematics/cinematic_test_support.h"
#include "cinematics/shared_event.h"
#include "core/text/crc_string.h"
#include "net/game_messages.h"
#include "net/net_session.h"

namespace {

constexpr uint32_t kIntro = CrcStringConst("intro");
constexpr uint32_t kTalk = CrcStringConst("talk");
constexpr uint32_t kHumveeEnter = CrcStringConst("EVENT_HumveeEnter");

class CinematicManagerTest : public CinematicFileTest {
 protected:
  void SetUp() override {
    CinematicFileTest::SetUp();
    LoadLevelAndCommon({TestBlock("EVENT_HumveeEnter")});
  }
  CCinematicManager& M() { return CCinematicManager::Get(); }
  static CCinematicRequest* Request(uint32_t name, bool exclusive = false, bool wait_for_load = false,
                                    int8_t linger = 0, bool bound_to_unit = false) {
    return new CCinematicRequest(nullptr, name, exclusive, true, false, bound_to_unit, false, false, false, false,
                                 false, false, -1.0f, false, linger, wait_for_load);
  }
  // One frame of the manager's steps in the frame's order.
  void Frame(float dt = 1.0f / 30.0f) {
    M().UpdateCurrent(dt);
    M().ExpireEvents();
    M().UpdateLoads();
    M().UpdatePlaying(dt);
    M().UpdateUnitCinematic(dt);
    M().UpdateQueued(dt);
    M().UpdateFade(dt);
    M().UpdateOverlayBlend(dt);
  }
};

TEST_F(CinematicManagerTest, BothFilesAreReadIntoTheirDirectories) {
  ASSERT_EQ(M().Directory(false).size(), 2u);
  EXPECT_EQ(M().Directory(false)[0].name_hash, kIntro);
  ASSERT_EQ(M().Directory(true).size(), 1u);
  EXPECT_EQ(M().Directory(true)[0].name_hash, kHumveeEnter);
  EXPECT_EQ(M().loaded_files, 2u);
  // The definitions are read from the utility drive's copies.
  EXPECT_TRUE(ExistsHost('Z', "testlvl.CIN"));
  EXPECT_TRUE(ExistsHost('Z', "common.CIN"));
}

TEST_F(CinematicManagerTest, ADefinitionIsLoadedAtTheFifthPollAndTheEventIsThenQueued) {
  const int32_t id = M().StartCinematic(Request(kIntro));
  ASSERT_GE(id, 0);
  CCinematicManager::ListId list = CCinematicManager::kNoList;
  ASSERT_NE(M().FindEvent(id, &list), nullptr);
  EXPECT_EQ(list, CCinematicManager::kPendingList);
  const CCinematicDefinition* definition = M().FindEvent(id)->definition;
  ASSERT_NE(definition, nullptr);
  for (int poll = 1; poll <= 4; ++poll) {
    M().UpdateLoads();
    EXPECT_FALSE(definition->IsLoaded()) << poll;
  }
  M().UpdateLoads();
  EXPECT_TRUE(definition->IsLoaded());
  M().FindEvent(id, &list);
  EXPECT_EQ(list, CCinematicManager::kQueuedList);
  EXPECT_EQ(definition->CommandText(), "Root,ANIM,wave\n");
}

TEST_F(CinematicManagerTest, WaitForLoadQueuesAtOnceAndAnExclusiveOneOpensTheLetterbox) {
  const int32_t id = M().StartCinematic(Request(kIntro, true, true));
  ASSERT_GE(id, 0);
  CCinematicManager::ListId list = CCinematicManager::kNoList;
  ASSERT_NE(M().FindEvent(id, &list), nullptr);
  EXPECT_EQ(list, CCinematicManager::kQueuedList);
  EXPECT_TRUE(M().FindEvent(id)->definition->IsLoaded());
  EXPECT_EQ(M().cinematic_running, 1);
  EXPECT_GT(M().letterbox_blend, 0.0f);
  // Stopped before it played: the letterbox closes and the HUD comes back.
  M().StopEvent(id);
  M().UpdateQueued(0.0f);
  EXPECT_EQ(M().FindEvent(id), nullptr);
  EXPECT_EQ(M().cinematic_running, 0);
  EXPECT_LT(M().letterbox_rate, 0.0f);
}

TEST_F(CinematicManagerTest, ANameNoFileHoldsIsRefusedAndLeavesNothing) {
  const size_t records = static_cast<size_t>(M().finished.Count());
  for (bool wait : {false, true}) {
    EXPECT_EQ(M().StartCinematic(Request(CrcStringConst("nowhere"), false, wait)), -1) << wait;
  }
  EXPECT_TRUE(M().pending.IsEmpty());
  EXPECT_TRUE(M().queued.IsEmpty());
  EXPECT_EQ(static_cast<size_t>(M().finished.Count()), records);
  EXPECT_EQ(CCinematicLibrary::Count(), 0u);
}

TEST_F(CinematicManagerTest, TwoEventsShareOneDefinitionUntilBothAreGone) {
  const int32_t first = M().StartCinematic(Request(kIntro));
  const int32_t second = M().StartCinematic(Request(kIntro));
  ASSERT_GE(second, 0);
  CCinematicDefinition* definition = CCinematicLibrary::Find(kIntro);
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition->references, 2);
  EXPECT_EQ(M().FindEvent(first)->definition, M().FindEvent(second)->definition);
  // Both play (no rows) and end; the definition goes with the second.
  for (int frame = 0; frame < 8; ++frame) Frame();
  EXPECT_EQ(M().FindEvent(first), nullptr);
  EXPECT_EQ(CCinematicLibrary::Find(kIntro), nullptr);
  // A library definition is reused whichever file the event asks for.
  const int32_t again = M().StartCinematic(Request(kTalk));
  auto* other_file = new CCinematicRequest(nullptr, kTalk, false, false, false, false, false, false, false, false,
                                           false, false, -1.0f, false, 0, false);
  const int32_t common = M().StartCinematic(other_file);
  ASSERT_GE(common, 0);
  EXPECT_EQ(M().FindEvent(again)->definition, M().FindEvent(common)->definition);
}

TEST_F(CinematicManagerTest, ALingerCountOfTwoDestroysTheEventInTheThirdFrameAfterItFinished) {
  const int32_t id = M().StartCinematic(Request(kIntro, false, true, 2));
  ASSERT_GE(id, 0);
  Frame();  // activated: running
  ASSERT_NE(M().FindRunningEvent(id), nullptr);
  Frame();  // it plays its (empty) table and finishes: lingering
  EXPECT_EQ(M().FindEvent(id), nullptr);
  ASSERT_EQ(M().lingering.Count(), 1);
  EXPECT_FALSE(M().IsSecondFlagSet(id) || M().IsFlagSet(id));
  auto record_of = [&]() {
    for (const CFinishedEventRecord& r : M().finished)
      if (r.id == static_cast<uint32_t>(id)) return true;
    return false;
  };
  Frame();
  Frame();
  EXPECT_EQ(M().lingering.Count(), 1);
  EXPECT_FALSE(record_of());
  Frame();
  EXPECT_EQ(M().lingering.Count(), 0);
  EXPECT_TRUE(record_of());
}

TEST_F(CinematicManagerTest, FindEventReportsTheRunningListBeforeTheOthers) {
  const int32_t id = M().StartCinematic(Request(kIntro));
  CCinematicEvent* pending = M().FindEvent(id);
  ScopedRunningCinematic running;
  CCinematicEvent* runner = M().running.Head()->value;
  const uint32_t kept = runner->id;
  runner->id = static_cast<uint32_t>(id);
  CCinematicManager::ListId list = CCinematicManager::kNoList;
  EXPECT_EQ(M().FindEvent(id, &list), runner);
  EXPECT_EQ(list, CCinematicManager::kRunningList);
  runner->id = kept;
  EXPECT_EQ(M().FindEvent(id, &list), pending);
  EXPECT_EQ(list, CCinematicManager::kPendingList);
  EXPECT_EQ(M().FindEvent(-1), nullptr);
}

TEST_F(CinematicManagerTest, UnloadingEmptiesEveryListAndStartsTheIdsAgain) {
  M().StartCinematic(Request(kIntro));
  M().StartCinematic(Request(kTalk, false, true));
  CCinematicHandle handle;
  CSharedEvent::Acquire(handle, kHumveeEnter);
  M().kill_cam.disabled = 1;
  M().kill_cam.pending.PushBack(CKillCamEntry{5, 6});
  M().UnloadCinematics();
  EXPECT_EQ(M().next_event_id, 0u);
  for (const CList<CCinematicEvent*>* list : {&M().pending, &M().queued, &M().running, &M().lingering})
    EXPECT_TRUE(list->IsEmpty());
  EXPECT_TRUE(M().finished.IsEmpty());
  EXPECT_EQ(M().kill_cam.disabled, 0);
  EXPECT_FALSE(M().kill_cam.IsBusy());
  EXPECT_EQ(CCinematicLibrary::Count(), 0u);
  EXPECT_EQ(CCinematicLibrary::LoadingCount(), 0u);
  EXPECT_EQ(CSharedEvent::LiveCount(), 0);
  EXPECT_TRUE(M().Directory(false).empty());
  EXPECT_EQ(M().Stream(false), nullptr);
}

TEST_F(CinematicManagerTest, SharedEventsAreCountedByTheirHandles) {
  CCinematicHandle a;
  CCinematicHandle b;
  CSharedEvent::Acquire(a, kHumveeEnter);
  CSharedEvent::Acquire(b, kHumveeEnter);
  ASSERT_GE(a.id, 0);
  EXPECT_EQ(a.id, b.id);
  auto* shared = static_cast<CSharedEvent*>(CCinematicHandle::Resolve(a));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->holders, 2);
  // Assigning a handle to itself changes nothing.
  CCinematicHandle::Assign(a, a);
  EXPECT_EQ(shared->holders, 2);
  EXPECT_EQ(a.id, b.id);
  // A key without a definition gives no event.
  CCinematicHandle none;
  CSharedEvent::Acquire(none, CrcStringConst("EVENT_Nowhere"));
  EXPECT_EQ(none.id, -1);
  // Handles hold shared events only: another kind's id is not found.
  const int32_t cinematic = M().StartCinematic(Request(kIntro));
  CCinematicHandle other;
  other.id = cinematic;
  CCinematicHandle copy;
  CCinematicHandle::Assign(copy, other);
  EXPECT_EQ(copy.id, -1);
  // Released twice, it ends once its animations are idle.
  for (int frame = 0; frame < 6; ++frame) Frame();
  ASSERT_NE(M().FindRunningEvent(a.id), nullptr);
  CCinematicHandle::Release(a);
  CCinematicHandle::Release(b);
  EXPECT_EQ(shared->holders, 0);
  Frame();
  EXPECT_EQ(M().FindEvent(a.id), nullptr);
  EXPECT_FALSE(CCinematicHandle::IsValid(a));
}

TEST_F(CinematicManagerTest, KindTwentyNineGoesOutOnceAndNotDuringPlayback) {
  // Bound to the unit the HUD controls: with none controlled, an event
  // without a subject matches.
  const int32_t id = M().StartCinematic(Request(kIntro, false, true, 0, true));
  ASSERT_GE(id, 0);
  CGameStatus& status = CGameStatus::Get();
  CBitBuffer* kept = status.playback_buffer;
  status.playback_buffer = reinterpret_cast<CBitBuffer*>(&status);
  Frame();
  EXPECT_EQ(M().FindEvent(id)->start_requested, 0);
  status.playback_buffer = kept;
  // However many frames it waits for the message, it sends one.
  for (int frame = 0; frame < 4; ++frame) Frame();
  EXPECT_EQ(M().FindEvent(id)->start_requested, 1);
  CCinematicManager::ListId list = CCinematicManager::kNoList;
  M().FindEvent(id, &list);
  EXPECT_EQ(list, CCinematicManager::kQueuedList);
  // Applying the message starts it; an id neither queued nor in a group
  // changes nothing.
  EXPECT_TRUE(M().StartQueuedEvent(id));
  EXPECT_NE(M().FindRunningEvent(id), nullptr);
  EXPECT_FALSE(M().StartQueuedEvent(id));
  EXPECT_FALSE(M().StartQueuedEvent(12345));
}

// A group waits (its idle time grows), takes the idle time into the running
// time while its member runs, gets the running time back as idle time when
// the member ends without completing, stands still while soldiers are in
// cinematic space, and goes when it has no member left.
TEST_F(CinematicManagerTest, AnAmbientGroupCountsItsIdleAndRunningTimeAndGoesWhenEmpty) {
  constexpr float kStep = 0.25f;
  auto* group = new CAmbientCinematicGroup();
  group->id = M().next_group_id++;
  group->members.PushBack(new CCinematic(Request(kTalk)));
  M().groups.PushBack(group);
  M().UpdateGroups(kStep);
  M().UpdateGroups(kStep);
  EXPECT_FLOAT_EQ(group->idle_time, 0.5f);
  EXPECT_FLOAT_EQ(group->running_time, 0.0f);
  // In cinematic space nothing moves.
  M().cinematic_space_count = 1;
  M().UpdateGroups(kStep);
  EXPECT_FLOAT_EQ(group->idle_time, 0.5f);
  M().cinematic_space_count = 0;
  // A member runs: the idle time so far becomes the start of its running
  // time.
  const int32_t id = M().StartCinematic(Request(kIntro));
  ASSERT_GE(id, 0);
  group->current_event = id;
  M().UpdateGroups(kStep);
  EXPECT_FLOAT_EQ(group->running_time, 0.75f);
  EXPECT_FLOAT_EQ(group->idle_time, 0.0f);
  // Gone without a record of completing: no break counted.
  group->current_event = id + 100;
  M().UpdateGroups(kStep);
  EXPECT_EQ(group->current_event, -1);
  EXPECT_FLOAT_EQ(group->running_time, 0.0f);
  EXPECT_FLOAT_EQ(group->idle_time, 0.75f + kStep);
  // Without members the group goes.
  CCinematicManager::DeleteEventList(group->members);
  M().UpdateGroups(kStep);
  EXPECT_FALSE(M().IsGroupActive(0));
  EXPECT_TRUE(M().groups.IsEmpty());
}

TEST_F(CinematicManagerTest, DebugCommandsSetTheKillCamSwitches) {
  const struct {
    const char* name;
    uint8_t disabled;
    uint8_t opfor;
  } cases[] = {{"cinematic.disablekillcam", 1, 0},
               {"cinematic.enableopforkillcam", 1, 1},
               {"cinematic.enablekillcam", 0, 1},
               {"cinematic.disableopforkillcam", 0, 0},
               {"cinematic.unknown", 0, 0}};
  for (const auto& c : cases) {
    M().OnDebugCommand(CrcString(0, c.name));
    EXPECT_EQ(M().kill_cam.disabled, c.disabled) << c.name;
    EXPECT_EQ(M().kill_cam.opfor, c.opfor) << c.name;
  }
}

}  // namespace
