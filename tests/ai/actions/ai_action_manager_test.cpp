/*
 * Saves the action table into a bit stream and loads it back into the same table, checking both
 * the normal round trip and the streams a load must refuse. The stream starts with 128 slots of 64
 * bits from pass 0, and the turn lists and counters follow in pass 4. The refusal tests rely on
 * that layout: they overwrite or rebuild parts of a saved stream at computed bit positions. After
 * a load, actions have to be looked up by handle again.
 */
#include "ai/actions/ai_action_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/actions/soldier_actions.h"
#include "ai/actions/team_actions.h"
#include "ai/ai_test_support.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"

namespace {

// Gathers error messages from the log, so that tests can check both that a good load stays silent
// and that a refused one says why.
class SavedActionTableTest : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    SetLogSink([this](LogLevel level, const char*, const std::string& text) {
      if (level == LogLevel::Error) errors_.push_back(text);
    });
  }
  void TearDown() override {
    // The sink captures this fixture, so it has to be removed before the fixture goes away; a
    // later log call would otherwise reach a destroyed object.
    SetLogSink(nullptr);
    AITest::TearDown();
  }
  // Writes the table's value pass after an empty pass 0 / 2 part, as the
  // snapshot's order has it.
  bool Save(CBitBuffer& buffer) {
    for (int pass : {0, 2, 4}) {
      if (!Table().Serialize(buffer, pass)) return false;
    }
    return true;
  }
  // Rewinds first, since saving leaves the position at the end of the stream. Stops at the first
  // pass that fails, because later passes would read from a wrong place.
  bool Load(CBitBuffer& buffer) {
    if (!buffer.SetPosition(0)) return false;
    for (int pass : {1, 3, 5}) {
      if (!Table().Serialize(buffer, pass)) return false;
    }
    return true;
  }
  std::vector<std::string> errors_;
};

TEST_F(SavedActionTableTest, ATableReadsBackItsActionsIdsCountersAndTurnLists) {
  CAISoldier& soldier = NewSoldier();
  CAISoldierMoveActionRequest move(&soldier, Vector3{0, 0, 1}, AIPointList{}, 2, 1, nullptr, 3);
  const CAIActionHandle move_handle = CAISoldierMoveAction::Queue(move);
  CAITeamHaltActionRequest halt(&soldier);
  halt.local = true;
  const CAIActionHandle halt_handle = CAITeamHaltAction::Queue(halt);
  // Adding the actions to the soldier makes it hold them. Unheld actions are removed by Step below
  // and would be missing from the saved table.
  soldier.AddAction(move_handle, kChannelKindCode, nullptr, false);
  soldier.AddAction(halt_handle, kChannelSoldier, nullptr, false);
  Table().TakeTicket(1);
  Table().TakeTicket(1);
  Table().Step();
  soldier.Update(0.033f);
  // Taken before saving. The soldier is not part of the stream, so its checksum must come out the
  // same with the reloaded actions behind its handles.
  const uint32_t checksum = soldier.GetSyncChecksum();

  CBitBuffer buffer(16384);
  ASSERT_TRUE(Save(buffer));
  ASSERT_TRUE(Load(buffer));
  EXPECT_TRUE(errors_.empty());
  auto* read_move = dynamic_cast<CAISoldierMoveAction*>(Table().Find(move_handle));
  ASSERT_NE(read_move, nullptr);
  EXPECT_EQ(read_move->GetRequest().locomotion, 2);
  EXPECT_EQ(read_move->GetRequest().flag, 3);
  EXPECT_EQ(read_move->holders, 1);
  ASSERT_NE(Table().Find(halt_handle), nullptr);
  EXPECT_TRUE(Table().Find(halt_handle)->IsLocal());
  // The move took id 2, and the local halt used id 1 without advancing the counter, so 3 is next.
  EXPECT_EQ(Table().NextId(), 3u);
  EXPECT_EQ(Table().NextTicket(), 4u);  // the soldier's scan ticket, then two
  // The newest ticket is served first, so one step makes ticket 3 current in list 1, and the load
  // has to restore that cursor.
  EXPECT_TRUE(Table().IsCurrent(1, 3));
  EXPECT_EQ(soldier.GetSyncChecksum(), checksum);
}

TEST_F(SavedActionTableTest, AnUnknownActionClassRefusesTheLoad) {
  CBitBuffer buffer(16384);
  ASSERT_TRUE(Save(buffer));
  // Slot 6's hash in pass 0 (after the empty turn lists, which write nothing
  // in pass 0).
  ASSERT_TRUE(buffer.SetPosition(6 * 64));
  buffer.WriteBits(0xDEADBEEF, 32);
  buffer.WriteBits(9, 32);
  EXPECT_FALSE(Load(buffer));
  ASSERT_FALSE(errors_.empty());
  EXPECT_NE(errors_.front().find("unknown action class"), std::string::npos);
}

TEST_F(SavedActionTableTest, TurnListsAreBoundedAndACursorPastTheEndGivesNone) {
  struct Case {
    uint32_t count;
    int32_t position;
    bool accepted;
    bool cursor;
  };
  // Tickets are numbered from 10, so position 1 of three points at ticket 11. Position 3 is one
  // past the end and, like -1 and 1000, is accepted but yields no cursor. A count of 1025 is
  // refused as such, and 200 because the data ends too early.
  const Case cases[] = {{3, 1, true, true},     {3, 3, true, false},     {3, -1, true, false},
                        {3, 1000, true, false}, {1025, 0, false, false}, {200, 0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    CBitBuffer buffer(16384);
    // Only the pass 0 part of this save is used, so turn lists left in the table by an earlier
    // case do not matter.
    ASSERT_TRUE(Save(buffer));
    // Pass 4 begins after pass 0 (128 slots of 64 bits); pass 2 writes nothing.
    CBitBuffer edited(16384);
    ASSERT_TRUE(buffer.SetPosition(0));
    for (int i = 0; i < 128 * 2; ++i) edited.WriteBits(buffer.ReadBits(32), 32);
    edited.WriteBits(c.count, 32);
    // A count of 200 runs past the stream's end: only a few tickets follow.
    const uint32_t written = c.count == 200 ? 4 : c.count;
    for (uint32_t i = 0; i < written && i < 1100; ++i) edited.WriteBits(10 + i, 32);
    edited.WriteBits(static_cast<uint32_t>(c.position), 32);
    if (c.count == 200) {
      // Room for the 1024 bytes of pass 0 and 40 more, ten words. After the count just 36 bytes
      // remain, while 200 tickets would need 800.
      CBitBuffer cut(128 * 8 + 40);
      ASSERT_TRUE(edited.SetPosition(0));
      for (uint32_t i = 0; i < (128 * 8 + 40) / 4; ++i) cut.WriteBits(edited.ReadBits(32), 32);
      EXPECT_FALSE(Load(cut));
      continue;
    }
    // The other four lists are empty, with a position of -1 for no cursor.
    for (int list = 1; list < 5; ++list) {
      edited.WriteBits(0, 32);
      edited.WriteBits(0xFFFFFFFF, 32);
    }
    edited.WriteBits(1, 32);
    edited.WriteBits(2, 32);
    EXPECT_EQ(Load(edited), c.accepted);
    if (!c.accepted) continue;
    EXPECT_EQ(Table().Turns(0).tickets.Count(), static_cast<int32_t>(c.count));
    EXPECT_EQ(Table().Turns(0).cursor != nullptr, c.cursor);
    if (c.cursor) {
      EXPECT_EQ(Table().Turns(0).cursor->value, 11u);
    }
  }
}

}  // namespace
