/*
 * Checks how a bounded queue of game message blocks orders, replaces, merges and drops what is
 * inserted. The tests build small blocks with known turns, senders and tag bytes, insert them, and
 * read the queue back from its head. That reading walks the queue's own cursor, so it disturbs a
 * cursor position set up before it. The insert calls differ in what their result means, so similar
 * calls can expect opposite values.
 */
#include "net/game_message_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A block of one record of `kind` (9 bytes) due at `due` from `sender`.
CGameMessageBlock Block(uint32_t due, uint32_t sender, uint8_t kind = 5, uint8_t tag = 0) {
  // The tag lands in payload[1], behind the kind in payload[0], and the other seven bytes are
  // zero, so tests can tell apart blocks that share turn, sender and kind.
  CGameMessageBlock block;
  block.Init(0);
  uint8_t record[9] = {kind, tag};
  block.AppendRecordBytes(sizeof record, record);
  block.due_turn = due;
  block.sender_id = sender;
  return block;
}

// (due turn, second payload byte) of every block, head first.
std::vector<std::pair<uint32_t, uint8_t>> Contents(CGameMessageBlockQueue& queue) {
  std::vector<std::pair<uint32_t, uint8_t>> out;
  for (CGameMessageBlock* block = queue.First(); block != nullptr; block = queue.Next())
    out.emplace_back(block->due_turn, block->payload[1]);
  return out;
}

using Contents_t = std::vector<std::pair<uint32_t, uint8_t>>;

TEST(GameMessageBlockQueue, BlocksAreKeptInDueTurnOrderBehindTheirEquals) {
  CGameMessageBlockQueue queue(8);
  EXPECT_TRUE(queue.IsEmpty());
  // False means here that no earlier block was replaced, not that the insert failed; InsertInOrder
  // below returns true for a plain insert.
  EXPECT_FALSE(queue.InsertSorted(QueueFullPolicy::kKeep, Block(12, 1, 5, 'a')));
  EXPECT_FALSE(queue.InsertSorted(QueueFullPolicy::kKeep, Block(10, 1, 5, 'b')));
  EXPECT_FALSE(queue.InsertSorted(QueueFullPolicy::kKeep, Block(12, 2, 5, 'c')));
  EXPECT_TRUE(queue.InsertInOrder(QueueFullPolicy::kKeep, Block(11, 1, 5, 'd')));
  EXPECT_EQ(Contents(queue), (Contents_t{{10, 'b'}, {11, 'd'}, {12, 'a'}, {12, 'c'}}));
  EXPECT_EQ(queue.CountNodes(), 4u);
}

TEST(GameMessageBlockQueue, TheSameTurnSenderAndFirstKindIsARepeatThatReplaces) {
  CGameMessageBlockQueue queue(8);
  queue.InsertSorted(QueueFullPolicy::kKeep, Block(12, 1, 5, 'a'));
  EXPECT_TRUE(queue.InsertSorted(QueueFullPolicy::kKeep, Block(12, 1, 5, 'z')));
  // A different first kind, 6 against 5, makes this a new block although turn and sender match.
  EXPECT_FALSE(queue.InsertSorted(QueueFullPolicy::kKeep, Block(12, 1, 6, 'b')));
  EXPECT_EQ(Contents(queue), (Contents_t{{12, 'z'}, {12, 'b'}}));
  // InsertInOrder never replaces.
  EXPECT_TRUE(queue.InsertInOrder(QueueFullPolicy::kKeep, Block(12, 1, 5, 'y')));
  EXPECT_EQ(queue.CountNodes(), 3u);
}

TEST(GameMessageBlockQueue, AFullQueueKeepsOrDropsByItsPolicy) {
  struct Case {
    QueueFullPolicy policy;
    Contents_t after;
  };
  // With room for three, the fourth block is refused under kKeep, pushes out the head (turn 1)
  // under kDropOldest, or displaces the tail (turn 3) under kDropNewest.
  const Case cases[] = {
      {QueueFullPolicy::kKeep, {{1, 'a'}, {2, 'b'}, {3, 'c'}}},
      {QueueFullPolicy::kDropOldest, {{2, 'b'}, {3, 'c'}, {4, 'n'}}},
      {QueueFullPolicy::kDropNewest, {{1, 'a'}, {2, 'b'}, {4, 'n'}}},
  };
  for (const Case& c : cases) {
    CGameMessageBlockQueue queue(3);
    queue.InsertSorted(c.policy, Block(1, 1, 5, 'a'));
    queue.InsertSorted(c.policy, Block(2, 1, 5, 'b'));
    queue.InsertSorted(c.policy, Block(3, 1, 5, 'c'));
    EXPECT_TRUE(queue.IsFull());
    queue.InsertSorted(c.policy, Block(4, 1, 5, 'n'));
    EXPECT_EQ(Contents(queue), c.after) << static_cast<int>(c.policy);
  }
}

