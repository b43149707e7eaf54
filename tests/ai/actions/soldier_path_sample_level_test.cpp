// The soldier path and take-cover actions in the program's own path on the
// sample level "outpost": a soldier walks from the inner room through the
// door to the yard (planned over the graph, walked by its move child and its
// character's locomotion); a take-cover move record
// through the game messages puts one soldier in cover; a save mid-path reads
// back to the same AI checksum and the way back to the front end leaves no
// path or reservation; a team ordered to take cover from a threat across
// the field kneels behind the yard's sandbag wall, each member at a spot of
// its own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "characters/soldier.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"
#include "net/game_message_block.h"
#include "net/game_message_kinds.h"
#include "net/game_messages.h"
#include "net/net_object_ids.h"
#include "net/wire_bytes.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

using SoldierPathSampleLevelTest = SampleDeltaTeamTest;

TEST_F(SoldierPathSampleLevelTest, ASoldierWalksFromTheInnerRoomThroughTheDoorToTheYard) {
  StartUp();
  EnterGame("outpost");
  CAITeam* team = BuildTeam();
  ASSERT_NE(team, nullptr);
  CAISoldier* walker = team->FindMemberBySlot(1, false);
  ASSERT_NE(walker, nullptr);
  PlaceSampleSoldier(walker, Vector3{4.0f, 0.0f, 8.0f});
  // The outpost's soldiers would fire on him as he steps into the yard, and
  // the garrison keeps its weapons on the squad at its start: his own team's
  // answer to that fire (clearing the area) must not break off his walk.
  HoldOthersFromSelfPreservation(team);
  team->team_flags |= kTeamNoFireReaction;
  Frame(33);
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.Path Delta 1 -4 0 -4"));
  EXPECT_TRUE(Logged("queued CAISoldierPathAction")) << LogText();
  auto* path = FirstAction<CAISoldierPathAction>(walker);
  ASSERT_NE(path, nullptr);
  // Its destination is reserved for it while it walks.
  Vector3 held;
  ASSERT_TRUE(CAITeam::GetReservedPosition(team->GetSquad(), walker->unique_id, held));
  EXPECT_EQ(held.x, -4.0f);
  Frame(33);
  Frame(33);
  ASSERT_EQ(path->plans, 1u) << LogText();
  EXPECT_EQ(path->children.Count(), 1);
  EXPECT_TRUE(Logged("path: unit")) << LogText();

  // A snapshot taken mid-path reads back with the same AI checksum.
  for (int i = 0; i < 30; ++i) Frame(33);
  const CAIActionHandle handle = path->GetHandle();
  Snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));

  const int frames = RunWhile<CAISoldierPathAction>(walker, 900);
  EXPECT_LT(frames, 900);
  const Vector3 at = walker->GetPosition();
  EXPECT_LT(Flat(at, Vector3{-4.0f, 0.0f, -4.0f}), 1.0f) << at.x << " " << at.z;
  // Its reservation went with the path.
  EXPECT_FALSE(CAITeam::GetReservedPosition(team->GetSquad(), walker->unique_id, held));

  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot));
  auto* read = dynamic_cast<CAISoldierPathAction*>(CAIActionManager::Get().Find(handle));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->state, CAISoldierPathAction::kFollowing);
  EXPECT_FALSE(read->path.points.IsEmpty());
  ReturnToShell();
  EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
  Quit();
}

