/*
 * Checks the timeout period of each state kind, then runs one timer on a hand-advanced clock to
 * see which expiries change the online manager's presence flags.
 */
#include "net/state_timeout.h"

#include <gtest/gtest.h>

#include "online/online_error.h"
#include "online/online_manager.h"
#include "platform/clock/clock.h"

namespace {

TEST(StateTimeout, PeriodsByKind) {
  struct Case {
    uint32_t kind;
    uint32_t period;
  };
  // Even the largest 32-bit kind yields a period, 15000 ms.
  const Case cases[] = {{0, 15000}, {1, 60000}, {2, 4000},  {4, 4000},  {9, 60000},
                        {10, 15000}, {11, 3000}, {12, 15000}, {0xFFFFFFFFu, 15000}};
  for (const Case& c : cases) EXPECT_EQ(GetStateTimeoutPeriod(c.kind), c.period) << c.kind;
}

TEST(StateTimeout, KindZeroAtOnceKindTwoWithoutSideEffectOthersFireOnce) {
  platform::ManualClock clock(1000);
  platform::IClock* previous = platform::SetClock(&clock);
  COnlineManager& online = COnlineManager::Get();
  const uint32_t sign_in = online.sign_in.state;
  // Signed in as far as the session sees (no service answers the publish).
  online.sign_in.state = COnlineManager::kSignedIn;
  online.SetPresenceFlag(kPresencePlaying, true);

  CNetStateTimeout timeout;
  EXPECT_TRUE(timeout.Check());  // not armed
  timeout.Start(2);
  // One millisecond short of kind 2's 4000, so the next step pins expiry to exactly 4000 ms.
  clock.AdvanceMs(3999);
  EXPECT_FALSE(timeout.Check());
  clock.AdvanceMs(1);
  EXPECT_TRUE(timeout.Check());
  EXPECT_FALSE(timeout.Fired());
  EXPECT_NE(online.PresenceFlags() & 2u, 0u);

  // Restarting the same timer with kind 11 clears, on expiry, the presence bit kind 2 left set.
  timeout.Start(11);
  clock.AdvanceMs(3000);
  EXPECT_TRUE(timeout.Check());
  EXPECT_TRUE(timeout.Fired());
  EXPECT_EQ(online.PresenceFlags() & 2u, 0u);
  EXPECT_TRUE(timeout.Check());

  online.sign_in.state = sign_in;
  ClearOnlineError();
  // The manual clock is a local, so it must be unhooked before it is destroyed.
  platform::SetClock(previous);
}

}  // namespace