TEST(GameMessageBlockQueue, MergingJoinsTheBlocksOfOneTurnAndSenderWhileTheyFit) {
  CGameMessageBlockQueue queue(4);
  EXPECT_TRUE(queue.MergeInsert(Block(9, 1, 5, 'a')));
  EXPECT_TRUE(queue.MergeInsert(Block(9, 1, 6, 'b')));
  EXPECT_TRUE(queue.MergeInsert(Block(9, 2, 7, 'c')));
  CGameMessageBlock empty;
  empty.Init(0);
  empty.due_turn = 9;
  EXPECT_TRUE(queue.MergeInsert(empty));  // ignored
  ASSERT_EQ(queue.CountNodes(), 2u);
  CGameMessageBlock* merged = queue.First();
  // Two 9-byte records make 18 bytes, so the second starts at payload[9] with its kind, 6. Sender
  // 2 has a node of its own.
  EXPECT_EQ(merged->record_count, 2);
  EXPECT_EQ(merged->length, 18);
  EXPECT_EQ(merged->payload[9], 6);
  // A block that does not fit the node of its turn waits behind it instead
  // of losing its records.
  CGameMessageBlock big = Block(9, 1);
  // Only the length is raised: 18 + 1260 = 1278 bytes is too much for one block.
  big.length = 1260;
  EXPECT_TRUE(queue.MergeInsert(big));
  EXPECT_EQ(queue.CountNodes(), 3u);
}

TEST(GameMessageBlockQueue, TheWaitingQueueMergesIntoItsLastBlockOrQueuesBehindIt) {
  CGameMessageBlockQueue queue(2);
  EXPECT_TRUE(queue.AppendOrMerge(Block(kNoTurn, kUnknownSender, 1, 'a')));
  EXPECT_TRUE(queue.AppendOrMerge(Block(kNoTurn, kUnknownSender, 1, 'b')));
  ASSERT_EQ(queue.CountNodes(), 1u);
  EXPECT_EQ(queue.HeadBlock()->record_count, 2);
  EXPECT_EQ(queue.HeadBlock()->payload[1], 'a');
  EXPECT_EQ(queue.HeadBlock()->payload[10], 'b');
  CGameMessageBlock big = Block(kNoTurn, kUnknownSender, 1, 'c');
  big.length = 1260;
  EXPECT_TRUE(queue.AppendOrMerge(big));
  EXPECT_EQ(queue.CountNodes(), 2u);
  // Two such blocks, 2520 bytes, cannot share a node, and both nodes are taken.
  EXPECT_FALSE(queue.AppendOrMerge(big));  // full: the block is lost and says so
}

TEST(GameMessageBlockQueue, CursorOperationsUnlinkAndMoveOn) {
  CGameMessageBlockQueue queue(4);
  for (uint8_t i = 0; i < 4; ++i) queue.InsertSorted(QueueFullPolicy::kKeep, Block(i, 1, 5, 'a' + i));
  CGameMessageBlock* tail = queue.TailBlock();
  EXPECT_EQ(tail->payload[1], 'd');
  EXPECT_EQ(queue.Current()->payload[1], 'c');  // the node before the tail
  // The cursor goes to 'b', and removing that node leaves it on the successor 'c'. Taking off the
  // head 'a' and the tail 'd' then leaves just turn 2.
  queue.First();
  queue.Next();
  queue.RemoveAtCursor();
  EXPECT_EQ(queue.Current()->payload[1], 'c');
  queue.PopHead();
  queue.DropTail();
  EXPECT_EQ(Contents(queue), (Contents_t{{2, 'c'}}));
  queue.Reset();
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_EQ(queue.TailBlock(), nullptr);
}

}  // namespace
