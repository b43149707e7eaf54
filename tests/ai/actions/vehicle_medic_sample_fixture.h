#pragma once
// The range's vehicle and the outpost's medic in the sample-level tests of
// their actions: the range with its vehicle ordered to a point and driving,
// its running path and point-fire actions, the outpost with a downed soldier
// and a medic ordered to treat him, his running treat action.
#include <gtest/gtest.h>

#include <string>

#include "ai/actions/medic_treat_action.h"
#include "ai/actions/sample_delta_team.h"
#include "ai/actions/unit_actions.h"
#include "ai/ai_vehicle.h"
#include "physics/vehicle_drive_controller.h"
#include "world/world_services.h"

class VehicleMedicSampleTest : public SampleDeltaTeamTest {
 protected:
  static CAIVehicle* Apc() {
    CGameObject* object = CWorldRegistry::Get().FindVehicle(CrcStringConst("apc"));
    CAIActor* actor = object != nullptr ? object->GetAIActor() : nullptr;
    return actor != nullptr && actor->AsVehicle() != nullptr ? static_cast<CAIVehicle*>(actor->AsVehicle()) : nullptr;
  }
  static CAIVehiclePathAction* PathAction() {
    CAIVehicle* apc = Apc();
    return apc != nullptr ? static_cast<CAIVehiclePathAction*>(apc->FindVehiclePathAction()) : nullptr;
  }
  static CAIVehiclePointFireAction* FireAction() {
    CAIVehicle* apc = Apc();
    return apc != nullptr ? static_cast<CAIVehiclePointFireAction*>(apc->FindVehicleFireAction()) : nullptr;
  }
  // The range entered, its vehicle ordered to (-4, 0, 17) and run on until
  // it has driven `frames` frames of its way; null when it never drives.
  CAIVehiclePathAction* EnterRangeDriving(int frames) {
    EnterGame("range");
    Frame(33);
    const std::string printed = Console("AI.VehicleMove apc -4 0 17");
    if (printed.find("AI.VehicleMove: ordered") == std::string::npos) return nullptr;
    int driven = 0;
    for (int frame = 0; frame < 300 && driven < frames; ++frame) {
      Frame(33);
      CAIVehiclePathAction* path = PathAction();
      if (path != nullptr && path->phase == CAIVehiclePathAction::kDriving) ++driven;
    }
    return driven == frames ? PathAction() : nullptr;
  }
  static CAIMedicTreatAction* TreatAction(const CAISoldier* medic) { return FirstAction<CAIMedicTreatAction>(medic); }
  // The outpost entered, soldier_d downed and soldier_b, 4 m east of him,
  // ordered to treat him; run on until the treat reaches `state`. The treat
  // action, or null when it never gets there.
  CAIMedicTreatAction* EnterOutpostTreating(int32_t state) {
    EnterGame("outpost");
    CAISoldier* casualty = FindSampleSoldierNamed("soldier_d");
    CAISoldier* medic = FindSampleSoldierNamed("soldier_b");
    if (casualty == nullptr || medic == nullptr || !DownSampleSoldier(casualty, [this] { Frame(33); })) return nullptr;
    const Vector3 lying = casualty->GetPosition();
    PlaceSampleSoldier(medic, Vector3{lying.x + 4.0f, 0.0f, lying.z});
    Frame(33);
    if (Console("AI.MedicTreat soldier_b soldier_d").find("AI.MedicTreat: medic") == std::string::npos) return nullptr;
    CAIMedicTreatAction* treat = nullptr;
    for (int frame = 0; frame < 900 && (treat == nullptr || treat->state != state); ++frame) {
      Frame(33);
      treat = TreatAction(medic);
    }
    return treat != nullptr && treat->state == state ? treat : nullptr;
  }
};
