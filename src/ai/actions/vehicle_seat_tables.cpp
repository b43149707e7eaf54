// The seat tables of the vehicle enter/exit action. A seat is the name hash
// of its locator on the vehicle model; the keys come from the models (the
// names known are given beside them).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "ai/actions/soldier_enter_exit_vehicle_action.h"
#include "core/text/crc_string.h"

namespace {

// IsEntrySeat reads the clip name itself to tell getting in from getting out, so renaming a clip
// can change how its seat is classed.
struct SeatClipRow {
  uint32_t seat;
  // Must be set in each row, because a null from GetSeatClip means that the seat is unknown. It
  // may be a civ_ clip: 0x1F708921 gives soldiers and civilians alike civ_m923_Passenger_GetOut.
  const char* clip;
  // The civilian's own clip, null when civilians play the soldier's.
  const char* civilian_clip;
};

// Sorted by seat hash.
constexpr SeatClipRow kSeatClips[] = {
    {0x1B2D06A4u, "sld1_mp923_getOutB_03", nullptr},
    {0x1F708921u, "civ_m923_Passenger_GetOut", nullptr},  // med_passenger_getout_locator
    {0x253AEBF5u, "sld1_gnr_jump_toStdSight", nullptr},  // ground_gunner_locator
    {0x274FDE07u, "sld1_passenger_Peugeot_getin", nullptr},
    {0x2CC07F72u, "sld1_m923_Driver_getIn", "civ_m923_Driver_GetIn"},
    {0x323EFE18u, "sld1_humGun_get_out_LB", nullptr},  // LB_EXIT_GUN
    {0x36A8C1B6u, "sld1_humGun_get_out_LB", nullptr},
    {0x393F2CD2u, "sld1_PSRV_driverToGunner_trans", nullptr},
    {0x423B756Eu, "sld1_mp923_getInB_03", nullptr},
    {0x42AD9993u, "sld1_tech_getin_passenger_panic", nullptr},
    {0x48F6E9B0u, "civ_m923_getin_02", nullptr},
    {0x4D2026D3u, "civ_driver_Peugeot_getout", nullptr},
    {0x4EA3C1F7u, "sld1_enter_soldier_RF", nullptr},  // RF_enter
    {0x4F0158F4u, "civ_passenger_Peugeot_getout", nullptr},
    {0x5153D591u, "sld1_enter_soldier_LB2", nullptr},  // LB2_enter
    {0x5A360AADu, "civ_m923_getin_01", nullptr},
    {0x6057CE67u, "sld1_bus_exit_1", nullptr},
    {0x617A3283u, "sld1_tech_getout_passenger", nullptr},
    {0x67DCA615u, "sld1_passenger_Peugeot_getout", nullptr},
    {0x688AC35Eu, "sld1_tech_Std_toGnr", nullptr},  // LOCATOR_GETIN_GUNNER
    {0x68905178u, "sld1_m923_pass_getOut", nullptr},
    {0x6D772F8Au, "civ_m923_getin_04", nullptr},
    {0x72972D7Au, "sld1_bus_exit_2", nullptr},
    {0x773F7C04u, "sld1_enter_soldier_RB", nullptr},  // RB_enter
    {0x79ABAE15u, "civ_m923_getout_03", nullptr},
    {0x7B1C099Fu, "sld1_tech_getin_passenger", nullptr},
    {0x7BFBC57Fu, "sld1_HMMV_gunnerToDriver_trans", nullptr},
    {0x818ADFC0u, "civ_bus_enter2", nullptr},
    {0x8360F0EAu, "sld1_tech_getout_driver", nullptr},
    {0x838DE611u, "civ_driver_bus_out", nullptr},  // civ_driver_bus_out
    {0x86D607E7u, "sld1_driver_Peugeot_getout", nullptr},
    {0x886E4DA5u, "sld1_BMP_getIn_LF_2", nullptr},
    {0x88B9200Bu, "sld1_exit_soldier_RF", nullptr},  // RF_exit
    {0x89662EB1u, "civ_driver_bus_in", nullptr},  // civ_driver_bus_in
    {0x8A1E0C87u, "civ_bus_exit2", nullptr},
    {0x8BAB0473u, "civ_m923_getout_02", nullptr},
    {0x8D914A4Cu, "npc_escort01_get_in", nullptr},
    {0x8D9EFED7u, "sld1_BMP_getIn_RT_2", nullptr},
    {0x934A3CDDu, "civ_bus_enter1", nullptr},
    {0x95BA1932u, "sld1_mp923_getInB_04", nullptr},
    {0x98DEEF9Au, "civ_bus_exit1", nullptr},
    {0x996BE76Eu, "civ_m923_getout_01", nullptr},
    {0x9AAEAEB8u, "sld1_BMP_getIn_LF_1", nullptr},
    {0x9BC485B5u, "sld1_m923_Driver_getOut", "civ_m923_Driver_GetOut"},
    {0x9F5E1DCAu, "sld1_BMP_getIn_RT_1", nullptr},
    {0x9FFE14E7u, "civ_driver_Peugeot_getin", nullptr},
    {0xA08B798Eu, "body_guard01_get_in", nullptr},
    {0xA0A8D383u, "sld1_bus_enter2", nullptr},
    {0xA2FB3C15u, "sld1_mp923_getInB_01", nullptr},
    {0xA90942E0u, "body_guard02_get_in", nullptr},
    {0xADC85F57u, "npc_escort02_get_in", nullptr},
    {0xAE2AC249u, "civ_m923_getout_04", nullptr},
    {0xAE2CC6E9u, "civ_passenger_Peugeot_getin", nullptr},
    {0xB03BDF08u, "sld1_mp923_getInB_02", nullptr},
    {0xB1DCADE1u, "sld1_tech_getin_driver", nullptr},
    {0xB25D58E5u, "sld1_m923_pass_getIn", "civ_m923_Passenger_GetIn"},  // med_passenger_getin_locator
    {0xB268309Eu, "sld1_bus_enter1", nullptr},
    {0xB4B44B94u, "sld1_PSRV_gunnerToDriver_trans", nullptr},
    {0xB9F505B3u, "sld1_tech_getin_driver_panic", nullptr},
    {0xBAF643D6u, "civ_m923_getin_03", nullptr},
    {0xC50D817Cu, "sld1_humGun_get_in_LB", nullptr},  // LB_ENTER_GUN
    {0xCCAC6AF8u, "sld1_mp923_getOutB_04", nullptr},
    {0xCE41B3C8u, "sld1_tech_getout_driver_panic", nullptr},
    {0xD36ED1FAu, "sld1_enter_soldier_LB", nullptr},  // LB_enter
    {0xD3F50C7Fu, "sld1_exit_soldier_LB2", nullptr},  // LB2_exit
    {0xD660F410u, "sld1_exit_soldier_LB", nullptr},  // LB_exit
    {0xDEF25183u, "sld1_humGun_get_in_LB", nullptr},
    {0xE05E1017u, "sld1_BMP_getOut_LF_2", nullptr},
    {0xE2E49B5Du, "sld1_driver_Peugeot_getin", nullptr},
    {0xE41915EBu, "sld1_exit_soldier_RB", nullptr},  // RB_exit
    {0xE5AEA365u, "sld1_BMP_getOut_RT_2", nullptr},
    {0xE92DACC2u, "sld1_mp923_getOutB_02", nullptr},
    {0xF224BB7Au, "sld1_tech_getout_passenger_panic", nullptr},
    {0xF29EF30Au, "sld1_BMP_getOut_LF_1", nullptr},
    {0xF670A239u, "sld1_hmmv_drivertogunner_trans", nullptr},
    {0xF76E4078u, "sld1_BMP_getOut_RT_1", nullptr},
    {0xFBED4FDFu, "sld1_mp923_getOutB_01", nullptr},
};

// Runs while compiling and compares each row with the one before it. Equal hashes fail as well,
// since the search stops at the first of them and the second clip could never play.
constexpr bool SortedBySeat() {
  for (size_t i = 1; i < std::size(kSeatClips); ++i)
    if (kSeatClips[i - 1].seat >= kSeatClips[i].seat) return false;
  return true;
}
static_assert(SortedBySeat(), "the seat clip table is searched by halves");

// The seat changes inside a vehicle: gunner to driver, driver to gunner.
constexpr uint32_t kGunnerToDriver[] = {0xB4B44B94u, 0x7BFBC57Fu};
// The poses, the locators and the seated test below all depend on these two lists, so a new change
// of seats needs an entry in one of them besides its clip row.
constexpr uint32_t kDriverToGunner[] = {0x393F2CD2u, 0xF670A239u};

// The array reference fixes the length at two, so a list that grows stops the build until this
// test is widened.
constexpr bool IsOneOf(uint32_t seat, const uint32_t (&list)[2]) { return seat == list[0] || seat == list[1]; }

}  // namespace

