#include "ai/ai_vehicle.h"

#include "app/class_table.h"

namespace {
int g_ai_vehicle_index = -1;
const CClassRegistrar g_ai_vehicle_registrar("CAIVehicle", &CAIVehicle::Create, g_ai_vehicle_index);
}  // namespace

CSerializable* CAIVehicle::Create() { return CreateClassTableObject<CAIVehicle>(); }
int CAIVehicle::ClassIndex() { return g_ai_vehicle_index; }

CAIVehicle* CAIVehicle::CreateNamed(uint32_t name_hash) {
  auto* vehicle = static_cast<CAIVehicle*>(Create());
  if (vehicle != nullptr) vehicle->name_hash = name_hash;
  return vehicle;
}

void CAIVehicle::InitVehicleFields() { armed_setting = 0.0f; }
