#pragma once
// Recorded drives: a vehicle's driver replays a ".stream" file of recorded
// positions, rotations, driving inputs and sound cues.
#include <cstdint>

// Installs a stream player of the file (vehicle_stream_player.h) as the rig's
// controller of the vehicle with the entity id (its name hash); false when
// there is no such rigged vehicle, the name is refused or the file does not
// open (the rig keeps its controller). `engine_sound`: the engine sound
// stays on during the playback.
bool StartVehiclePlayback(uint32_t vehicle_entity_id, const char* stream_file, bool engine_sound);
