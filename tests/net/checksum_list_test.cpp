/*
 * Feeds local and remote turn checksums into the list and uses Check to see which turns it
 * confirms, acknowledges and lets go of. Reports may come in any order, but a turn is passed over
 * only when the local report and those of the table's other players are in and the turns before it
 * are done. The argument of Check is the number of remote players, one less than the table holds.
 * A timer test on a hand-driven clock comes first. The process-wide clock and log sink are put
 * back by the tests that replace them.
 */
#include "net/checksum_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debug/log.h"
#include "core/time/perf_timer.h"
#include "net/slot_table.h"
#include "platform/clock/clock.h"

namespace {

// A table of `players` used slots with ids 1, 2, ...; the first is local.
CNetSlotTable Table(int players) {
  CNetSlotTable table;
  // Ids follow the order of adding, so the local player is id 1 and the remote reports in these
  // tests start at id 2.
  for (int i = 0; i < players; ++i) table.AddPlayer(NetPlayerSlot{}, i == 0);
  return table;
}

TEST(PerfTimer, ExpiresAtItsPeriodAndReportsItsFraction) {
  platform::ManualClock clock(1000);
  // The manual clock lives on this test's stack, so the previous clock has to be put back before
  // the test returns.
  platform::IClock* previous = platform::SetClock(&clock);
  CPerfTimer timer;
  timer.Start(150);
  clock.AdvanceMs(75);
  EXPECT_FALSE(timer.IsExpired());
  EXPECT_FLOAT_EQ(timer.GetFraction(), 0.5f);
  // 75 + 74 = 149 of 150 ms is still running; the next millisecond reaches the period itself and
  // expires the timer.
  clock.AdvanceMs(74);
  EXPECT_FALSE(timer.IsExpired());
  clock.AdvanceMs(1);
  EXPECT_TRUE(timer.IsExpired());
  // Elapsed time runs on to 300 ms, while the fraction stops at 1 instead of giving 2.
  clock.AdvanceMs(150);
  EXPECT_EQ(timer.GetElapsedMs(), 300u);
  EXPECT_FLOAT_EQ(timer.GetFraction(), 1.0f);
  timer.Restart();
  EXPECT_FALSE(timer.IsExpired());
  EXPECT_EQ(timer.Period(), 150u);
  platform::SetClock(previous);
}

TEST(NetChecksumList, AClearedListAcknowledgesNothingYetAndRefusesNoTurn) {
  CNetChecksumList list;
  list.Clear();
  EXPECT_EQ(list.AcknowledgedTurn(), 0u);
  EXPECT_EQ(list.ConfirmedTurn(), 0u);
  EXPECT_EQ(list.Count(), 0);
}

TEST(NetChecksumList, TurnsAreConfirmedInOrderSeveralInOneCheck) {
  const CNetSlotTable table = Table(2);
  CNetChecksumList list;
  list.Clear();
  // Five turns are complete before the first Check, so a single call has to move the confirmed
  // turn from 0 to 5.
  for (uint32_t turn = 1; turn <= 5; ++turn) {
    list.PutLocal(turn, 0xAA);
    list.PutRemote(turn, 2, 0xAA);
  }
  list.Check(1, table);
  ASSERT_EQ(list.ConfirmedTurn(), 5u);
  // With confirmed turn 5, turn 7 waits for turn 6; then both in one call.
  list.PutLocal(7, 0xAA);
  list.PutRemote(7, 2, 0xAA);
  list.Check(1, table);
  EXPECT_EQ(list.ConfirmedTurn(), 5u);
  list.PutRemote(6, 2, 0xAA);
  list.Check(1, table);
  EXPECT_EQ(list.ConfirmedTurn(), 5u);  // the local report of 6 is missing
  // This report completes turn 6 and so releases turn 7, which was complete already: one Check
  // goes from 5 to 7 and leaves no record behind.
  list.PutLocal(6, 0xAA);
  list.Check(1, table);
  EXPECT_EQ(list.ConfirmedTurn(), 7u);
  EXPECT_EQ(list.AcknowledgedTurn(), 7u);
  EXPECT_EQ(list.Count(), 0);
}

TEST(NetChecksumList, APlayersSecondReportOfATurnOverwritesItsFirst) {
  CNetChecksumList list;
  list.Clear();
  list.PutRemote(3, 2, 0x11);
  list.PutRemote(3, 4, 0x22);
  // Player 2 already has place 0, so 0x11 becomes 0x33 there; player 4 keeps place 1 and place 2
  // stays unused.
  list.PutRemote(3, 2, 0x33);
  const CNetChecksumRecord* record = list.Find(3);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->reporters[0], 2u);
  EXPECT_EQ(record->values[0], 0x33u);
  EXPECT_EQ(record->reporters[1], 4u);
  EXPECT_EQ(record->reported[2], 0);
  EXPECT_FALSE(record->HasLocal());
}

