// The report list: ids and states at creation, the menu selection over
// visible and hidden reports, removal and the menu lines it rebinds, the
// two game messages' effects and the snapshot share with its bounds.
#include "rules/unit_reporting.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "hud/unit_roster.h"
#include "script/manual_trigger.h"
#include "ui/ui_registry.h"

namespace {

class UnitReportingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateUnitReportingState();
    Reports().Clear();
  }
  void TearDown() override {
    Reports().Clear();
    CManualTrigger::ForgetAll();
  }
  static CReportList& Reports() { return CReportList::Get(); }
  static uint32_t Add(uint32_t text_key, uint32_t set_trigger = 0, uint32_t cinematic = 0,
                      const Vector3* waypoint = nullptr) {
    return Reports().AddReport(waypoint, text_key, set_trigger, false, {}, ReportOrder{}, cinematic);
  }
  static void SetVisible(std::initializer_list<bool> flags) {
    uint32_t id = 0;
    for (bool flag : flags) {
      UnitReport* report = Reports().FindReport(Reports().Reports()[id++].id);
      ASSERT_NE(report, nullptr);
      report->visible = flag ? 1 : 0;
    }
  }
  static const char16_t* Line(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "ReportingText%d", number);
    return CUIRegistry::Get().FindText(CrcString(0, name));
  }
};

TEST_F(UnitReportingTest, IdsCountFromOneAndTheCinematicDecidesTheFirstState) {
  const Vector3 at{1.0f, 2.0f, 3.0f};
  EXPECT_EQ(Add(11), 1u);
  EXPECT_EQ(Add(12, 0, CrcStringConst("radio_cine"), &at), 2u);
  EXPECT_EQ(Reports().AddFactionReport(nullptr, 13, 0, false, CrcStringConst("blue"), 0), 3u);
  const std::vector<UnitReport>& list = Reports().Reports();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].state, UnitReport::kPlayed);  // nothing to play
  EXPECT_EQ(list[1].state, UnitReport::kNew);
  EXPECT_EQ(list[0].waypoint.x, 1e10f);  // no position
  EXPECT_EQ(list[0].waypoint.z, 1e10f);
  EXPECT_EQ(list[1].waypoint.y, 2.0f);
  EXPECT_EQ(list[2].faction, CrcStringConst("blue"));
  EXPECT_EQ(list[0].visible, 1);
  // The set trigger is made as a manual trigger when the level has none.
  Add(14, CrcStringConst("made_here"));
  EXPECT_NE(CManualTrigger::FindByName(CrcStringConst("made_here")), nullptr);
  // Clear starts the ids again.
  Reports().Clear();
  EXPECT_EQ(Add(15), 1u);
}

TEST_F(UnitReportingTest, TheSelectionWalksOverVisibleReportsAndWrapsOnce) {
  // An empty list.
  Reports().SelectNext();
  EXPECT_EQ(Reports().selection, -1);
  Reports().SelectPrevious();
  EXPECT_EQ(Reports().selection, -1);
  EXPECT_EQ(Reports().GetSelectedReportId(), 0u);
  CUnitRoster::Get().reports_pending = 1;
  CUnitRoster::Get().radio_pulse_on = 1;
  EXPECT_EQ(Reports().UpdateReports(), 0);
  EXPECT_EQ(CUnitRoster::Get().reports_pending, 0);
  EXPECT_EQ(CUnitRoster::Get().radio_pulse_on, 0);

  Add(1), Add(2), Add(3);
  struct Case {
    const char* what;
    std::initializer_list<bool> visible;
    int32_t from;
    bool next;
    int32_t to;
  } cases[] = {
      {"only 1 visible, next wraps back to 1", {false, true, false}, 1, true, 1},
      {"only 1 visible, previous wraps back to 1", {false, true, false}, 1, false, 1},
      {"none visible, next ends at -1", {false, false, false}, 1, true, -1},
      {"none visible, previous ends at the count", {false, false, false}, 1, false, 3},
      {"next skips a hidden report", {true, false, true}, 0, true, 2},
      {"previous from the first wraps to the last visible", {true, false, true}, 0, false, 2},
      {"next from the count does nothing", {true, true, true}, 3, true, 3},
  };
  for (const Case& c : cases) {
    SetVisible(c.visible);
    Reports().selection = c.from;
    if (c.next) Reports().SelectNext();
    else Reports().SelectPrevious();
    EXPECT_EQ(Reports().selection, c.to) << c.what;
  }
  SetVisible({false, true, true});
  Reports().ResetSelection();
  EXPECT_EQ(Reports().selection, 1);
  EXPECT_EQ(Reports().GetSelectedReportId(), 2u);
}