// Finds the first row whose hash is not below the seat, then checks that it is the seat's own row.
// A civilian falls back to the soldier's clip: 0xB25D58E5 gives civ_m923_Passenger_GetIn to a
// civilian, while 0xD36ED1FA gives sld1_enter_soldier_LB to both.
const char* CAISoldierEnterExitVehicleAction::GetSeatClip(uint32_t seat, bool civilian) {
  const auto* end = std::end(kSeatClips);
  const auto* row = std::lower_bound(std::begin(kSeatClips), end, seat,
                                     [](const SeatClipRow& r, uint32_t key) { return r.seat < key; });
  // A hash above the last row gives end, which must not be read, so that test comes first.
  if (row == end || row->seat != seat) return nullptr;
  return civilian && row->civilian_clip != nullptr ? row->civilian_clip : row->clip;
}

// The gun seats share the ordinary locators, LB_EXIT_GUN with LB_exit and LB_ENTER_GUN with
// LB_enter, and differ from them in the clip. A hash outside the table comes back unchanged, so
// the result does not prove that the seat exists.
uint32_t CAISoldierEnterExitVehicleAction::GetLocatorHash(uint32_t seat) {
  if (seat == CrcStringConst("LB_EXIT_GUN")) return CrcStringConst("LB_exit");
  if (seat == CrcStringConst("LB_ENTER_GUN") || seat == 0xDEF25183u) return CrcStringConst("LB_enter");
  // A change of seats happens inside the vehicle, so 0 stands for no locator.
  if (IsOneOf(seat, kGunnerToDriver) || IsOneOf(seat, kDriverToGunner)) return 0;
  return seat;
}

