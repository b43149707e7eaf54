// The vehicle seat tables: the clip of each seat (the three seats with a
// civilian clip of their own), the locator a character is put at, the
// poses around a seat change, the exit delay, the end test of a get-in,
// which seats get in, and the seats a team takes.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "ai/actions/soldier_enter_exit_vehicle_action.h"
#include "core/text/crc_string.h"

namespace {

using Seats = CAISoldierEnterExitVehicleAction;

// Checks the static seat lookups of CAISoldierEnterExitVehicleAction against hand-written tables,
// calling them directly with no level, vehicle or soldier set up. A seat is a 32-bit key. This
// first test ties readable names to keys through CrcString, so later tests can use raw keys in one
// table and hashed names in another and still mean the same seat. The tests share no state and may
// run in any order.
TEST(VehicleSeatTablesTest, TheSeatNamesHashToTheirKeys) {
  const struct {
    const char* name;
    uint32_t key;
  } names[] = {{"LB_exit", 0xD660F410u},        {"LB_EXIT_GUN", 0x323EFE18u}, {"LB_ENTER_GUN", 0xC50D817Cu},
               {"LB_enter", 0xD36ED1FAu},       {"LB2_exit", 0xD3F50C7Fu},    {"LB2_enter", 0x5153D591u},
               {"RB_enter", 0x773F7C04u},       {"RB_exit", 0xE41915EBu},     {"RF_enter", 0x4EA3C1F7u},
               {"RF_exit", 0x88B9200Bu},        {"LOCATOR_GETIN_GUNNER", 0x688AC35Eu},
               {"ground_gunner_locator", 0x253AEBF5u}, {"med_passenger_getin_locator", 0xB25D58E5u},
               {"FIRETEAM", Seats::kFireTeamGroup}};
  for (const auto& n : names) EXPECT_EQ(CrcString(0, n.name), n.key) << n.name;
}

// Rows with the same text in both columns pin the fallback: a civilian at 0x323EFE18 gets
// sld1_humGun_get_out_LB just as a soldier does. Two seats may also share one clip, as 0x323EFE18
// and 0x36A8C1B6 do.
TEST(VehicleSeatTablesTest, EachSeatGivesItsClipAndThreeSeatsGiveCiviliansTheirOwn) {
  const struct {
    uint32_t seat;
    const char* soldier;
    const char* civilian;
  } cases[] = {
      {0x2CC07F72u, "sld1_m923_Driver_getIn", "civ_m923_Driver_GetIn"},
      {0x9BC485B5u, "sld1_m923_Driver_getOut", "civ_m923_Driver_GetOut"},
      {0xB25D58E5u, "sld1_m923_pass_getIn", "civ_m923_Passenger_GetIn"},
      {0x323EFE18u, "sld1_humGun_get_out_LB", "sld1_humGun_get_out_LB"},
      {0x36A8C1B6u, "sld1_humGun_get_out_LB", "sld1_humGun_get_out_LB"},
      {0xC50D817Cu, "sld1_humGun_get_in_LB", "sld1_humGun_get_in_LB"},
      {0xDEF25183u, "sld1_humGun_get_in_LB", "sld1_humGun_get_in_LB"},
      {0xD36ED1FAu, "sld1_enter_soldier_LB", "sld1_enter_soldier_LB"},
      {0xD660F410u, "sld1_exit_soldier_LB", "sld1_exit_soldier_LB"},
      {0x1B2D06A4u, "sld1_mp923_getOutB_03", "sld1_mp923_getOutB_03"},  // the first key
      {0xFBED4FDFu, "sld1_mp923_getOutB_01", "sld1_mp923_getOutB_01"},  // the last key
      {0x838DE611u, "civ_driver_bus_out", "civ_driver_bus_out"},
  };
  for (const auto& c : cases) {
    ASSERT_NE(Seats::GetSeatClip(c.seat, false), nullptr) << std::hex << c.seat;
    EXPECT_STREQ(Seats::GetSeatClip(c.seat, false), c.soldier) << std::hex << c.seat;
    EXPECT_STREQ(Seats::GetSeatClip(c.seat, true), c.civilian) << std::hex << c.seat;
  }
  // Seats the table does not know give no clip, for anybody.
  for (const uint32_t unknown : {0u, 0x12345678u, 0x1B2D06A3u, 0xFFFFFFFFu}) {
    // 0x1B2D06A3 is one below the first key, so a lookup that settles for the nearest entry
    // instead of an exact match fails here. 0 and 0xFFFFFFFF lie outside both ends of the key
    // range.
    EXPECT_EQ(Seats::GetSeatClip(unknown, false), nullptr) << std::hex << unknown;
    EXPECT_EQ(Seats::GetSeatClip(unknown, true), nullptr) << std::hex << unknown;
  }
}

TEST(VehicleSeatTablesTest, TheTwoStoryClipsHaveNamesOfTheirOwn) {
  for (const uint32_t story : {0x8D914A4Cu, 0xADC85F57u}) {
    const char* clip = Seats::GetSeatClip(story, false);
    // Must stop the test on null, since strlen below may not be given a null pointer.
    ASSERT_NE(clip, nullptr);
    EXPECT_GT(std::strlen(clip), 0u);
  }
  EXPECT_STRNE(Seats::GetSeatClip(0x8D914A4Cu, false), Seats::GetSeatClip(0xADC85F57u, false));
}

// Three outcomes: another seat's key (0x323EFE18, LB_EXIT_GUN, gives 0xD660F410, LB_exit), 0 for
// no locator, or the seat itself. The unknown 0x12345678 also comes back unchanged, so a nonzero
// result does not prove that the seat has a clip.
TEST(VehicleSeatTablesTest, TheLocatorIsTheSeatUnlessTheSeatNamesAnotherOrNone) {
  const struct {
    uint32_t seat;
    uint32_t locator;
  } cases[] = {
      {0x323EFE18u, 0xD660F410u}, {0xC50D817Cu, 0xD36ED1FAu}, {0xDEF25183u, 0xD36ED1FAu},
      {0xB4B44B94u, 0u},          {0x393F2CD2u, 0u},          {0x7BFBC57Fu, 0u},
      {0xF670A239u, 0u},          {0xD36ED1FAu, 0xD36ED1FAu}, {0x12345678u, 0x12345678u},
  };
  for (const auto& c : cases) EXPECT_EQ(Seats::GetLocatorHash(c.seat), c.locator) << std::hex << c.seat;
}

// Pose 27 stands on the side of the change where the character is at the gun: 0xB4B44B94 starts in
// it and ends in 0, 0x393F2CD2 the reverse. Other seats, known or not, give 0 for both.
TEST(VehicleSeatTablesTest, TheGunnerPoseFramesTheSeatChangesOnly) {
  const struct {
    uint32_t seat;
    int32_t start;
    int32_t end;
  } cases[] = {{0x7BFBC57Fu, 27, 0}, {0xB4B44B94u, 27, 0}, {0x393F2CD2u, 0, 27},
               {0xF670A239u, 0, 27}, {0xD36ED1FAu, 0, 0},  {0x12345678u, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(Seats::SeatStartPose(c.seat), c.start) << std::hex << c.seat;
    EXPECT_EQ(Seats::SeatEndPose(c.seat), c.end) << std::hex << c.seat;
  }
}

TEST(VehicleSeatTablesTest, TheLeftBackExitsWaitHalfASecondAndTheGunExitTurnsAround) {
  for (const char* seat : {"LB_exit", "LB_EXIT_GUN", "LB2_exit"})
    EXPECT_TRUE(Seats::HasShortExitDelay(CrcString(0, seat))) << seat;
  // RB_exit and RF_exit are exits too, so the short delay cannot be derived from the direction
  // alone.
  for (const char* seat : {"RB_exit", "RF_exit", "LB_enter", "ground_gunner_locator"})
    EXPECT_FALSE(Seats::HasShortExitDelay(CrcString(0, seat))) << seat;
  EXPECT_TRUE(Seats::NegatesExitAxis(CrcStringConst("LB_EXIT_GUN")));
  EXPECT_FALSE(Seats::NegatesExitAxis(CrcStringConst("LB_exit")));
}

// A change of place ends only on its own target state: for 0x393F2CD2, being seated alone is not
// enough, as the character has yet to reach the gun. Any other seat accepts either state, and with
// neither flag set no seat counts as done.
TEST(VehicleSeatTablesTest, AGetInEndsSeatedOnTheGunOrEitherBySeat) {
  const struct {
    uint32_t seat;
    bool seated_only;
    bool gun_only;
    bool both;
    bool neither;
  } cases[] = {
      {0xB4B44B94u, true, false, true, false},  // gunner to driver: seated
      {0x7BFBC57Fu, true, false, true, false},
      {0x393F2CD2u, false, true, true, false},  // driver to gunner: on the gun
      {0xF670A239u, false, true, true, false},
      {0xD36ED1FAu, true, true, true, false},  // any other: either
      {0x12345678u, true, true, true, false},
  };
  for (const auto& c : cases) {
    // The four calls cover every combination of the two flags.
    EXPECT_EQ(Seats::IsSeatedAt(c.seat, true, false), c.seated_only) << std::hex << c.seat;
    EXPECT_EQ(Seats::IsSeatedAt(c.seat, false, true), c.gun_only) << std::hex << c.seat;
    EXPECT_EQ(Seats::IsSeatedAt(c.seat, true, true), c.both) << std::hex << c.seat;
    EXPECT_EQ(Seats::IsSeatedAt(c.seat, false, false), c.neither) << std::hex << c.seat;
  }
}

TEST(VehicleSeatTablesTest, TheSeatClipTellsGettingInFromGettingOut) {
  for (const char* seat : {"LB_enter", "LB2_enter", "RB_enter", "RF_enter", "LB_ENTER_GUN", "LOCATOR_GETIN_GUNNER",
                           "med_passenger_getin_locator", "civ_driver_bus_in"})
    EXPECT_TRUE(Seats::IsEntrySeat(CrcString(0, seat))) << seat;
  // The unknown no_such_seat also gives false, so false alone does not mean a known exit.
  for (const char* seat : {"LB_exit", "LB2_exit", "RB_exit", "RF_exit", "LB_EXIT_GUN", "ground_gunner_locator",
                           "med_passenger_getout_locator", "civ_driver_bus_out", "no_such_seat"})
    EXPECT_FALSE(Seats::IsEntrySeat(CrcString(0, seat))) << seat;
  // The seat changes inside a vehicle count as getting in.
  EXPECT_TRUE(Seats::IsEntrySeat(0x393F2CD2u));
  EXPECT_TRUE(Seats::IsEntrySeat(0xB4B44B94u));
}

TEST(VehicleSeatTablesTest, ATeamTakesFourSeatsEachWayTheFirstTheGunWhenAsked) {
  for (const bool enter : {true, false}) {
    for (const bool gun : {true, false}) {
      // Left unset on purpose of the check: TeamSeats has to fill all four entries itself.
      uint32_t seats[4];
      Seats::TeamSeats(enter, gun, seats);
      // A set drops duplicates, so a seat handed out twice, as in {a, a, b, c}, leaves a size of 3
      // and fails.
      std::set<uint32_t> distinct(std::begin(seats), std::end(seats));
      EXPECT_EQ(distinct.size(), 4u);
      for (const uint32_t seat : seats) {
        // Needed beside the direction check below: when leaving, an unknown key would pass that
        // one, because IsEntrySeat is false for it too.
        EXPECT_NE(Seats::GetSeatClip(seat, false), nullptr) << std::hex << seat;
        EXPECT_EQ(Seats::IsEntrySeat(seat), enter) << std::hex << seat;
      }
      const uint32_t first = enter ? (gun ? CrcStringConst("LB_ENTER_GUN") : CrcStringConst("LB_enter"))
                                   : (gun ? CrcStringConst("LB_EXIT_GUN") : CrcStringConst("LB_exit"));
      // Only the first entry is tied to a given seat; the order of the other three is left open.
      EXPECT_EQ(seats[0], first);
    }
  }
}

}  // namespace
