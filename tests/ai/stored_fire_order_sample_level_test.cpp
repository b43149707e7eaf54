// A fire order that Alpha's leader record keeps while the team is
// suppressed, on the sample level "range": it names the enemy across the
// yard by object id; it survives a world snapshot into a fresh load of the
// level with the same AI checksum; and a change of level with the order
// still stored leaves nothing behind that the next level reads (the
// sanitizers watch the whole run).
#include <gtest/gtest.h>

#include "ai/actions/sample_delta_team.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/leader_record.h"
#include "core/text/crc_string.h"
#include "net/game_order_messages.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

class StoredFireOrderSampleLevelTest : public SampleDeltaTeamTest {
 protected:
  static CGameObject* Unit(const char* name) {
    CCore* core = CSpawnManager::Get().FindCore(CrcString(0, name));
    CAIActor* actor = core != nullptr ? core->GetAISoldier() : nullptr;
    return actor != nullptr ? actor->GetUnit() : nullptr;
  }
  static CAITeam* Alpha() { return CAIManager::Get().FindTeamByName(CrcStringConst("Alpha")); }
};

TEST_F(StoredFireOrderSampleLevelTest, ASuppressedTeamKeepsItsOrderThroughASnapshotAndLeavesNothingAtALevelChange) {
  StartUp();
  EnterGame("range");
  CAITeam* alpha = Alpha();
  ASSERT_NE(alpha, nullptr);
  CGameObject* enemy = Unit("enemy_yard");
  ASSERT_NE(enemy, nullptr);
  FireOrderMessage message;
  message.typeId = FireOrderMessageType().Id();
  message.request.team_handle = CActorHandle::FromActor(alpha);
  message.request.targets[0].unit = enemy;
  message.request.targets[0].position = Vector3{2.0f, 1.0f, 8.0f};
  message.request.targets[0].direction = Vector3{0.0f, 0.0f, 1.0f};
  alpha->GetLeaderRecord().state = kCommandSuppressed;
  log_.clear();
  ASSERT_EQ(CAIManager::Get().OnFireOrder(message), 3);
  CAILeaderRecord& record = alpha->GetLeaderRecord();
  ASSERT_NE(record.flags & kRecordFireOrderStored, 0u) << LogText();
  EXPECT_EQ(record.stored_order.targets[0].unit, CSerializable::GetId(enemy));
  EXPECT_EQ(record.stored_order.Resolve().targets[0].unit, enemy);

  // Saved and read back into a fresh range: the same checksum, the order
  // still stored and naming the same enemy.
  Snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot, "range"));
  alpha = Alpha();
  ASSERT_NE(alpha, nullptr);
  EXPECT_NE(alpha->GetLeaderRecord().flags & kRecordFireOrderStored, 0u);
  EXPECT_EQ(alpha->GetLeaderRecord().stored_order.Resolve().targets[0].unit, Unit("enemy_yard"));
  for (int i = 0; i < 10; ++i) Frame(33);

  // The level ends with the order stored; the next range starts clean.
  ReturnToShell();
  EnterGame("range");
  alpha = Alpha();
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->GetLeaderRecord().flags & kRecordFireOrderStored, 0u);
  for (int i = 0; i < 30; ++i) Frame(33);
  ReturnToShell();
  Quit();
}

}  // namespace
