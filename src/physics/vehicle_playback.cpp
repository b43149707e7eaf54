/*
 * Looks up a vehicle by entity id and hands its rig to a new stream player, which counts as
 * started only if it reports itself installed.
 */
#include "physics/vehicle_playback.h"

#include "core/debug/log.h"
#include "physics/vehicle.h"
#include "physics/vehicle_stream_player.h"
#include "world/world_services.h"

bool StartVehiclePlayback(uint32_t vehicle_entity_id, const char* stream_file, bool engine_sound) {
  // The cast gives null both for an unknown id and for an entity of another type.
  auto* vehicle = dynamic_cast<CVehicle*>(CWorldRegistry::Get().FindVehicle(vehicle_entity_id));
  if (vehicle == nullptr || !vehicle->HasRig() || vehicle->state_word == CVehicle::kStateDestroyed) {
    LOG_WARN(logcat::kPhysics, "vehicle %08X: no rigged vehicle to play stream %s", vehicle_entity_id,
             stream_file != nullptr ? stream_file : "");
    return false;
  }
  auto* player = new CVehicleStreamPlayer(&vehicle->Rig(), stream_file, engine_sound);
  // An installed player is not deleted here and must outlive this call.
  if (player->Installed()) return true;
  // Never installed: it touched nothing, and goes.
  delete player;
  return false;
}
