/*
 * Turns the name hash of a seat locator into the cinematic definition played there and the
 * direction of the move, and gives a team its four seat locators by vehicle kind. A row of
 * kLocators holds a hash and an index into kDefinitions, where the name, its hash and its
 * direction stand. A lookup searches the first table by halves and follows the index into the
 * second. Both tables are constants, so there is no state and no order of calls to keep. The
 * sorting and the counts of the locator table are checked at compile time, and a row in the wrong
 * place stops the build.
 */
#include "cinematics/vehicle_event_names.h"

#include <algorithm>
#include <iterator>

#include "ai/actions/soldier_enter_exit_vehicle_action.h"
#include "core/text/crc_string.h"

namespace {

// The hash is computed from the same literal as the name, at compile time, so the two cannot drift
// apart. The direction is given by hand and is not derived from the name.
constexpr VehicleEventName MakeName(const char* definition, bool enter) {
  return VehicleEventName{definition, CrcStringConst(definition), enter};
}

// The values are positions in kDefinitions, so the two lists must keep the same order.
// kVehicleEventCount stays last: it sizes that table.
enum VehicleEventIndex : uint8_t {
  kHumveeEnter,
  kHumveeExit,
  kBMPEnter,
  kBMPExit,
  kBusEnter,
  kBusExit,
  kCarEnter,
  kCarExit,
  kCivBusEnter,
  kCivBusExit,
  kCivCarEnter,
  kCivCarExit,
  kCivM923BackEnter,
  kCivM923BackExit,
  kM923BackEnter,
  kM923BackExit,
  kM923Enter,
  kM923Exit,
  kSUVEnter,
  kSUVEnterAlone,
  kTechnicalEnter,
  kTechnicalExit,
  kVehicleEventCount,
};

// A name added here needs its enumerator at the same position. Nothing checks the order: two
// swapped entries would compile and send their locators to each other's cinematic. An enumerator
// without an entry would leave a null name with hash 0 at the end.
constexpr VehicleEventName kDefinitions[kVehicleEventCount] = {
    MakeName("EVENT_HumveeEnter", true),       MakeName("EVENT_HumveeExit", false),
    MakeName("EVENT_BMPEnter", true),          MakeName("EVENT_BMPExit", false),
    MakeName("EVENT_BusEnter", true),          MakeName("EVENT_BusExit", false),
    MakeName("EVENT_CarEnter", true),          MakeName("EVENT_CarExit", false),
    MakeName("EVENT_CivBusEnter", true),       MakeName("EVENT_CivBusExit", false),
    MakeName("EVENT_CivCarEnter", true),       MakeName("EVENT_CivCarExit", false),
    MakeName("EVENT_CivM923BackEnter", true),  MakeName("EVENT_CivM923BackExit", false),
    MakeName("EVENT_M923BackEnter", true),     MakeName("EVENT_M923BackExit", false),
    MakeName("EVENT_M923Enter", true),         MakeName("EVENT_M923Exit", false),
    MakeName("EVENT_SUVEnter", true),          MakeName("EVENT_SUVEnterAlone", true),
    MakeName("EVENT_TechnicalEnter", true),    MakeName("EVENT_TechnicalExit", false),
};

// The direction is not stored in the row; it comes with the definition, so the locators of one
// definition all go the same way.
struct LocatorRow {
  uint32_t locator;
  VehicleEventIndex definition;
};

// The seat locators of the vehicle models (the same keys as the seat
// action's clip table), sorted by hash; the names known are given beside
// them. The changes of seat inside the vehicle count with its get-in (to
// the gun) and get-out (from the gun) definitions.
constexpr LocatorRow kLocators[] = {
    {0x1B2D06A4u, kM923BackExit},
    {0x1F708921u, kM923Exit},  // med_passenger_getout_locator
    {0x253AEBF5u, kTechnicalExit},  // ground_gunner_locator
    {0x274FDE07u, kCarEnter},
    {0x2CC07F72u, kM923Enter},
    {0x323EFE18u, kHumveeExit},  // LB_EXIT_GUN
    {0x36A8C1B6u, kHumveeExit},
    {0x393F2CD2u, kHumveeEnter},  // driver to gunner
    {0x423B756Eu, kM923BackEnter},
    {0x42AD9993u, kTechnicalEnter},
    {0x48F6E9B0u, kCivM923BackEnter},
    {0x4D2026D3u, kCivCarExit},
    {0x4EA3C1F7u, kHumveeEnter},  // RF_enter
    {0x4F0158F4u, kCivCarExit},
    {0x5153D591u, kHumveeEnter},  // LB2_enter
    {0x5A360AADu, kCivM923BackEnter},
    {0x6057CE67u, kBusExit},
    {0x617A3283u, kTechnicalExit},
    {0x67DCA615u, kCarExit},
    {0x688AC35Eu, kTechnicalEnter},  // LOCATOR_GETIN_GUNNER
    {0x68905178u, kM923Exit},
    {0x6D772F8Au, kCivM923BackEnter},
    {0x72972D7Au, kBusExit},
    {0x773F7C04u, kHumveeEnter},  // RB_enter
    {0x79ABAE15u, kCivM923BackExit},
    {0x7B1C099Fu, kTechnicalEnter},
    {0x7BFBC57Fu, kHumveeExit},  // gunner to driver
    {0x818ADFC0u, kCivBusEnter},
    {0x8360F0EAu, kTechnicalExit},
    {0x838DE611u, kCivBusExit},  // civ_driver_bus_out
    {0x86D607E7u, kCarExit},
    {0x886E4DA5u, kBMPEnter},
    {0x88B9200Bu, kHumveeExit},  // RF_exit
    {0x89662EB1u, kCivBusEnter},  // Civ_driver_bus_in
    {0x8A1E0C87u, kCivBusExit},
    {0x8BAB0473u, kCivM923BackExit},
    {0x8D914A4Cu, kSUVEnter},
    {0x8D9EFED7u, kBMPEnter},
    {0x934A3CDDu, kCivBusEnter},
    {0x95BA1932u, kM923BackEnter},
    {0x98DEEF9Au, kCivBusExit},
    {0x996BE76Eu, kCivM923BackExit},
    {0x9AAEAEB8u, kBMPEnter},
    {0x9BC485B5u, kM923Exit},
    {0x9F5E1DCAu, kBMPEnter},
    {0x9FFE14E7u, kCivCarEnter},
    {0xA08B798Eu, kSUVEnter},
    {0xA0A8D383u, kBusEnter},
    {0xA2FB3C15u, kM923BackEnter},
    {0xA90942E0u, kSUVEnterAlone},
    {0xADC85F57u, kSUVEnter},
    {0xAE2AC249u, kCivM923BackExit},
    {0xAE2CC6E9u, kCivCarEnter},
    {0xB03BDF08u, kM923BackEnter},
    {0xB1DCADE1u, kTechnicalEnter},
    {0xB25D58E5u, kM923Enter},  // med_passenger_getin_locator
    {0xB268309Eu, kBusEnter},
    {0xB4B44B94u, kHumveeExit},  // gunner to driver
    {0xB9F505B3u, kTechnicalEnter},
    {0xBAF643D6u, kCivM923BackEnter},
    {0xC50D817Cu, kHumveeEnter},  // LB_ENTER_GUN
    {0xCCAC6AF8u, kM923BackExit},
    {0xCE41B3C8u, kTechnicalExit},
    {0xD36ED1FAu, kHumveeEnter},  // LB_enter
    {0xD3F50C7Fu, kHumveeExit},  // LB2_exit
    {0xD660F410u, kHumveeExit},  // LB_exit
    {0xDEF25183u, kHumveeEnter},
    {0xE05E1017u, kBMPExit},
    {0xE2E49B5Du, kCarEnter},
    {0xE41915EBu, kHumveeExit},  // RB_exit
    {0xE5AEA365u, kBMPExit},
    {0xE92DACC2u, kM923BackExit},
    {0xF224BB7Au, kTechnicalExit},
    {0xF29EF30Au, kBMPExit},
    {0xF670A239u, kHumveeEnter},  // driver to gunner
    {0xF76E4078u, kBMPExit},
    {0xFBED4FDFu, kM923BackExit},
};

// Compares each row with the one before it. The test is "not less", so a locator listed twice
// fails as well as one out of order.
constexpr bool SortedByLocator() {
  for (size_t i = 1; i < std::size(kLocators); ++i)
    if (kLocators[i - 1].locator >= kLocators[i].locator) return false;
  return true;
}
static_assert(SortedByLocator(), "the locator table is searched by halves");
// A row added or removed must change this number and the count of its definition below; those
// counts add up to the same 77.
static_assert(std::size(kLocators) == 77, "77 seat locators lead to the vehicle cinematics");

// A plain walk over the table, used by the compile-time check below.
constexpr size_t LocatorsOf(VehicleEventIndex definition) {
  size_t count = 0;
  for (const LocatorRow& row : kLocators)
    if (row.definition == definition) ++count;
  return count;
}
// Catches a row given the wrong definition, which the sorting check cannot see. Two rows that
// trade definitions keep the counts and pass.
static_assert(LocatorsOf(kHumveeEnter) == 8 && LocatorsOf(kHumveeExit) == 8 && LocatorsOf(kBMPEnter) == 4 &&
              LocatorsOf(kBMPExit) == 4 && LocatorsOf(kBusEnter) == 2 && LocatorsOf(kBusExit) == 2 &&
              LocatorsOf(kCarEnter) == 2 && LocatorsOf(kCarExit) == 2 && LocatorsOf(kCivBusEnter) == 3 &&
              LocatorsOf(kCivBusExit) == 3 && LocatorsOf(kCivCarEnter) == 2 && LocatorsOf(kCivCarExit) == 2 &&
              LocatorsOf(kCivM923BackEnter) == 4 && LocatorsOf(kCivM923BackExit) == 4 &&
              LocatorsOf(kM923BackEnter) == 4 && LocatorsOf(kM923BackExit) == 4 && LocatorsOf(kM923Enter) == 2 &&
              LocatorsOf(kM923Exit) == 3 && LocatorsOf(kSUVEnter) == 3 && LocatorsOf(kSUVEnterAlone) == 1 &&
              LocatorsOf(kTechnicalEnter) == 5 && LocatorsOf(kTechnicalExit) == 5,
              "each definition has its number of locators");

// The team seats of the back of the M923 kind, getting in and getting out.
constexpr uint32_t kM923BackEnterSeats[4] = {0xA2FB3C15u, 0xB03BDF08u, 0x423B756Eu, 0x95BA1932u};
// Both seat lists are in member order, not sorted: the first member gets out at 0xFBED4FDF, the
// fourth at 0xCCAC6AF8. Each entry is also a key of kLocators, with kM923BackEnter or
// kM923BackExit as its definition.
constexpr uint32_t kM923BackExitSeats[4] = {0xFBED4FDFu, 0xE92DACC2u, 0x1B2D06A4u, 0xCCAC6AF8u};

}  // namespace