TEST_F(SoldierPathSampleLevelTest, AMoveRecordInModeFourThroughTheGameMessagesPutsOneSoldierInCover) {
  StartUp();
  EnterGame("outpost");
  CAITeam* team = BuildTeam();
  ASSERT_NE(team, nullptr);
  CAISoldier* soldier = team->FindMemberBySlot(2, false);
  ASSERT_NE(soldier, nullptr);
  PlaceSampleSoldier(soldier, Vector3{-10.0f, 0.0f, -3.0f});
  Frame(33);
  log_.clear();
  std::vector<uint8_t> record(RecordSizeOfKind(kMsgTeamMove), 0);
  record[0] = kMsgTeamMove;
  wire::PutU32(record.data() + 41, 4);
  wire::PutU32(record.data() + 54, CNetObjectIds::Get().NetIdOf(soldier));
  wire::PutF32(record.data() + 25, -10.0f);
  wire::PutF32(record.data() + 29, 0.0f);
  wire::PutF32(record.data() + 33, -6.0f);
  CGameMessageBlock block;
  block.Init(0);
  block.AppendRecordBytes(record.size(), record.data());
  ApplyGameMessageBlock(CNetGameMessages::Get(), block);
  auto* cover = FirstAction<CAISoldierTakeCoverAction>(soldier);
  ASSERT_NE(cover, nullptr) << LogText();
  EXPECT_EQ(cover->GetRequest().mode, CAISoldierTakeCoverActionRequest::kModeFromPosition);
  EXPECT_FLOAT_EQ(cover->GetRequest().region.radius, 15.0f);
  const int frames = RunWhile<CAISoldierTakeCoverAction>(soldier, 900);
  EXPECT_LT(frames, 900) << LogText();
  EXPECT_LT(Flat(soldier->GetPosition(), cover->cover_point), 1.0f);
  Quit();
}

TEST_F(SoldierPathSampleLevelTest, ATeamTakesCoverFromAThreatAcrossTheFieldBehindTheSandbags) {
  StartUp();
  EnterGame("outpost");
  CAITeam* team = BuildTeam();
  ASSERT_NE(team, nullptr);
  ASSERT_TRUE(PlaceTeamBeforeAHiddenThreat(team));
  Frame(33);
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("AI.TakeCover Delta"));
  Frame(33);
  struct Spot {
    CAISoldier* soldier;
    Vector3 point;
  };
  std::vector<Spot> spots;
  team->ForEachMemberSoldier([&](CAIActor* member) {
    auto* soldier = static_cast<CAISoldier*>(member);
    if (auto* cover = FirstAction<CAISoldierTakeCoverAction>(soldier)) spots.push_back({soldier, cover->cover_point});
  });
  ASSERT_EQ(spots.size(), 4u) << LogText();
  for (int frame = 0; frame < 900; ++frame) {
    bool moving = false;
    for (const Spot& spot : spots) moving = moving || FirstAction<CAISoldierTakeCoverAction>(spot.soldier) != nullptr;
    if (!moving) break;
    Frame(33);
  }
  // The leader searched first; the others searched round its cover with
  // half the search distance (6.5 in the level's AI settings).
  const Spot* lead = nullptr;
  for (const Spot& spot : spots) {
    if (spot.soldier == team->GetLeaderSoldier()) lead = &spot;
  }
  ASSERT_NE(lead, nullptr);
  for (size_t i = 0; i < spots.size(); ++i) {
    const Vector3& point = spots[i].point;
    EXPECT_LE(Flat(point, lead->point), 3.25f) << point.x << " " << point.z;
    // Just north of the sandbags, within the wall's run.
    EXPECT_GT(point.z, -8.0f);
    EXPECT_LT(point.z, -6.5f);
    EXPECT_GT(point.x, -20.0f);
    EXPECT_LT(point.x, 10.0f);
    for (size_t j = 0; j < i; ++j) EXPECT_GT(Flat(point, spots[j].point), 0.8f) << i << " " << j;
    EXPECT_LT(Flat(spots[i].soldier->GetPosition(), point), 1.0f) << point.x << " " << point.z;
    EXPECT_EQ(spots[i].soldier->movement_state, CAISoldierTakeCoverAction::kPoseKneelSight);
    EXPECT_EQ(FirstAction<CAISoldierPathAction>(spots[i].soldier), nullptr);
  }
  EXPECT_TRUE(Logged("team take-cover: unit")) << LogText();
  Quit();
}

}  // namespace