TEST_F(UnitReportingTest, RemovalTakesTheFirstOfAKeyMovesTheSelectionAndRebindsTheLines) {
  Add(7), Add(8), Add(7), Add(9);
  SetVisible({true, true, true, true});
  ASSERT_NE(Line(4), nullptr);
  EXPECT_EQ(Line(4), Reports().Reports()[3].text);
  Reports().selection = 1;
  // Two reports share key 7: only the first (id 1) goes, and the selection
  // at or after it steps back to the previous visible report.
  EXPECT_TRUE(Reports().RemoveReport(7));
  ASSERT_EQ(Reports().Reports().size(), 3u);
  EXPECT_EQ(Reports().Reports()[0].id, 2u);
  EXPECT_EQ(Reports().Reports()[1].id, 3u);
  EXPECT_EQ(Reports().selection, 0);
  EXPECT_FALSE(Reports().RemoveReport(99));
  // Every line binds a report's text or the empty text, never a report gone.
  EXPECT_EQ(Line(3), Reports().Reports()[2].text);
  ASSERT_NE(Line(4), nullptr);
  EXPECT_EQ(Line(4)[0], u'\0');
  Reports().Clear();
  for (int line = 1; line <= 4; ++line) {
    ASSERT_NE(Line(line), nullptr) << line;
    EXPECT_EQ(Line(line)[0], u'\0') << line;
  }
}

TEST_F(UnitReportingTest, ChoosingSetsTheTriggerWithTheEntityAndAnnouncingPlaysOnce) {
  constexpr uint32_t kUsed = CrcStringConst("report_used");
  const uint32_t id = Add(1, kUsed, CrcStringConst("radio_cine"));
  bool value = true;
  ASSERT_TRUE(CManualTrigger::GetValueByName(kUsed, value));
  EXPECT_FALSE(value);
  Reports().ApplyReport(id + 5, 0x77);  // no such report
  ASSERT_TRUE(CManualTrigger::GetValueByName(kUsed, value));
  EXPECT_FALSE(value);
  Reports().ApplyReport(id, 0x77);
  ASSERT_TRUE(CManualTrigger::GetValueByName(kUsed, value));
  EXPECT_TRUE(value);
  EXPECT_EQ(CManualTrigger::FindByName(kUsed)->ExtraWord(), 0x77u);
  // Entity 0 (no spawned core): the cinematic is skipped, the state is 2;
  // a second announcement changes nothing.
  Reports().StartReportsOfUnit(id, 0);
  EXPECT_EQ(Reports().Reports()[0].state, UnitReport::kPlayed);
  Reports().StartReportsOfUnit(id, 0);
  EXPECT_EQ(Reports().Reports()[0].state, UnitReport::kPlayed);
}

