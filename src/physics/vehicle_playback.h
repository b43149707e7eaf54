#pragma once
// Recorded drives: a vehicle's driver replays a ".stream" file of recorded
// positions, rotations, driving inputs and sound cues.
#include <cstdint>

// Installs a player of the file on the driver of the vehicle with the entity
// id; false when there is no such vehicle or the file does not open (the
// driver keeps its current program).
bool StartVehiclePlayback(uint32_t vehicle_entity_id, const char* stream_file, bool engine_sound);
