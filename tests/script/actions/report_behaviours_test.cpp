// The report behaviour: the keywords and values its record gives the
// report's order, the report it hands the report list (a box report, a
// report without a set trigger), its withdrawal by the first report of its
// text key, and a report that leaves once its trigger is set.
#include "script/actions/report_behaviours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/unit_reporting.h"
#include "script/script_test_support.h"

namespace {

// The fixture gives each test an empty report list, the box "yard" and three manual triggers, and
// loads behaviour records by name. A test then either reads the order parsed from a record, or
// activates the behaviour and follows its report through the shared list as triggers are set and
// updates run.
class ReportBehavioursTest : public ScriptCoreTest {
 protected:
  void SetUp() override {
    ScriptCoreTest::SetUp();
    // The list is a single shared instance, so reports left by an earlier test would upset the
    // size and index checks here.
    CReportList::Get().Clear();
    std::string error;
    ASSERT_TRUE(LoadTestBoxes("box GPS yard centre 4 0 6 half 2 5\n", &error)) << error;
    for (const char* name : {"reported", "withdraw", "other_end"}) AddManual(name);
  }
  void TearDown() override {
    CReportList::Get().Clear();
    ScriptCoreTest::TearDown();
  }
  static CActivateReport* Load(const char* name, std::vector<std::string> params) {
    return LoadBehaviourRecord<CActivateReport>("[CActivateReportDescriptor]", name, params);
  }
};

TEST_F(ReportBehavioursTest, OrderKeywordsAndValuesAreReadAsTheReportOrder) {
  struct Case {
    std::vector<std::string> params;
    int32_t order;
    int32_t move;
  };
  // Patrol after Follow leaves the order at 1, so it does not write its 0 over an earlier keyword.
  // Crawl alone likewise ends with move type 0.
  const Case cases[] = {
      {{"ord_Order = Patrol"}, 0, 0},
      {{"ord_Order = Follow", "ord_Order = Patrol"}, 1, 0},
      {{"ord_Order = Hold_Steal", "ord_MoveType = Sprint"}, 2, 2},
      {{"ord_Order = MP_Solo", "ord_MoveType = SlowAdvance"}, 7, 1},
      {{"ord_MoveType = Crawl"}, 0, 0},
  };
  for (const Case& c : cases) {
    CActivateReport* report = Load("order", c.params);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->Order().order, c.order) << c.params[0];
    EXPECT_EQ(report->Order().move_type, c.move) << c.params[0];
  }
  // The angle is given in degrees and held in radians: 90 becomes 1.5707964. The area is copied
  // from "yard", so that box has to be loaded before this record.
  CActivateReport* turret = Load("turret", {"tur_Degrees = 90", "ord_Area = yard", "GiveOrder = 1"});
  EXPECT_EQ(turret->Order().turret_angle, 1.5707964f);
  EXPECT_EQ(turret->Order().give_order, 1);
  ASSERT_EQ(turret->Order().has_area, 1);
  // The box source gives only the x and z half sizes, 2 and 5; the height's 3 is not in its text.
  EXPECT_EQ(turret->Order().half_sizes.y, 3.0f);
  EXPECT_EQ(turret->Order().half_sizes.x, 2.0f);
  // Row 3 of the area matrix holds the box centre, here x 4 and z 6.
  EXPECT_EQ(turret->Order().area.At(3, 0), 4.0f);
  EXPECT_EQ(turret->Order().area.At(3, 2), 6.0f);
  CActivateReport* none = Load("none", {"ord_Area = <None>"});
  EXPECT_EQ(none->Order().has_area, 0);
}

TEST_F(ReportBehavioursTest, ReportsAreAddedWithdrawnByTheirKeyAndUsed) {
  CReportList& list = CReportList::Get();
  CActivateReport* first = Load("first", {"reportCRC = report.bridge", "SetTrigger = reported",
                                          "EndTrigger = withdraw", "GenericString = Alpha", "Waypoint = nowhere"});
  CActivateReport* second = Load("second", {"reportCRC = report.bridge", "SetTrigger = <None>",
                                            "EndTrigger = other_end", "TeamMustEnterBoxTrigger = 1",
                                            "TeamBoxTrigger = yard", "GiveToAll = 1"});
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->Activate(true);
  second->Activate(true);
  ASSERT_EQ(list.Reports().size(), 2u);
  // This reference points into the list, so it may be used only until the report is withdrawn
  // below.
  const UnitReport& added = list.Reports()[0];
  EXPECT_EQ(added.text_key, CrcStringConst("report.bridge"));
  EXPECT_EQ(added.set_trigger, CrcStringConst("reported"));
  EXPECT_EQ(added.groups, std::vector<uint32_t>{CrcStringConst("Alpha")});
  // No place called "nowhere" is set up, so the waypoint keeps its marker value.
  EXPECT_EQ(added.waypoint.x, UnitReport::kNoWaypoint);
  EXPECT_TRUE(first->Groups().empty());
  EXPECT_EQ(list.Reports()[1].set_trigger, 0u);
  EXPECT_EQ(list.Reports()[1].box_report, 1);
  EXPECT_EQ(list.Reports()[1].box_trigger, CrcStringConst("yard"));
  // Using the first sets its trigger.
  list.ApplyReport(added.id, 5u);
  EXPECT_TRUE(CScriptManager::Get().GetTrigger(CrcStringConst("reported")).IsTrue());
  // The second's end withdraws the first report of the key, the first's.
  const uint32_t second_id = list.Reports()[1].id;
  ASSERT_TRUE(CManualTrigger::SetByName(CrcStringConst("other_end"), true, 0));
  Step();
  Step();
  ASSERT_EQ(list.Reports().size(), 1u);
  EXPECT_EQ(list.Reports()[0].id, second_id);
}

TEST_F(ReportBehavioursTest, AReportThatGoesWhenSetLeavesOnceAnotherSetsItsTrigger) {
  CReportList& list = CReportList::Get();
  CActivateReport* report = Load("once", {"reportCRC = report.gate", "SetTrigger = reported", "RemoveWhenSet = 1"});
  report->Activate(true);
  // An update with the trigger still unset must keep the report; only the update after the trigger
  // is set removes it.
  list.Update();
  ASSERT_EQ(list.Reports().size(), 1u);
  ASSERT_TRUE(CManualTrigger::SetByName(CrcStringConst("reported"), true, 0));
  list.Update();
  EXPECT_TRUE(list.Reports().empty());
}

}  // namespace
