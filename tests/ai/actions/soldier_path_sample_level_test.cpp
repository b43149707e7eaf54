// The soldier path and take-cover actions in the program's own path on the
// sample level "outpost": a soldier walks from the inner room through the
// door to the yard (planned over the graph, walked by its move child and its
// character's locomotion); a take-cover move record
// through the game messages puts one soldier in cover; a save mid-path reads
// back to the same AI checksum and the way back to the front end leaves no
// path or reservation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "app/class_table.h"
#include "app/level/sample_level_log_test.h"
#include "app/world_snapshot.h"
#include "core/debug/console.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "net/game_message_block.h"
#include "net/game_message_kinds.h"
#include "net/game_messages.h"
#include "net/net_object_ids.h"
#include "net/wire_bytes.h"
#include "world/game_object.h"

namespace {

class SoldierPathSampleLevelTest : public SampleLevelLogTest {
 protected:
  // The fire team "Delta" made of the player's Alpha start soldiers.
  CAITeam* BuildTeam() { return BuildSampleDeltaTeam(); }
  template <class Action>
  Action* FirstAction(const CAIActor* actor) const {
    for (int list = 0; list < CAIActor::kListCount; ++list) {
      for (const CAIActionHandle& handle : actor->List(list)) {
        CAIAction* action = CAIActionManager::Get().Find(handle);
        if (action != nullptr && !action->IsFinished() && std::string(action->GetClassName()) == Action::kClassName)
          return static_cast<Action*>(action);
      }
    }
    return nullptr;
  }
  // Frames until the actor runs no action of the class (at most `limit`).
  template <class Action>
  int RunWhile(const CAIActor* actor, int limit) {
    int frames = 0;
    while (FirstAction<Action>(actor) != nullptr && frames < limit) {
      Frame(33);
      ++frames;
    }
    return frames;
  }
  static float Flat(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
};

TEST_F(SoldierPathSampleLevelTest, ASoldierWalksFromTheInnerRoomThroughTheDoorToTheYard) {
  StartUp();
  EnterGame("outpost");
  CAITeam* team = BuildTeam();
  ASSERT_NE(team, nullptr);
  CAISoldier* walker = team->FindMemberBySlot(1, false);
  ASSERT_NE(walker, nullptr);
  walker->GetUnit()->SetPosition(Vector3{4.0f, 0.0f, 8.0f});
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
  const uint32_t checksum = CAIManager::Get().ComputeChecksum();
  const CAIActionHandle handle = path->GetHandle();
  std::vector<uint8_t> bytes(256 * 1024);
  CBitBuffer snapshot(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(SaveWorldSnapshot(snapshot, CClassTable::Get()));

  const int frames = RunWhile<CAISoldierPathAction>(walker, 900);
  EXPECT_LT(frames, 900);
  const Vector3 at = walker->GetPosition();
  EXPECT_LT(Flat(at, Vector3{-4.0f, 0.0f, -4.0f}), 1.0f) << at.x << " " << at.z;
  // Its reservation went with the path.
  EXPECT_FALSE(CAITeam::GetReservedPosition(team->GetSquad(), walker->unique_id, held));

  ReturnToShell();
  EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
  EnterGame("outpost");
  ASSERT_TRUE(snapshot.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(snapshot, CClassTable::Get())) << LogText();
  EXPECT_EQ(CAIManager::Get().ComputeChecksum(), checksum);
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
  soldier->GetUnit()->SetPosition(Vector3{-10.0f, 0.0f, -3.0f});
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

}  // namespace