size_t VehicleEventDefinitionCount() { return std::size(kDefinitions); }
// An index past the end gives the first definition, EVENT_HumveeEnter, so the reference is valid
// for any index, but a loop must stop at VehicleEventDefinitionCount.
const VehicleEventName& VehicleEventDefinition(size_t index) {
  return kDefinitions[index < std::size(kDefinitions) ? index : 0];
}
size_t VehicleEventLocatorCount() { return std::size(kLocators); }
// 0 stands for an index past the end; it cannot be mistaken for a locator, as the smallest key in
// the table is 0x1B2D06A4.
uint32_t VehicleEventLocator(size_t index) { return index < std::size(kLocators) ? kLocators[index].locator : 0; }

// For example 0xA90942E0 finds its row, whose index kSUVEnterAlone gives the hash of
// "EVENT_SUVEnterAlone" and enter true.
bool VehicleEventNameForLocator(uint32_t locator, uint32_t* name_hash, bool* enter) {
  const auto* end = std::end(kLocators);
  // Finds the first row whose key is not below the locator, which holds only while the table is
  // sorted.
  const auto* row = std::lower_bound(std::begin(kLocators), end, locator,
                                     [](const LocatorRow& r, uint32_t key) { return r.locator < key; });
  // The end must be tested before the row is read: a locator above 0xFBED4FDF lands there. One
  // between two keys, such as 0x20000000, lands on the next row, 0x253AEBF5, and is refused by the
  // comparison.
  if (row == end || row->locator != locator) return false;
  const VehicleEventName& name = kDefinitions[row->definition];
  // Either output may be null when the caller wants just the other one.
  if (name_hash != nullptr) *name_hash = name.name_hash;
  if (enter != nullptr) *enter = name.enter;
  return true;
}

// The kind is compared by hash with a fixed set of names, so a new vehicle kind has no team seats
// until it is added here.
bool GunnerLocators(uint32_t kind, bool enter, bool gun_seat, uint32_t (&seats)[4]) {
  // The sample levels' "jeep" and "truck" are of the humvee's kind.
  if (kind == CrcStringConst("humvee") || kind == CrcStringConst("jeep") || kind == CrcStringConst("truck")) {
    // These seats are kept by the soldier's seat action, which also decides what gun_seat changes.
    CAISoldierEnterExitVehicleAction::TeamSeats(enter, gun_seat, seats);
    return true;
  }
  if (kind == CrcStringConst("m923")) {
    // This kind ignores gun_seat. Both ends must be picked by the same test, or the copy would run
    // from one array towards the other.
    std::copy(std::begin(enter ? kM923BackEnterSeats : kM923BackExitSeats),
              std::end(enter ? kM923BackEnterSeats : kM923BackExitSeats), seats);
    return true;
  }
  return false;
}
