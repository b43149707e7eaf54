// The cinematic manager's share of the world snapshot: its sizes, a round
// trip of events and values, and the streams it refuses.
#include <gtest/gtest.h>

#include <vector>

#include "cinematics/ambient_cinematic.h"
#include "cinematics/cinematic.h"
#include "cinematics/cinematic_definition.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/cinematic_test_files.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"

namespace {

class CinematicSnapshotTest : public CinematicFileTest {
 protected:
  void SetUp() override {
    CinematicFileTest::SetUp();
    LoadLevelAndCommon({});
  }
  static CCinematicManager& M() { return CCinematicManager::Get(); }
  static uint32_t Bits(int pass) {
    CBitBuffer buffer(8192);
    M().Serialize(buffer, pass);
    return buffer.GetPosition();
  }
};

TEST_F(CinematicSnapshotTest, AnEmptyStateWritesItsCountsAndValues) {
  // Three 8-bit counts, two 16-bit counts and the group counter.
  EXPECT_EQ(Bits(0), 72u);
  // The manager's values with 32-bit event ids (214 bits), then the idle
  // kill cam with its saved time scale and the game clock's speed (691
  // bits).
  EXPECT_EQ(Bits(4), 214u + 691u);
}

TEST_F(CinematicSnapshotTest, EventsRecordsAndValuesComeBack) {
  auto request = [](uint32_t name, bool wait) {
    return new CCinematicRequest(nullptr, name, true, true, false, false, false, false, false, false, false, false,
                                 -1.0f, false, 3, wait);
  };
  const int32_t queued = M().StartCinematic(request(CrcStringConst("intro"), true));
  const int32_t pending = M().StartCinematic(request(CrcStringConst("talk"), false));
  M().AddFinishedRecord(CFinishedEventRecord{CrcStringConst("old"), 3, 70000});
  M().FadeToBlack(2.0f);
  M().fade_value = 0.25f;
  M().StartTint(1.5f, 99);
  M().kill_cam.show_timer = 1.25f;
  M().kill_cam.saved_time_scale = 0.5f;
  CBitBuffer buffer(16384);
  ASSERT_TRUE(M().Serialize(buffer, 0));
  ASSERT_TRUE(M().Serialize(buffer, 4));
  const uint32_t end = buffer.GetPosition();
  const uint32_t next_id = M().next_event_id;
  M().UnloadCinematics();
  LoadBoth();
  buffer.SetPosition(0);
  ASSERT_TRUE(M().Serialize(buffer, 1));
  // Queued events have their definitions before the pass returns; pending
  // ones load on.
  CCinematicManager::ListId list = CCinematicManager::kNoList;
  ASSERT_NE(M().FindEvent(queued, &list), nullptr);
  EXPECT_EQ(list, CCinematicManager::kQueuedList);
  EXPECT_TRUE(M().FindEvent(queued)->definition->IsLoaded());
  ASSERT_NE(M().FindEvent(pending, &list), nullptr);
  EXPECT_EQ(list, CCinematicManager::kPendingList);
  CCinematic* cinematic = M().FindEvent(queued)->AsCinematic();
  ASSERT_NE(cinematic, nullptr);
  EXPECT_EQ(cinematic->Request().linger_count, 3);
  EXPECT_TRUE(cinematic->Request().Has(CCinematicRequest::kExclusive));
  EXPECT_TRUE(M().IsFlagSet(70000));
  EXPECT_TRUE(M().IsSecondFlagSet(70000));
  ASSERT_TRUE(M().Serialize(buffer, 5));
  EXPECT_EQ(buffer.GetPosition(), end);
  EXPECT_EQ(M().next_event_id, next_id);
  EXPECT_FLOAT_EQ(M().fade_value, 0.25f);
  EXPECT_FLOAT_EQ(M().fade_rate, 2.0f);
  EXPECT_EQ(M().tint_alpha, 99);
  EXPECT_FLOAT_EQ(M().kill_cam.show_timer, 1.25f);
  EXPECT_FLOAT_EQ(M().kill_cam.saved_time_scale, 0.5f);
  EXPECT_EQ(M().cinematic_running, 1);
}

// A cinematic still loading when the game is saved goes on loading from
// the polls it had taken: read back, it completes on the same poll as in the
// saved game (the fifth), not five polls after the restore. Its poll count
// follows the pending event's data; a stream cut there is refused.
TEST_F(CinematicSnapshotTest, APendingLoadCarriesOnFromItsPolls) {
  for (const int32_t polls : {0, 1, 3, 4, 5}) {
    SCOPED_TRACE(polls);
    const int32_t id = M().StartCinematic(new CCinematicRequest(nullptr, CrcStringConst("talk"), true, true, false,
                                                                false, false, false, false, false, false, false,
                                                                -1.0f, false, 0, false));
    ASSERT_NE(M().FindEvent(id), nullptr);
    for (int32_t i = 0; i < polls; ++i) CCinematicLibrary::PollLoads();
    EXPECT_EQ(M().FindEvent(id)->definition->poll_count, polls);
    CBitBuffer buffer(8192);
    ASSERT_TRUE(M().Serialize(buffer, 0));
    const uint32_t end = buffer.GetPosition();
    M().UnloadCinematics();
    LoadBoth();
    buffer.SetPosition(0);
    ASSERT_TRUE(M().Serialize(buffer, 1));
    EXPECT_EQ(buffer.GetPosition(), end);
    CCinematicManager::ListId list = CCinematicManager::kNoList;
    CCinematicEvent* read = M().FindEvent(id, &list);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(list, CCinematicManager::kPendingList);
    EXPECT_EQ(read->definition->IsLoaded(), polls >= 5);
    int32_t more = 0;
    while (!read->definition->IsLoaded() && more < 10) {
      CCinematicLibrary::PollLoads();
      ++more;
    }
    EXPECT_EQ(more, polls >= 5 ? 0 : 5 - polls);

    // The same stream cut at the poll count (the three 16-bit counts of
    // the records and groups follow it).
    M().UnloadCinematics();
    LoadBoth();
    CBitBuffer cut(buffer.Data(), (end - 48 - 4) / 8, false);
    EXPECT_FALSE(M().Serialize(cut, 1));
    M().UnloadCinematics();
    LoadBoth();
  }
}

TEST_F(CinematicSnapshotTest, UnknownKindsMissingCinematicsAndShortStreamsAreRefused) {
  const struct {
    const char* what;
    std::vector<std::pair<uint32_t, uint32_t>> fields;  // {value, bits}
  } cases[] = {
      {"a kind outside 1..5", {{1, 8}, {9, 8}}},
      {"a timed event (made only by its own kind)", {{1, 8}, {2, 8}}},
      {"a count past the end", {{200, 8}}},
      {"a cinematic the files lack",
       {{1, 8}, {1, 8}, {CrcStringConst("nowhere"), 32}, {5, 32}, {0, 7}, {0, 32}, {CrcStringConst("nowhere"), 32},
        {0xBF800000u, 32}, {0, 8}, {2, 8}, {0, 8}}},
  };
  for (const auto& c : cases) {
    CBitBuffer buffer(512);
    for (const auto& [value, bits] : c.fields) buffer.WriteBits(value, bits);
    buffer.SetPosition(0);
    EXPECT_FALSE(M().Serialize(buffer, 1)) << c.what;
    EXPECT_TRUE(M().running.IsEmpty()) << c.what;
  }
}

// An ambient group comes back with its times, its running member's id and
// its waiting members, each an ambient cinematic of the same name and id
// with its settle clock.
TEST_F(CinematicSnapshotTest, AnAmbientGroupComesBackWithItsTimesAndWaitingMembers) {
  auto member = [](uint32_t name) {
    return new CAmbientCinematic(new CCinematicRequest(nullptr, name, false, true, false, false, false, false, false,
                                                       false, false, false, -1.0f, false, 0, false));
  };
  auto* group = new CAmbientCinematicGroup();
  group->id = M().next_group_id++;
  group->team_name_hash = CrcStringConst("Alpha");
  group->timing[0] = 1.0f;
  group->timing[1] = 3.0f;
  group->idle_time = 1.5f;
  group->running_time = 0.25f;
  group->current_event = 41;
  CAmbientCinematic* talk = member(CrcStringConst("talk"));
  talk->settled_seconds = 0.75f;
  group->members.PushBack(talk);
  group->members.PushBack(member(CrcStringConst("intro")));
  const uint32_t talk_id = talk->id;
  M().groups.PushBack(group);
  CBitBuffer buffer(16384);
  ASSERT_TRUE(M().Serialize(buffer, 0));
  ASSERT_TRUE(M().Serialize(buffer, 4));
  const uint32_t end = buffer.GetPosition();
  M().UnloadCinematics();
  M().Reset();
  LoadBoth();
  buffer.SetPosition(0);
  ASSERT_TRUE(M().Serialize(buffer, 1));
  ASSERT_TRUE(M().Serialize(buffer, 5));
  EXPECT_EQ(buffer.GetPosition(), end);
  ASSERT_EQ(M().groups.Count(), 1);
  const CAmbientCinematicGroup* read = M().groups.Head()->value;
  EXPECT_EQ(read->team_name_hash, CrcStringConst("Alpha"));
  EXPECT_FLOAT_EQ(read->timing[1], 3.0f);
  EXPECT_FLOAT_EQ(read->idle_time, 1.5f);
  EXPECT_FLOAT_EQ(read->running_time, 0.25f);
  EXPECT_EQ(read->current_event, 41);
  ASSERT_EQ(read->members.Count(), 2);
  const CCinematicEvent* first = read->members.Head()->value;
  ASSERT_TRUE(first->IsAmbientCinematic());
  EXPECT_EQ(first->name_hash, CrcStringConst("talk"));
  EXPECT_EQ(first->id, talk_id);
  EXPECT_FLOAT_EQ(static_cast<const CAmbientCinematic*>(first)->settled_seconds, 0.75f);
  EXPECT_EQ(read->members.Tail()->value->name_hash, CrcStringConst("intro"));
  // The members are the group's alone.
  EXPECT_EQ(M().FindEvent(static_cast<int32_t>(talk_id)), nullptr);
}

// A group member that is not an ambient cinematic, or one named by the id
// of an event of the manager's lists (it would have two owners), refuses
// the snapshot.
TEST_F(CinematicSnapshotTest, AGroupMemberOfAnotherKindOrHeldByTheManagerIsRefused) {
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held by the manager" : "a plain cinematic");
    auto* group = new CAmbientCinematicGroup();
    group->id = M().next_group_id++;
    auto* plain = new CCinematic(new CCinematicRequest(nullptr, CrcStringConst("talk"), false, true, false, false,
                                                       false, false, false, false, false, false, -1.0f, false, 0,
                                                       false));
    group->members.PushBack(plain);
    M().groups.PushBack(group);
    int32_t running = -1;
    if (held) {
      // An event of the same id in the manager's lists.
      running = M().StartCinematic(new CCinematicRequest(nullptr, CrcStringConst("intro"), false, true, false, false,
                                                         false, false, false, false, false, false, -1.0f, false, 0,
                                                         true));
      ASSERT_GE(running, 0);
      plain->id = static_cast<uint32_t>(running);
    }
    CBitBuffer buffer(16384);
    ASSERT_TRUE(M().Serialize(buffer, 0));
    if (held) plain->id = 0;
    M().UnloadCinematics();
    M().Reset();
    LoadBoth();
    buffer.SetPosition(0);
    EXPECT_FALSE(M().Serialize(buffer, 1));
    M().UnloadCinematics();
    M().Reset();
    LoadBoth();
  }
}

}  // namespace