TEST(NetChecksumList, ReportsOfPlayersOutsideTheTableDoNotCompleteATurn) {
  const CNetSlotTable table = Table(3);
  CNetChecksumList list;
  list.Clear();
  list.PutLocal(1, 5);
  list.PutRemote(1, 2, 5);
  // Two remote reports are now in, as many as Check asks for, yet the turn waits until player 3 of
  // the table has reported.
  list.PutRemote(1, 9, 5);  // no such player
  list.Check(2, table);
  EXPECT_EQ(list.AcknowledgedTurn(), 0u);
  list.PutRemote(1, 3, 5);
  list.Check(2, table);
  EXPECT_EQ(list.AcknowledgedTurn(), 1u);
}

TEST(NetChecksumList, ADifferingChecksumIsLoggedWithTurnAndPlayerAndPlayGoesOn) {
  const CNetSlotTable table = Table(2);
  std::vector<std::string> lines;
  // The sink writes to a local vector by reference, so it is removed right after Check, before the
  // vector goes.
  SetLogSink([&lines](LogLevel, const char*, const std::string& text) { lines.push_back(text); });
  CNetChecksumList list;
  list.Clear();
  list.PutLocal(1, 0x1234);
  list.PutRemote(1, 2, 0x9999);
  EXPECT_TRUE(list.Check(1, table));
  SetLogSink(nullptr);
  EXPECT_EQ(list.AcknowledgedTurn(), 1u);
  EXPECT_EQ(list.disagreements, 1u);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("turn 1: world checksums differ: local 00001234, player 2 reports 00009999"),
            std::string::npos);
  CNetChecksumRecord record;
  record.local_value = 7;
  // Places 0 and 3 are filled with a gap between them. Both match the local 7, so two agreeing
  // reports are found and three are not.
  record.reported[0] = record.reported[3] = 1;
  record.values[0] = record.values[3] = 7;
  EXPECT_TRUE(record.CountAgreeing(2));
  EXPECT_FALSE(record.CountAgreeing(3));
}

TEST(NetChecksumList, KeepsABoundedNumberOfTurns) {
  CNetChecksumList list;
  list.Clear();
  // Check is not called here, so no turn is completed and each new turn takes up a record until
  // the limit is reached.
  for (uint32_t turn = 1; turn <= CNetChecksumList::kMaxRecords; ++turn)
    EXPECT_TRUE(list.PutRemote(turn, 2, 0));
  EXPECT_FALSE(list.PutRemote(CNetChecksumList::kMaxRecords + 1, 2, 0));
  EXPECT_TRUE(list.PutRemote(4, 3, 0));  // a turn it holds still takes reports
  EXPECT_EQ(list.Count(), CNetChecksumList::kMaxRecords);
}

TEST(NetChecksumList, ReportsBehindTheAcknowledgedTurnHoldNoRecord) {
  const CNetSlotTable table = Table(3);
  CNetChecksumList list;
  list.Clear();
  for (uint32_t turn = 1; turn <= 4; ++turn) {
    list.PutLocal(turn, 1);
    list.PutRemote(turn, 2, 1);
    list.PutRemote(turn, 3, 1);
  }
  list.Check(2, table);
  ASSERT_EQ(list.AcknowledgedTurn(), 4u);
  EXPECT_EQ(list.Count(), 0);
  struct Case {
    const char* name;
    bool local;
    uint32_t turn;
    bool taken;
  };
  const Case cases[] = {
      {"a remote report of the acknowledged turn", false, 4, false},
      {"a remote report below it", false, 2, false},
      {"a local report of the acknowledged turn", true, 4, false},
      {"a remote report of the next turn", false, 5, true},
      {"a local report of the next turn", true, 5, true},
  };
  for (const Case& c : cases) {
    // The local and the remote report of turn 5 share one record, hence the count of 1 after two
    // accepted reports.
    const bool taken = c.local ? list.PutLocal(c.turn, 1) : list.PutRemote(c.turn, 2, 1);
    EXPECT_EQ(taken, c.taken) << c.name;
  }
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Find(4), nullptr);
  // Turn 5 confirms forward only; the acknowledged turn never goes back.
  list.PutRemote(5, 3, 1);
  list.Check(2, table);
  EXPECT_EQ(list.AcknowledgedTurn(), 5u);
  EXPECT_FALSE(list.PutRemote(3, 2, 1));
  EXPECT_EQ(list.Count(), 0);
}

TEST(NetChecksumList, AListJustBuiltIsClear) {
  const CNetChecksumList list;
  EXPECT_EQ(list.AcknowledgedTurn(), 0u);
  EXPECT_EQ(list.ConfirmedTurn(), 0u);
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
