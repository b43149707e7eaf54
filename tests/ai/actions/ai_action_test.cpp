/*
 * Exercises the life of a single action: getting a slot and id, being held, starting, yielding,
 * suspending, finishing and being saved. Most tests queue probe actions for a soldier, then link
 * them as parent and child or add them to the soldier's channels. Calls written as
 * CAIAction::Update, Start or Serialize run the base class code directly, whatever the probe
 * overrides. An action that nobody holds is removed by the table's next Step, so pointers to it
 * must not be kept beyond that.
 */
#include "ai/actions/ai_action.h"

#include <gtest/gtest.h>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/team_actions.h"
#include "ai/ai_test_support.h"
#include "core/serial/bit_buffer.h"

namespace {

using AIActionTest = AITest;

// An action whose own end counts how often it runs.
struct Ending final : TAIAction<Ending, CAIActionRequest, 97> {
  static constexpr const char* kClassName = "TestEndingAction";
  void OnFinish(int interrupted) override {
    ++ends;
    last = interrupted;
  }
  int ends = 0;
  // -1 means that no end has been seen yet.
  int last = -1;
};

// A new action is marked finished until it is initialised, so code that meets one too early treats
// it as over and does not run it.
TEST_F(AIActionTest, AnActionNeverInitialisedCountsAsFinished) {
  ProbeAction action;
  EXPECT_EQ(action.flags, static_cast<uint32_t>(kActionFinished));
  EXPECT_EQ(action.holders, 0);
  EXPECT_TRUE(action.parent.IsNone());
}

// Slots 0 to 3 are for local actions, so the first synchronised action gets slot 4 and id 2, and
// the next slot 5 and id 3. The local one in between must not shift these numbers, because local
// actions need not exist on every machine.
TEST_F(AIActionTest, IdsRunFromTwoAndALocalActionTakesOneWithoutMovingTheCounter) {
  CAISoldier& soldier = NewSoldier();
  CAIActionHandle first, local, second;
  QueueProbe(soldier, &first);
  QueueProbe(soldier, &local, true);
  QueueProbe(soldier, &second);
  EXPECT_EQ(first, (CAIActionHandle{4, 2}));
  EXPECT_EQ(local, (CAIActionHandle{0, 1}));
  EXPECT_EQ(second, (CAIActionHandle{5, 3}));
  EXPECT_TRUE(Table().Find(local)->IsLocal());
  EXPECT_EQ(Table().NextId(), 4u);
}

// The two slot ranges do not lend to each other. Once slots 4 to 127 are taken, a synchronised
// request is refused with a none handle although four local slots are still free, and the reverse
// holds for a fifth local action.
TEST_F(AIActionTest, SynchronisedActionsNeverTakeTheLocalSlotsAndAFifthLocalActionIsRefused) {
  CAISoldier& soldier = NewSoldier();
  for (int slot = CAIActionManager::kLocalSlots; slot < CAIActionManager::kSlots; ++slot) {
    CAIActionHandle handle;
    QueueProbe(soldier, &handle);
    ASSERT_EQ(handle.slot, slot);
  }
  CAIActionHandle refused;
  EXPECT_EQ(QueueProbe(soldier, &refused), nullptr);
  EXPECT_TRUE(refused.IsNone());
  for (int slot = 0; slot < CAIActionManager::kLocalSlots; ++slot) {
    CAIActionHandle local;
    QueueProbe(soldier, &local, true);
    EXPECT_EQ(local, (CAIActionHandle{slot, 1}));
  }
  CAIActionHandle fifth;
  EXPECT_EQ(QueueProbe(soldier, &fifth, true), nullptr);
  EXPECT_TRUE(fifth.IsNone());
}

TEST_F(AIActionTest, UnheldActionsGoAtTheNextStepAndTheirHandlesStopResolving) {
  CAISoldier& soldier = NewSoldier();
  CAIActionHandle kept, dropped;
  QueueProbe(soldier, &kept);
  QueueProbe(soldier, &dropped);
  // The holder is what saves this action from the step below; the other one has none.
  ASSERT_EQ(soldier.AddAction(kept, kChannelTeam, nullptr, false), 0);
  Table().Step();
  EXPECT_NE(Table().Find(kept), nullptr);
  EXPECT_EQ(Table().Find(dropped), nullptr);
  // The freed slot goes to the next action, whose id differs.
  CAIActionHandle reused;
  QueueProbe(soldier, &reused);
  EXPECT_EQ(reused.slot, dropped.slot);
  // The slot is in use again, but the old handle carries the old id. Comparing ids keeps a stale
  // handle from reaching the new action.
  EXPECT_EQ(Table().Find(dropped), nullptr);
  EXPECT_NE(Table().Find(reused), nullptr);
}

TEST_F(AIActionTest, HandlesOutsideTheTableResolveToNothing) {
  CAISoldier& soldier = NewSoldier();
  CAIActionHandle handle;
  QueueProbe(soldier, &handle);
  // Covers slots below and above the table as well as a valid slot with a wrong id. The slot must
  // be range-checked before it is used as an index.
  for (CAIActionHandle bad :
       {CAIActionHandle{-1, 0}, CAIActionHandle{-1, 2}, CAIActionHandle{128, 2}, CAIActionHandle{1000, 2},
        CAIActionHandle{-7, 2}, CAIActionHandle{handle.slot, 0}, CAIActionHandle{handle.slot, 99}}) {
    EXPECT_EQ(Table().Find(bad), nullptr) << bad.slot << " " << bad.id;
  }
  EXPECT_EQ(Table().MakeHandle(Table().Find(handle)), handle);
  EXPECT_TRUE(Table().MakeHandle(nullptr).IsNone());
}

TEST_F(AIActionTest, AHeldActionReportsFlagsXorHoldersAndALocalOneNothing) {
  CAISoldier& soldier = NewSoldier();
  CAIActionHandle handle, local;
  ProbeAction* action = QueueProbe(soldier, &handle);
  ProbeAction* local_action = QueueProbe(soldier, &local, true);
  soldier.AddAction(handle, kChannelTeam, nullptr, false);
  action->flags = kActionActive | kActionStarted;
  // Active and started together are 0x41, and the one holder gives 0x41 ^ 1 = 0x40.
  EXPECT_EQ(action->GetSyncChecksum(), 0x40u);
  // The flags are set to a non-zero value, so the zero checksum comes from the action being local
  // and not from empty flags.
  local_action->flags = 0x1FF;
  EXPECT_EQ(local_action->GetSyncChecksum(), 0u);
}

TEST_F(AIActionTest, ATurnListGivesEachTicketItsFrameThenOneFrameWithNone) {
  const uint32_t first = Table().TakeTicket(2);
  const uint32_t second = Table().TakeTicket(2);
  const uint32_t third = Table().TakeTicket(2);
  EXPECT_EQ(first, 1u);
  // Tickets are put at the head: the newest has the first turn.
  const uint32_t expected[] = {third, second, first, 0, third};
  for (uint32_t ticket : expected) {
    Table().Step();
    for (uint32_t t : {first, second, third}) EXPECT_EQ(Table().IsCurrent(2, t), t == ticket);
  }
  // Each list has its own cursor: a ticket that is current in list 2 means nothing in list 1.
  EXPECT_FALSE(Table().IsCurrent(1, third));
}

// Builds a chain of three levels: top, parent, and the two children a and b. The end has to climb
// one level at a time, through counters and not through direct calls to Finish on the parent.
TEST_F(AIActionTest, AParentEndsWithItsLastChildAndTellsItsOwnParent) {
  CAISoldier& soldier = NewSoldier();
  CAIActionHandle top_handle, parent_handle, a_handle, b_handle;
  ProbeAction* top = QueueProbe(soldier, &top_handle);
  ProbeAction* parent = QueueProbe(soldier, &parent_handle);
  ProbeAction* a = QueueProbe(soldier, &a_handle);
  ProbeAction* b = QueueProbe(soldier, &b_handle);
  soldier.AddAction(top_handle, 0, nullptr, false);
  soldier.AddAction(parent_handle, 1, top, false);
  soldier.AddAction(a_handle, 4, parent, false);
  soldier.AddAction(b_handle, 5, parent, false);
  // Children are kept newest first.
  ASSERT_EQ(parent->children.Count(), 2);
  EXPECT_EQ(parent->children.Head()->value, b_handle);
  EXPECT_EQ(a->parent, parent_handle);
  // A finishing child only raises the parent's counter. The parent compares the counter with its
  // number of children in its next Update, which is why it is still running just before that call.
  a->Finish(kFinishNormal);
  b->Finish(kFinishNormal);
  EXPECT_EQ(parent->children_finished, 2);
  EXPECT_FALSE(parent->IsFinished());
  EXPECT_FALSE(parent->CAIAction::Update(0.033f));
  EXPECT_TRUE(parent->IsFinished());
  EXPECT_EQ(parent->last_finish, kFinishNormal);
  EXPECT_EQ(top->children_finished, 1);
}

// The opposite direction: ending the parent ends what is still running below it.
TEST_F(AIActionTest, FinishingAParentCutsShortItsUnfinishedChildren) {
  CAISoldier& soldier = NewSoldier();
  CAIActionHandle parent_handle, a_handle, b_handle;
  ProbeAction* parent = QueueProbe(soldier, &parent_handle);
  ProbeAction* a = QueueProbe(soldier, &a_handle);
  ProbeAction* b = QueueProbe(soldier, &b_handle);
  parent->AddChild(a_handle);
  parent->AddChild(b_handle);
  // This child is over before the parent ends, so its own count stays at 1. It contributes one to
  // children_finished and the interrupted child the other, which makes 2.
  b->Finish(kFinishNormal);
  parent->Finish(kFinishInterrupted);
  EXPECT_EQ(a->finishes, 1);
  EXPECT_EQ(a->last_finish, kFinishInterrupted);
  EXPECT_EQ(b->finishes, 1);  // already over: not finished again
  EXPECT_EQ(parent->children_finished, 2);
  EXPECT_EQ(parent->last_child_finish, kFinishInterrupted);
}

TEST_F(AIActionTest, ChildrenInheritBackgroundAndPushed) {
  CAISoldier& soldier = NewSoldier();
  CAIActionHandle parent_handle, child_handle;
  ProbeAction* parent = QueueProbe(soldier, &parent_handle);
  ProbeAction* child = QueueProbe(soldier, &child_handle);
  // The flags have to be set before AddChild, since the child takes them over at the moment it is
  // linked.
  parent->flags |= kActionBackground | kActionPushed;
  parent->AddChild(child_handle);
  EXPECT_TRUE(child->HasFlag(kActionBackground));
  EXPECT_TRUE(child->HasFlag(kActionPushed));
}

// Suspend moves the yielding bit into a saved bit and Resume copies it back. A suspended action
// therefore does not count as yielding in the meantime.
TEST_F(AIActionTest, SuspendKeepsYieldingForResume) {
  ProbeAction action;
  action.flags = kActionActive | kActionYielding;
  action.Suspend();
  EXPECT_FALSE(action.HasFlag(kActionYielding));
  EXPECT_TRUE(action.HasFlag(kActionSavedYielding));
  action.Resume();
  EXPECT_TRUE(action.HasFlag(kActionYielding));
  // Resume without a suspend copies whatever the saved bit holds.
  ProbeAction fresh;
  // Here the saved bit is clear, so Resume clears yielding as well. Resume should therefore only
  // follow a Suspend.
  fresh.flags = kActionActive | kActionYielding;
  fresh.Resume();
  EXPECT_FALSE(fresh.HasFlag(kActionYielding));
}

TEST_F(AIActionTest, AnInactiveOwnerMakesItsActionsWait) {
  CAISoldier& soldier = NewSoldier();
  CAIActionHandle parent_handle, child_handle;
  ProbeAction* parent = QueueProbe(soldier, &parent_handle);
  ProbeAction* child = QueueProbe(soldier, &child_handle);
  parent->AddChild(child_handle);
  // With its only child finished, the parent would end in the next Update. The inactive owner is
  // the one thing that delays it.
  child->Finish(kFinishNormal);
  soldier.actor_flags &= ~kActorActive;
  EXPECT_FALSE(parent->CAIAction::Update(0.033f));
  EXPECT_FALSE(parent->IsFinished());
}

TEST_F(AIActionTest, AnActionWhoseOwnerIsGoneOrDownEnds) {
  CAISoldier& soldier = NewSoldier();
  ProbeAction* downed = QueueProbe(soldier);
  // A downed owner ends the action with the normal reason, not as an interruption.
  soldier.down = true;
  EXPECT_FALSE(downed->CAIAction::Update(0.033f));
  EXPECT_TRUE(downed->IsFinished());
  EXPECT_EQ(downed->last_finish, kFinishNormal);

  CAIActionRequest request;  // no owner at all
  // The table accepts a request without an owner; the action is only ended by its first Update.
  ProbeAction* orphan = static_cast<ProbeAction*>(Table().Find(ProbeAction::Queue(request)));
  ASSERT_NE(orphan, nullptr);
  EXPECT_FALSE(orphan->CAIAction::Update(0.033f));
  EXPECT_TRUE(orphan->IsFinished());
}

// Yielding means that an action gives way as soon as its owner starts something else. Starters
// marked background or pushed are exempt, so they leave the yielding action alone.
TEST_F(AIActionTest, StartingFinishesTheOwnersYieldingActionsUnlessBackgroundOrPushed) {
  CAISoldier& soldier = NewSoldier();
  CAIActionHandle yielding_handle;
  ProbeAction* yielding = QueueProbe(soldier, &yielding_handle);
  soldier.AddAction(yielding_handle, 4, nullptr, false);
  yielding->flags |= kActionYielding;
  // Tries each exempting flag by itself, so either one has to be enough.
  for (uint32_t quiet : {static_cast<uint32_t>(kActionBackground), static_cast<uint32_t>(kActionPushed)}) {
    ProbeAction* starter = QueueProbe(soldier);
    starter->flags |= quiet;
    starter->CAIAction::Start();
    EXPECT_FALSE(yielding->IsFinished());
  }
  ProbeAction* plain = QueueProbe(soldier);
  plain->CAIAction::Start();
  EXPECT_TRUE(yielding->IsFinished());
  EXPECT_EQ(yielding->last_finish, kFinishInterrupted);
}

// Three calls try to end the same action: two direct ones and the soldier's cancel. OnFinish may
// run for the first only, and the first reason is the one that counts.
TEST_F(AIActionTest, ClassSideEffectsOfFinishRunOnce) {
  CAISoldier& soldier = NewSoldier();
  CAIActionRequest request(&soldier);
  CAIActionHandle handle = Ending::Queue(request);
  auto* action = static_cast<Ending*>(Table().Find(handle));
  soldier.AddAction(handle, 4, nullptr, false);
  action->Finish(kFinishInterrupted);
  action->Finish(kFinishNormal);
  soldier.CancelActions(false, nullptr, false, 0, kFinishInterrupted);
  EXPECT_EQ(action->ends, 1);
  EXPECT_EQ(action->last, kFinishInterrupted);
}

// Fixes the bit layout by reading the written stream field by field, then reads it into a fresh
// action. Changing the order or width of a field breaks existing streams and fails here.
TEST_F(AIActionTest, ChildHandlesTravelAsACountThenSlotsAndIds) {
  CAISoldier& soldier = NewSoldier();
  CAIActionHandle parent_handle, handles[3];
  ProbeAction* parent = QueueProbe(soldier, &parent_handle);
  for (CAIActionHandle& h : handles) {
    QueueProbe(soldier, &h);
    parent->AddChild(h);
  }
  // 0x1FE & 0xFF = 0xFE, so the copy ends up with 254 holders.
  parent->holders = 0x1FE;  // only the low byte is saved
  CBitBuffer buffer(256);
  ASSERT_TRUE(parent->CAIAction::Serialize(buffer, 2));
  const uint32_t references_end = buffer.GetPosition();
  ASSERT_TRUE(parent->CAIAction::Serialize(buffer, 4));
  // The count closes the reference pass.
  ASSERT_TRUE(buffer.SetPosition(references_end - 16));
  EXPECT_EQ(buffer.ReadBits(16), 3u);
  EXPECT_EQ(buffer.GetPosition(), references_end);
  // A none handle is stored as slot -1, which is 0xFFFFFFFF in 32 bits, followed by id 0.
  EXPECT_EQ(buffer.ReadBits(32), 0xFFFFFFFFu);  // no parent
  EXPECT_EQ(buffer.ReadBits(32), 0u);
  EXPECT_EQ(buffer.ReadBits(32), parent_handle.id);
  EXPECT_EQ(buffer.ReadBits(8), 0xFEu);
  EXPECT_EQ(buffer.ReadBits(32), parent->flags);
  for (int i = 2; i >= 0; --i) {  // newest first
    EXPECT_EQ(buffer.ReadBits(32), static_cast<uint32_t>(handles[i].slot));
    EXPECT_EQ(buffer.ReadBits(32), handles[i].id);
  }

  ProbeAction copy;
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(copy.CAIAction::Serialize(buffer, 3));
  ASSERT_TRUE(copy.CAIAction::Serialize(buffer, 5));
  EXPECT_EQ(copy.owner_unit, soldier.GetUnit());
  EXPECT_EQ(copy.holders, 0xFE);
  EXPECT_EQ(copy.flags, parent->flags);
  ASSERT_EQ(copy.children.Count(), 3);
  // The stream holds the newest child first and the list must come out in that same order, so the
  // reader has to append; inserting at the front would reverse it.
  auto node = copy.children.Head();
  for (int i = 2; i >= 0; --i, node = node->next) EXPECT_EQ(node->value, handles[i]);
}

// The table has 128 slots, so 129 children cannot be genuine. The count has to be rejected before
// the list grows, which the empty child list confirms.
TEST_F(AIActionTest, AChildCountBeyondTheTableIsRefused) {
  CBitBuffer buffer(64);
  // Two false bits fill the place of the leading flags of the reference pass, so the next 16 bits
  // are read as the child count.
  buffer.WriteBool(false);
  buffer.WriteBool(false);
  buffer.WriteBits(129, 16);
  ASSERT_TRUE(buffer.SetPosition(0));
  ProbeAction action;
  EXPECT_FALSE(action.CAIAction::Serialize(buffer, 3));
  EXPECT_EQ(action.children.Count(), 0);
}

}  // namespace
