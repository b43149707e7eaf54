// The multiplayer kill feed: which kind a kill takes, who fills which place
// of the template, and which games show it.
#include <gtest/gtest.h>

#include <string>

#include "core/locale/format_wide_string.h"
#include "core/text/crc_string.h"
#include "net/net_session.h"
#include "script/npc/kill_feed.h"
#include "world/core.h"

namespace {

class KillFeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_mode_ = CNetSession::Get().mode;
    KillFeed() = KillFeedState{};
    killer_.control_kind = 2;
    victim_.control_kind = 2;
  }
  void TearDown() override {
    CNetSession::Get().mode = saved_mode_;
    KillFeed() = KillFeedState{};
  }
  uint32_t saved_mode_ = 0;
  CCore killer_{CrcStringConst("killer"), nullptr};
  CCore victim_{CrcStringConst("victim"), nullptr};
};

TEST_F(KillFeedTest, TheKindsAndTheirKeys) {
  struct Case {
    uint32_t killer_kind;
    uint32_t victim_kind;
    bool explosion;
    int32_t kind;
  };
  // A tank's kill is "tanked" even when the victim rides too.
  for (const Case& c : {Case{2, 2, false, kKillShot}, Case{2, 2, true, kKillExplosion}, Case{3, 2, true, kKillTanked},
                        Case{3, 3, false, kKillTanked}, Case{2, 3, true, kKillTankDestroyed}}) {
    killer_.control_kind = c.killer_kind;
    victim_.control_kind = c.victim_kind;
    EXPECT_EQ(KillKindOf(&killer_, &victim_, c.explosion), c.kind);
  }
  EXPECT_EQ(KillKindKey(0), 0xF1AA55CCu);
  EXPECT_EQ(KillKindKey(1), 0xD1FD17C9u);
  EXPECT_EQ(KillKindKey(2), 0xBB62A7CEu);
  EXPECT_EQ(KillKindKey(3), 0x278BBE19u);
  EXPECT_EQ(KillKindKey(4), 0x7C352172u);
  EXPECT_EQ(KillKindKey(5), 0u);
  EXPECT_EQ(KillKindKey(-1), 0u);
}

TEST_F(KillFeedTest, OnlyTheMultiplayerGamesShowALineAndOnlyWithBothParties) {
  for (uint32_t mode : {0u, 1u, 2u, 5u}) {
    CNetSession::Get().mode = mode;
    PostKillMessage(&killer_, &victim_, kKillShot);
    MPKillFeedReportTankDestroyed(&killer_, &victim_);
    EXPECT_EQ(KillFeed().lines, 0u) << mode;
  }
  // Counted all the same.
  EXPECT_EQ(KillFeed().reports, 8u);
  EXPECT_EQ(KillFeed().tanks_destroyed, 4u);
  for (uint32_t mode : {3u, 4u, 6u}) {
    CNetSession::Get().mode = mode;
    const uint32_t before = KillFeed().lines;
    PostKillMessage(&killer_, &victim_, kKillShot);
    EXPECT_EQ(KillFeed().lines, before + 1) << mode;
    PostKillMessage(nullptr, &victim_, kKillShot);
    PostKillMessage(&killer_, nullptr, kKillShot);
    EXPECT_EQ(KillFeed().lines, before + 1) << mode;
  }
  // An event with the key "<None>" or 0 posts nothing; another one does.
  CNetSession::Get().mode = 3;
  const uint32_t before = KillFeed().lines;
  PostGameModeEventMessage(&killer_, CrcStringConst("<None>"));
  PostGameModeEventMessage(&killer_, 0);
  PostGameModeEventMessage(nullptr, CrcStringConst("code.mp.killed"));
  EXPECT_EQ(KillFeed().lines, before);
  PostGameModeEventMessage(&killer_, CrcStringConst("code.mp.killed"));
  EXPECT_EQ(KillFeed().lines, before + 1);
}

TEST_F(KillFeedTest, TheTemplateTakesTheVictimFirstAndReadsNothingPastTwoArguments) {
  // The template's places, in whatever order it names them.
  const char16_t* arguments[] = {u"victim (A)", u"killer (B)"};
  char16_t out[kKillLineCapacity];
  FormatWideString(out, kKillLineCapacity, u"%2 downed %1 %3.", arguments, 2);
  EXPECT_EQ(std::u16string(out), u"killer (B) downed victim (A) .");
  // A line longer than the buffer is cut to it, terminated.
  std::u16string long_name(600, u'x');
  const char16_t* long_arguments[] = {long_name.c_str(), long_name.c_str()};
  EXPECT_FALSE(FormatWideString(out, kKillLineCapacity, u"%1 %2", long_arguments, 2));
  EXPECT_EQ(std::u16string(out).size(), static_cast<size_t>(kKillLineCapacity - 1));
  // The line built for two parties is bounded and holds both names' places.
  char16_t line[kKillLineCapacity];
  ASSERT_TRUE(BuildKillLine(&killer_, &victim_, kKillShot, line));
  EXPECT_LT(std::u16string(line).size(), static_cast<size_t>(kKillLineCapacity));
  EXPECT_FALSE(BuildKillLine(nullptr, &victim_, kKillShot, line));
}

}  // namespace
