// The hosted session's own bookkeeping: deferred key releases, the key
// registration when the registry is full, updates in the wrong state and
// the slot counts as players come and go.
#include "online/hosted_session.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/clock/clock.h"
#include "platform/network/session_keys.h"

namespace {

// Fills the whole id with n and the whole key with n + 100, so Key(1) is all 1s beside all 101s.
// Different numbers give different ids, and an id can't be mistaken for key bytes.
platform::SessionKey Key(uint8_t n) {
  platform::SessionKey key;
  std::memset(key.id, n, sizeof(key.id));
  std::memset(key.key, n + 100, sizeof(key.key));
  return key;
}

// The clock and the key registry are shared by the whole process, not owned by a session. Each
// test therefore starts with an empty registry and its own clock, and puts the previous clock back
// at the end.
class HostedSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::SetClock(&clock_);
    platform::ClearSessionKeys();
  }
  void TearDown() override {
    // The session is reset while the manual clock is still installed. Members are destroyed only
    // after TearDown, when the previous clock is already back.
    session_.Reset();
    platform::ClearSessionKeys();
    platform::SetClock(previous_);
  }
  // Declared before the session, so it is also destroyed after it.
  platform::ManualClock clock_{5000};
  platform::IClock* previous_ = nullptr;
  CHostedSession session_;
};

TEST_F(HostedSessionTest, ADeferredKeyIsReleasedAt15000MsAndNotBefore) {
  const platform::SessionKey key = Key(1);
  ASSERT_EQ(platform::RegisterSessionKey(key), 0);
  session_.DeferKeyRelease(key.id, CHostedSession::NowMs());
  // One millisecond short of the wait: the update reports nothing to do, and both the registration
  // and the list entry stay.
  clock_.AdvanceMs(14999);
  EXPECT_EQ(session_.Update(), CHostedSession::kNothingToDo);
  EXPECT_TRUE(platform::IsSessionKeyRegistered(key.id));
  EXPECT_EQ(session_.DeferredCount(), 1u);
  // The limit is inclusive: at 14999 + 1 = 15000 ms the key leaves the registry and the list in
  // the same update.
  clock_.AdvanceMs(1);
  session_.Update();
  EXPECT_FALSE(platform::IsSessionKeyRegistered(key.id));
  EXPECT_EQ(session_.DeferredCount(), 0u);
  // A key no longer registered is released without harm.
  session_.DeferKeyRelease(key.id, CHostedSession::NowMs());
  // The second deferral carries a new time stamp, so it needs the full 15000 ms again.
  clock_.AdvanceMs(15000);
  session_.Update();
  EXPECT_EQ(session_.DeferredCount(), 0u);
}

TEST_F(HostedSessionTest, AFullRegistryReleasesExactlyOneDeferredKeyBeforeTheSecondTry) {
  // Fills every slot with keys 1, 2 and so on. Keys 9 and 10 below must be new to the registry, so
  // the test depends on a capacity of at most 8.
  for (uint8_t n = 1; n <= platform::kSessionKeyCapacity; ++n) ASSERT_EQ(platform::RegisterSessionKey(Key(n)), 0);
  // Both keys are deferred at the same moment and the clock doesn't move, so neither is due. What
  // goes below goes because room is needed, not because its time is up.
  session_.DeferKeyRelease(Key(1).id, CHostedSession::NowMs());
  session_.DeferKeyRelease(Key(2).id, CHostedSession::NowMs());
  const platform::SessionKey own = Key(9);
  std::memcpy(session_.session_id, own.id, sizeof(session_.session_id));
  std::memcpy(session_.key, own.key, sizeof(session_.key));
  session_.RegisterKey();
  EXPECT_EQ(session_.key_registered, 1u);
  EXPECT_TRUE(platform::IsSessionKeyRegistered(own.id));
  // The key deferred first is the one given up; Key(2) keeps both its registration and its place
  // in the list.
  EXPECT_FALSE(platform::IsSessionKeyRegistered(Key(1).id));
  EXPECT_TRUE(platform::IsSessionKeyRegistered(Key(2).id));
  EXPECT_EQ(session_.DeferredCount(), 1u);
  // Without a deferred key to give up, a full registry leaves it unregistered.
  CHostedSession other;
  // The registry is full again, now with key 9 in place of key 1. The second session has nothing
  // deferred of its own, and it doesn't draw on Key(2), which waits in the first session's list.
  const platform::SessionKey more = Key(10);
  std::memcpy(other.session_id, more.id, sizeof(other.session_id));
  other.RegisterKey();
  EXPECT_EQ(other.key_registered, 0u);
}

