#pragma once
// The vehicle cinematics' names. Each seat locator of a vehicle model leads
// to the cinematic definition played while a soldier gets in or out there
// (22 definitions in "common.CIN") and says which way the soldier goes; a
// team getting in or out of a vehicle takes four seat locators of the
// vehicle's kind. The data tool checks that "common.CIN" holds every
// definition named here.
#include <cstddef>
#include <cstdint>

// The definition a locator leads to and its direction.
struct VehicleEventName {
  const char* definition = nullptr;
  uint32_t name_hash = 0;
  bool enter = false;
};

// The 22 definition names with their directions, in table order.
size_t VehicleEventDefinitionCount();
const VehicleEventName& VehicleEventDefinition(size_t index);
// The number of locators that lead to each definition (77 in all).
size_t VehicleEventLocatorCount();
uint32_t VehicleEventLocator(size_t index);

// The definition of the locator's name hash; false (the outputs left as
// they are) for a locator outside the table.
bool VehicleEventNameForLocator(uint32_t locator, uint32_t* name_hash, bool* enter);

// The four seat locators, in member order, of a team getting into (or out
// of) a vehicle of the kind (the name hash of its model); the first is the
// gun seat's when `gun_seat` and the kind has one. False, `seats` left as
// they are, for a kind that has no team seats.
bool GunnerLocators(uint32_t kind, bool enter, bool gun_seat, uint32_t (&seats)[4]);
