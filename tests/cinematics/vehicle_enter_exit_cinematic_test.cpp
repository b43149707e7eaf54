// The vehicle enter and exit cinematics: the seat locators' definitions and
// the team seats, the event's life (it ends with its action, a kill does
// not stop it), its share of the cinematic snapshot and the streams that
// share refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_enter_exit_vehicle_action.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/cinematic_test_files.h"
#include "cinematics/vehicle_enter_exit_cinematic.h"
#include "cinematics/vehicle_event_names.h"
#include "content/cinematic_file_writer.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"

namespace {

using Seats = CAISoldierEnterExitVehicleAction;

TEST(VehicleEventNamesTest, TheNamedLocatorsLeadToTheirDefinitionsAndDirections) {
  const struct {
    const char* locator;
    const char* definition;
    bool enter;
  } cases[] = {
      {"LB_ENTER_GUN", "EVENT_HumveeEnter", true},
      {"LB_EXIT_GUN", "EVENT_HumveeExit", false},
      {"LB_exit", "EVENT_HumveeExit", false},
      {"RB_exit", "EVENT_HumveeExit", false},
      {"Civ_driver_bus_in", "EVENT_CivBusEnter", true},
      {"civ_driver_bus_out", "EVENT_CivBusExit", false},
      {"med_passenger_getin_locator", "EVENT_M923Enter", true},
      {"med_passenger_getout_locator", "EVENT_M923Exit", false},
      {"LOCATOR_GETIN_GUNNER", "EVENT_TechnicalEnter", true},
      {"ground_gunner_locator", "EVENT_TechnicalExit", false},
  };
  for (const auto& c : cases) {
    uint32_t name = 0;
    bool enter = !c.enter;
    ASSERT_TRUE(VehicleEventNameForLocator(CrcString(0, c.locator), &name, &enter)) << c.locator;
    EXPECT_EQ(name, CrcString(0, c.definition)) << c.locator;
    EXPECT_EQ(enter, c.enter) << c.locator;
  }
  EXPECT_EQ(CrcStringConst("EVENT_HumveeEnter"), 0x14A3543Fu);
  EXPECT_EQ(CrcStringConst("EVENT_HumveeExit"), 0x908939A8u);
  // A locator outside the table leaves the name and direction as they were.
  uint32_t name = VehicleEventBaseNameHash();
  bool enter = false;
  EXPECT_FALSE(VehicleEventNameForLocator(CrcStringConst("roof_hatch"), &name, &enter));
  EXPECT_EQ(name, 0x000881D9u);
  EXPECT_FALSE(enter);
}

TEST(VehicleEventNamesTest, EveryLocatorIsASeatOfTheActionGoingTheSameWay) {
  ASSERT_EQ(VehicleEventLocatorCount(), 77u);
  ASSERT_EQ(VehicleEventDefinitionCount(), 22u);
  int seat_changes = 0;
  for (size_t i = 0; i < VehicleEventLocatorCount(); ++i) {
    const uint32_t locator = VehicleEventLocator(i);
    ASSERT_NE(Seats::GetSeatClip(locator, false), nullptr) << std::hex << locator;
    bool enter = false;
    ASSERT_TRUE(VehicleEventNameForLocator(locator, nullptr, &enter));
    // Only the changes of seat inside the vehicle (no placement at a
    // locator) differ: the action takes them as get-ins.
    if (Seats::GetLocatorHash(locator) == 0) {
      ++seat_changes;
      continue;
    }
    EXPECT_EQ(enter, Seats::IsEntrySeat(locator)) << std::hex << locator;
  }
  EXPECT_EQ(seat_changes, 4);
}

TEST(VehicleEventNamesTest, TeamSeatsComeByTheVehiclesKind) {
  uint32_t seats[4] = {};
  ASSERT_TRUE(GunnerLocators(CrcStringConst("humvee"), true, true, seats));
  EXPECT_EQ(seats[0], CrcStringConst("LB_ENTER_GUN"));
  ASSERT_TRUE(GunnerLocators(CrcStringConst("humvee"), true, false, seats));
  EXPECT_EQ(seats[0], CrcStringConst("LB_enter"));
  ASSERT_TRUE(GunnerLocators(CrcStringConst("humvee"), false, true, seats));
  EXPECT_EQ(seats[0], CrcStringConst("LB_EXIT_GUN"));
  ASSERT_TRUE(GunnerLocators(CrcStringConst("humvee"), false, false, seats));
  EXPECT_EQ(seats[0], CrcStringConst("LB_exit"));
  EXPECT_EQ(seats[3], CrcStringConst("RB_exit"));
  // The humvee's and the back of the M923's seats lead to their own
  // definitions, whichever the gun seat.
  const struct {
    const char* kind;
    const char* enter_definition;
    const char* exit_definition;
  } kinds[] = {{"humvee", "EVENT_HumveeEnter", "EVENT_HumveeExit"},
               {"m923", "EVENT_M923BackEnter", "EVENT_M923BackExit"}};
  for (const auto& k : kinds) {
    for (bool enter : {true, false}) {
      for (bool gun : {true, false}) {
        ASSERT_TRUE(GunnerLocators(CrcString(0, k.kind), enter, gun, seats)) << k.kind;
        for (uint32_t seat : seats) {
          uint32_t name = 0;
          bool seat_enter = !enter;
          ASSERT_TRUE(VehicleEventNameForLocator(seat, &name, &seat_enter)) << k.kind << std::hex << seat;
          EXPECT_EQ(name, CrcString(0, enter ? k.enter_definition : k.exit_definition)) << k.kind;
          EXPECT_EQ(seat_enter, enter) << k.kind;
        }
      }
    }
  }
  uint32_t untouched[4] = {1, 2, 3, 4};
  EXPECT_FALSE(GunnerLocators(CrcStringConst("apc"), true, false, untouched));
  EXPECT_EQ(untouched[0], 1u);
}

TEST(VehicleEventNamesTest, TheGunSeatIsTakenOnlyWhereTheGunAllows) {
  const struct {
    bool enter, gun_flag, has_gun, manned, expected;
  } cases[] = {
      {true, true, true, false, true},     // in, to an unmanned gun
      {true, true, true, true, false},     // in, the gun manned already
      {true, true, false, false, false},   // in, no gun
      {true, false, true, false, false},   // in, not asked for
      {false, true, true, true, true},     // out, from a manned gun
      {false, true, true, false, false},   // out, nobody on the gun
      {false, false, true, true, false},   // out, not asked for
  };
  for (const auto& c : cases)
    EXPECT_EQ(CVehicleEnterExitCinematic::UsesGunSeat(c.enter, c.gun_flag, c.has_gun, c.manned), c.expected)
        << c.enter << c.gun_flag << c.has_gun << c.manned;
}

TEST(VehicleEventNamesTest, TheDataToolWantsEveryVehicleDefinitionInCommon) {
  CinematicFileContent content;
  for (size_t i = 0; i < VehicleEventDefinitionCount(); ++i)
    content.blocks.push_back(TestBlock(VehicleEventDefinition(i).definition));
  std::string error;
  EXPECT_TRUE(CheckVehicleDefinitions(content, "common.CIN", &error)) << error;
  content.blocks.erase(content.blocks.begin() + 5);
  EXPECT_FALSE(CheckVehicleDefinitions(content, "common.CIN", &error));
  EXPECT_NE(error.find(VehicleEventDefinition(5).definition), std::string::npos) << error;
}

class VehicleEnterExitCinematicTest : public CinematicFileTest {
 protected:
  void SetUp() override {
    CinematicFileTest::SetUp();
    LoadLevelAndCommon({TestBlock("EVENT_HumveeEnter"), TestBlock("EVENT_HumveeExit")});
  }
  void TearDown() override {
    M().UnloadCinematics();
    CinematicFileTest::TearDown();
  }
  static CCinematicManager& M() { return CCinematicManager::Get(); }
  // A vehicle event of the humvee's get-in in the running list.
  static CVehicleEnterExitCinematic* RunningEvent(CAIActionHandle action) {
    auto* event = new CVehicleEnterExitCinematic();
    event->SetName(CrcStringConst("EVENT_HumveeEnter"));
    event->enter = 1;
    event->action = action;
    EXPECT_TRUE(M().BindDefinition(event, false));
    M().running.PushBack(event);
    return event;
  }
};

TEST_F(VehicleEnterExitCinematicTest, TheEventEndsWithItsActionAndNotByAKill) {
  auto* event = new CVehicleEnterExitCinematic();
  EXPECT_EQ(event->type, kEventVehicle);
  EXPECT_EQ(event->name_hash, VehicleEventBaseNameHash());
  EXPECT_TRUE(event->action.IsNone());
  EXPECT_FALSE(event->IsKillCam());
  event->leaves_record = false;
  delete event;

  // An action slot that holds nothing: the action is gone.
  CVehicleEnterExitCinematic* running = RunningEvent(CAIActionHandle{7, 12345});
  const int32_t id = static_cast<int32_t>(running->id);
  running->Kill();
  EXPECT_FALSE(running->killed);
  EXPECT_FALSE(running->finished);
  M().StopEvent(id);
  ASSERT_NE(M().FindEvent(id), nullptr);
  EXPECT_FALSE(M().FindEvent(id)->finished);
  // Kept by a track, it stays after finishing; let go, it is removed.
  running->kept = 1;
  M().UpdateRunning(0.033f);
  ASSERT_NE(M().FindEvent(id), nullptr);
  EXPECT_TRUE(running->finished);
  running->kept = 0;
  M().UpdateRunning(0.033f);
  EXPECT_EQ(M().FindEvent(id), nullptr);
}

TEST_F(VehicleEnterExitCinematicTest, TheEventComesBackFromTheSnapshotAndBadSlotsAreGone) {
  CVehicleEnterExitCinematic* event = RunningEvent(CAIActionHandle{5, 77});
  const int32_t id = static_cast<int32_t>(event->id);
  CBitBuffer buffer(4096);
  ASSERT_TRUE(M().Serialize(buffer, 0));
  M().UnloadCinematics();
  LoadBoth();
  buffer.SetPosition(0);
  ASSERT_TRUE(M().Serialize(buffer, 1));
  CCinematicManager::ListId list = CCinematicManager::kNoList;
  auto* read = dynamic_cast<CVehicleEnterExitCinematic*>(M().FindEvent(id, &list));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(list, CCinematicManager::kRunningList);
  EXPECT_EQ(read->name_hash, CrcStringConst("EVENT_HumveeEnter"));
  EXPECT_EQ(read->enter, 1);
  EXPECT_EQ(read->action, (CAIActionHandle{5, 77}));
  ASSERT_NE(read->definition, nullptr);

  // The event's own part: the slot read outside the action table resolves
  // to no action; a part cut short refuses the read.
  const struct {
    const char* what;
    int32_t slot;
    bool whole;
    bool accepted;
    CAIActionHandle expected;
  } cases[] = {
      {"a slot of the table", 127, true, true, CAIActionHandle{127, 9}},
      {"no action", -1, true, true, CAIActionHandle::None()},
      {"a slot past the table", 128, true, true, CAIActionHandle::None()},
      {"a slot far below", -5000, true, true, CAIActionHandle::None()},
      {"the id cut off", 3, false, false, CAIActionHandle::None()},
  };
  for (const auto& c : cases) {
    CVehicleEnterExitCinematic source;
    source.leaves_record = false;
    source.enter = 1;
    CBitBuffer part(256);
    ASSERT_TRUE(source.CCinematicEvent::Serialize(part, 0));
    part.WriteBool(true);
    part.WriteBits(static_cast<uint32_t>(c.slot), 32);
    if (c.whole) part.WriteBits(9, 32);
    const uint32_t end = part.GetPosition();
    CBitBuffer reading(part.Data(), (end + 7) / 8, false);
    CVehicleEnterExitCinematic target;
    target.leaves_record = false;
    EXPECT_EQ(target.Serialize(reading, 1), c.accepted) << c.what;
    if (c.accepted) {
      EXPECT_EQ(target.action, c.expected) << c.what;
    }
    // A slot outside the table is a finished event at its first poll.
    if (c.accepted && c.expected.IsNone()) {
      target.Poll(0.033f);
      EXPECT_TRUE(target.finished) << c.what;
    }
  }
}

TEST_F(VehicleEnterExitCinematicTest, ATruncatedVehicleEventRefusesTheSnapshotNamingIt) {
  RunningEvent(CAIActionHandle::None());
  CBitBuffer buffer(4096);
  ASSERT_TRUE(M().Serialize(buffer, 0));
  // The running count, the kind, the base's part and the enter bit: the
  // action's slot and id are cut off.
  constexpr uint32_t cut = 8 + 8 + 71 + 1 + 16;
  M().UnloadCinematics();
  LoadBoth();
  static_assert(cut % 8 == 0, "the cut falls between bytes");
  CBitBuffer reading(buffer.Data(), cut / 8, false);
  std::string log;
  SetLogSink([&](LogLevel, const char*, const std::string& text) { log += text + "\n"; });
  EXPECT_FALSE(M().Serialize(reading, 1));
  SetLogSink(nullptr);
  EXPECT_TRUE(M().running.IsEmpty());
  EXPECT_NE(log.find("vehicle enter/exit event"), std::string::npos) << log;
}

TEST_F(VehicleEnterExitCinematicTest, WithoutASoldierNothingStarts) {
  const CVehicleEnterExitCinematic::Started started =
      CVehicleEnterExitCinematic::Start(nullptr, CrcStringConst("jeep"), CrcStringConst("LB_enter"), 0, 0, 0, false);
  EXPECT_EQ(started.event, nullptr);
  EXPECT_TRUE(started.action.IsNone());
  EXPECT_TRUE(M().pending.IsEmpty());
  EXPECT_TRUE(CVehicleEnterExitCinematic::StartForTeam(CrcStringConst("nobody"), CrcStringConst("jeep"), true, 0, 0,
                                                       false, false)
                  .empty());
}

}  // namespace