TEST_F(UnitReportingTest, TheSnapshotKeepsIdsStatesTextsAndTheMenuState) {
  const Vector3 at{4.0f, 5.0f, 6.0f};
  Add(21, CrcStringConst("first_set"), CrcStringConst("cine"), &at);
  ReportOrder order;
  order.give_order = 1;
  order.group = CrcStringConst("squad");
  order.move_type = 300;  // kept whole: the parameter is saved in 32 bits
  order.order = 4;
  order.area.At(3, 0) = 9.0f;
  Reports().AddBoxReport(nullptr, 22, 0, true, {5, 6}, CrcStringConst("box"), false, true, order, 0);
  UnitReport* box = Reports().FindReport(2);
  ASSERT_NE(box, nullptr);
  box->entered = 1;
  box->text[0] = u'H';
  box->text[1] = u'i';
  Reports().FindReport(1)->state = UnitReport::kAnnounced;
  Reports().chosen = 1;
  Reports().chosen_id = 2;
  Reports().chosen_entity = 0xABCD;

  CBitBuffer buffer(8192);
  for (int pass : {0, 2, 4}) ASSERT_TRUE(Reports().Serialize(buffer, pass));
  const uint32_t written = buffer.GetPosition();
  Reports().Clear();
  ASSERT_TRUE(buffer.SetPosition(0));
  for (int pass : {1, 3, 5}) ASSERT_TRUE(Reports().Serialize(buffer, pass));
  EXPECT_EQ(buffer.GetPosition(), written);

  ASSERT_EQ(Reports().Reports().size(), 2u);
  EXPECT_EQ(Reports().NextId(), 2u);
  EXPECT_EQ(Reports().chosen, 1);
  EXPECT_EQ(Reports().chosen_id, 2u);
  EXPECT_EQ(Reports().chosen_entity, 0xABCDu);
  const UnitReport& first = Reports().Reports()[0];
  EXPECT_EQ(first.id, 1u);
  EXPECT_EQ(first.state, UnitReport::kAnnounced);  // not announced twice
  EXPECT_EQ(first.set_trigger, CrcStringConst("first_set"));
  EXPECT_EQ(first.waypoint.z, 6.0f);
  const UnitReport& second = Reports().Reports()[1];
  EXPECT_EQ(second.box_report, 1);
  EXPECT_EQ(second.box_trigger, CrcStringConst("box"));
  EXPECT_EQ(second.entered, 1);
  EXPECT_EQ(second.give_to_all, 1);
  EXPECT_EQ(second.remove_when_set, 1);
  EXPECT_EQ(second.groups, (std::vector<uint32_t>{5, 6}));
  EXPECT_EQ(second.order.move_type, 300);
  EXPECT_EQ(second.order.area.At(3, 0), 9.0f);
  EXPECT_EQ(second.text[0], u'H');
  EXPECT_EQ(second.text[2], u'\0');
  EXPECT_EQ(Line(2), second.text);
  // The loaded triggers are watched again: the box trigger exists.
  EXPECT_NE(CManualTrigger::FindByName(CrcStringConst("box")), nullptr);
  // A new report goes on from the saved id.
  EXPECT_EQ(Add(23), 3u);
}

TEST_F(UnitReportingTest, ALoadCutsALongTextAndRefusesCountsBeyondTheStream) {
  Add(31);
  CBitBuffer buffer(8192);
  for (int pass : {0, 4}) ASSERT_TRUE(Reports().Serialize(buffer, pass));
  // Where the text length sits in pass 4: after pass 0 (16 + 65), the list
  // state (73), the order, the team and group counts.
  const uint32_t pass0_bits = 16 + 65;
  const uint32_t length_at = pass0_bits + 69 + (1 + 32 + 32 + 32 + 1 + 16 * 32 + 3 * 32 + 32 + 1 + 32 + 32) + 8 + 8;
  // A peer's share announcing 200 characters.
  CBitBuffer peer(8192);
  {
    ASSERT_TRUE(buffer.SetPosition(0));
    for (uint32_t i = 0; i < length_at; ++i) peer.WriteBool(buffer.ReadBool());
    peer.WriteBits(200, 8);
    for (int i = 0; i < 200; ++i) {
      peer.WriteBits(u'x', 8);
      peer.WriteBits(0, 8);
    }
    buffer.ReadBits(8);
    buffer.ReadBits(16);  // the terminator written before
    const uint32_t tail = 32 + 1 + 32 + 1 + 32 + 8 + 3 * 32 + 1 + 1 + 1 + 16;
    for (uint32_t i = 0; i < tail; ++i) peer.WriteBool(buffer.ReadBool());
  }
  const uint32_t peer_bits = peer.GetPosition();
  Reports().Clear();
  ASSERT_TRUE(peer.SetPosition(0));
  ASSERT_TRUE(Reports().Serialize(peer, 1));
  ASSERT_TRUE(Reports().Serialize(peer, 5));
  EXPECT_EQ(peer.GetPosition(), peer_bits);  // every character consumed
  ASSERT_EQ(Reports().Reports().size(), 1u);
  const UnitReport& cut = Reports().Reports()[0];
  EXPECT_EQ(cut.text[62], u'x');
  EXPECT_EQ(cut.text[63], u'\0');
  EXPECT_EQ(cut.text_key, 31u);

  // A count of 60000 reports in a short stream, and a share cut short.
  CBitBuffer counted(64);
  counted.WriteBits(60000, 16);
  ASSERT_TRUE(counted.SetPosition(0));
  EXPECT_FALSE(Reports().Serialize(counted, 1));
  CBitBuffer cut_short(40);
  ASSERT_TRUE(peer.SetPosition(0));
  for (uint32_t i = 0; i < 300; ++i) cut_short.WriteBool(peer.ReadBool());
  ASSERT_TRUE(cut_short.SetPosition(0));
  ASSERT_TRUE(Reports().Serialize(cut_short, 1));
  EXPECT_FALSE(Reports().Serialize(cut_short, 5));
}

}  // namespace