TEST_F(HostedSessionTest, TheDeferredListHolds16AndGivesUpItsOldestForMore) {
  // The stamps rise with n, so the order of deferral and the order in time agree. These ids were
  // never registered, so the test is about the list alone.
  for (uint8_t n = 1; n <= 17; ++n) {
    uint8_t id[8];
    std::memset(id, n, sizeof(id));
    session_.DeferKeyRelease(id, CHostedSession::NowMs() + n);
  }
  EXPECT_EQ(session_.DeferredCount(), CHostedSession::kDeferredCapacity);
  // The 17th entry pushes out id 1 and the others move down one place: 2 is now first and 17 last.
  EXPECT_EQ(session_.deferred[0].session_id[0], 2);
  EXPECT_EQ(session_.deferred[15].session_id[0], 17);
}

TEST_F(HostedSessionTest, AnUpdateIsMarkedPendingWhileATaskRunsAndRefusedWithoutASession) {
  struct Case {
    uint32_t state;
    int32_t answer;
    uint32_t pending;
  };
  const Case cases[] = {
      {CHostedSession::kIdle, CHostedSession::kWrongState, 0},
      {CHostedSession::kDeleting, CHostedSession::kWrongState, 0},
      {CHostedSession::kCreating, 0, 1},
      {CHostedSession::kUpdating, 0, 1},
  };
  for (const Case& c : cases) {
    CHostedSession session;
    // The state is set by hand and no task really runs, so the answer depends on the state alone.
    session.state = c.state;
    EXPECT_EQ(session.PublishUpdate(), c.answer) << c.state;
    EXPECT_EQ(session.update_pending, c.pending) << c.state;
    // Back to idle, so the session isn't destroyed while its state still claims a running task.
    session.state = CHostedSession::kIdle;
  }
}

TEST_F(HostedSessionTest, SlotCountsStayBetweenZeroAndTheMaximum) {
  // One public slot is open and the only private slot is filled, so each kind starts at one of its
  // two limits.
  session_.counts[CHostedSession::kPublicFilled] = 0;
  session_.counts[CHostedSession::kPublicOpen] = 1;
  session_.counts[CHostedSession::kPrivateFilled] = 1;
  session_.counts[CHostedSession::kPrivateOpen] = 0;
  session_.PlayerJoined(false);
  // The first join turned 0 filled and 1 open into 1 and 0. The second finds no open slot and must
  // not wrap the unsigned open count below zero.
  session_.PlayerJoined(false);
  EXPECT_EQ(session_.counts[CHostedSession::kPublicFilled], 1u);
  EXPECT_EQ(session_.counts[CHostedSession::kPublicOpen], 0u);
  session_.PlayerLeft(false);
  // The same limit the other way: with nobody left, a further leave must not raise the open count
  // above 1.
  session_.PlayerLeft(false);
  EXPECT_EQ(session_.counts[CHostedSession::kPublicFilled], 0u);
  EXPECT_EQ(session_.counts[CHostedSession::kPublicOpen], 1u);
  // Private mode moves the private counts alone.
  session_.PlayerJoined(true);
  // Private slots were full from the start, so this join leaves the filled count at 1.
  EXPECT_EQ(session_.counts[CHostedSession::kPrivateFilled], 1u);
  session_.PlayerLeft(true);
  session_.PlayerLeft(true);
  EXPECT_EQ(session_.counts[CHostedSession::kPrivateFilled], 0u);
  EXPECT_EQ(session_.counts[CHostedSession::kPrivateOpen], 1u);
}

TEST_F(HostedSessionTest, TheQualityReplyIsAtMost19Bytes) {
  uint8_t data[24];
  std::memset(data, 0xAB, sizeof(data));
  // Offers 24 bytes, of which 19 are kept.
  session_.SetQosData(sizeof(data), data);
  EXPECT_EQ(session_.qos_size, CHostedSession::kQualityReplyBytes);
  session_.SetQosData(3, data);
  EXPECT_EQ(session_.qos_size, 3u);
  // Byte 3 held 0xAB from the longer reply before. A shorter reply must clear what it doesn't
  // overwrite, or old data would go out with the new.
  EXPECT_EQ(session_.qos_data[3], 0);
}

}  // namespace
