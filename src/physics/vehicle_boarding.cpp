// Boarding a vehicle at once and getting off it: a soldier put at a free
// seat dummy joins the crew and rides with the vehicle as a finished get-in
// clip leaves him; getting off puts him on the ground beside it.
#include <cstdio>
#include <string>

#include "ai/actions/ai_action.h"
#include "ai/ai_soldier.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "physics/vehicle.h"
#include "world/world_services.h"

namespace {

// Seats nearer than this (horizontally) to a rider are his.
constexpr float kBoardingSeatHeldDistance = 0.5f;

Vector3 BoardingNodePosition(const VornObject& node) { return {node.world.m[12], node.world.m[13], node.world.m[14]}; }

bool BoardingRiderSitsAt(const CVehicle& vehicle, const Vector3& seat) {
  for (const CHuman* character : CWorldRegistry::Get().characters) {
    if (!vehicle.HasPassenger(character) || !character->IsAttachedToVehicle()) continue;
    const Vector3 at = BoardingNodePosition(*character);
    const float dx = at.x - seat.x, dz = at.z - seat.z;
    if (dx * dx + dz * dz < kBoardingSeatHeldDistance * kBoardingSeatHeldDistance) return true;
  }
  return false;
}

}  // namespace

int CVehicle::PassengerCount() const {
  int count = 0;
  for (const CHuman* character : CWorldRegistry::Get().characters)
    if (HasPassenger(character)) ++count;
  return count;
}

bool CVehicle::Board(CHuman* rider, std::string* why) {
  auto refuse = [why](const char* reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  if (rider == nullptr) return refuse("no soldier");
  if (state_word == kStateDestroyed) return refuse("the vehicle is destroyed");
  CAISoldier* soldier = PassengerSoldier(rider);
  if (soldier == nullptr) return refuse("no soldier of the AI");
  if (rider->IsAttachedToVehicle() || dynamic_cast<const CVehicle*>(soldier->linked_object) != nullptr)
    return refuse("the soldier already rides a vehicle");
  if (soldier->IsOutOfAction()) return refuse("the soldier is out of action");
  // The first seat dummy nobody sits at; a model without seat dummies seats
  // its one rider at the vehicle's own node.
  Vector3 seat = WorldPosition();
  int seat_index = -1;
  bool any_dummy = false;
  for (int i = 0; i < kSeatDummies && seat_index < 0; ++i) {
    const VornObject* dummy = SeatDummy(i);
    if (dummy == nullptr) continue;
    any_dummy = true;
    if (BoardingRiderSitsAt(*this, BoardingNodePosition(*dummy))) continue;
    seat = BoardingNodePosition(*dummy);
    seat_index = i;
  }
  if (any_dummy ? seat_index < 0 : PassengerCount() > 0) return refuse("no free seat");
  if (!AddPassenger(rider)) return refuse("the soldier is out of action");
  // His own actions end: the rider's AI rests while he rides.
  soldier->CancelActions(false, nullptr, true, 0, kFinishInterrupted);
  rider->StopMoving();
  rider->PlaceAtPoint(seat);
  rider->SetVehicleNameHash(NameHash());
  // The get-in clip's last event: riding from here on.
  rider->OnAnimationEvent(kHumanEventRideWithVehicle, 0);
  LOG_INFO(logcat::kPhysics, "vehicle %08X: unit %08X boards at seat %d (%.2f, %.2f, %.2f), riding %s", NameHash(),
           rider->NameHash(), seat_index + 1, static_cast<double>(seat.x), static_cast<double>(seat.y),
           static_cast<double>(seat.z), rider->IsAttachedToVehicle() ? "attached" : "not attached");
  return true;
}

bool CVehicle::Leave(CHuman* rider, std::string* why) {
  if (rider == nullptr || !HasPassenger(rider)) {
    if (why != nullptr) *why = "the soldier does not ride this vehicle";
    return false;
  }
  if (rider->IsAttachedToVehicle()) rider->SetAttachedToVehicle(false);
  RemovePassenger(rider);
  rider->SetVehicleNameHash(0);
  // Off the left side (the chassis's -z axis), dropped onto the ground.
  const Vector3 at = WorldPosition();
  const Vector3 out{at.x - world.m[8] * kLeaveSideDistance, at.y, at.z - world.m[10] * kLeaveSideDistance};
  rider->PlaceAtPoint(out);
  const Vector3 placed = BoardingNodePosition(*rider);
  LOG_INFO(logcat::kPhysics, "vehicle %08X: unit %08X gets off at (%.2f, %.2f, %.2f)", NameHash(), rider->NameHash(),
           static_cast<double>(placed.x), static_cast<double>(placed.y), static_cast<double>(placed.z));
  return true;
}