// Only the gunner to driver changes begin in the gunner's pose; LB_EXIT_GUN begins from
// kPoseIdleStand like the other seats.
int32_t CAISoldierEnterExitVehicleAction::SeatStartPose(uint32_t seat) {
  return IsOneOf(seat, kGunnerToDriver) ? kPoseGunnerSeat : kPoseIdleStand;
}

int32_t CAISoldierEnterExitVehicleAction::SeatEndPose(uint32_t seat) {
  return IsOneOf(seat, kDriverToGunner) ? kPoseGunnerSeat : kPoseIdleStand;
}

bool CAISoldierEnterExitVehicleAction::HasShortExitDelay(uint32_t seat) {
  return seat == CrcStringConst("LB_exit") || seat == CrcStringConst("LB_EXIT_GUN") ||
         seat == CrcStringConst("LB2_exit");
}

// In a change of seats the soldier is on the vehicle before and after, so only the flag of the
// seat it moves to counts: for 0xB4B44B94, gunner to driver, on_gun alone gives false until seated
// is set.
bool CAISoldierEnterExitVehicleAction::IsSeatedAt(uint32_t seat, bool seated, bool on_gun) {
  if (IsOneOf(seat, kGunnerToDriver)) return seated;
  if (IsOneOf(seat, kDriverToGunner)) return on_gun;
  return seated || on_gun;
}

// Whatever in the table is not a way out counts as an entry, the changes of seat included. An
// unknown seat gives false too, so a caller that wants an exit must also check that GetSeatClip
// finds a clip.
bool CAISoldierEnterExitVehicleAction::IsEntrySeat(uint32_t seat) {
  const char* clip = GetSeatClip(seat, false);
  if (clip == nullptr) return false;
  // The get-out clips say so in their names ("getOut", "get_out", "exit"),
  // or jump off the gun.
  char lower[64] = {};
  // Copies at most 63 characters, so the zero fill always ends the text. The cast keeps
  // std::tolower from getting a negative value, which is undefined.
  for (size_t i = 0; clip[i] != '\0' && i + 1 < sizeof lower; ++i)
    lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(clip[i])));
  // The bare _out is needed for civ_driver_bus_out, which holds none of the other words.
  for (const char* word : {"getout", "get_out", "exit", "_out", "jump"})
    if (std::strstr(lower, word) != nullptr) return false;
  return true;
}

// Only the first place depends on gun_seat: entering with it gives LB_ENTER_GUN, LB2_enter,
// RF_enter, RB_enter. Each index keeps its place on the way out.
void CAISoldierEnterExitVehicleAction::TeamSeats(bool enter, bool gun_seat, uint32_t (&seats)[4]) {
  if (enter) {
    seats[0] = gun_seat ? CrcStringConst("LB_ENTER_GUN") : CrcStringConst("LB_enter");
    seats[1] = CrcStringConst("LB2_enter");
    seats[2] = CrcStringConst("RF_enter");
    seats[3] = CrcStringConst("RB_enter");
  } else {
    seats[0] = gun_seat ? CrcStringConst("LB_EXIT_GUN") : CrcStringConst("LB_exit");
    seats[1] = CrcStringConst("LB2_exit");
    seats[2] = CrcStringConst("RF_exit");
    seats[3] = CrcStringConst("RB_exit");
  }
}
