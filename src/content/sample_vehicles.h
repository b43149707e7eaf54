#pragma once
// The sample data's vehicles: the physics of the outpost's jeep, as its
// level record's physics block carries them.
#include "physics/vehicle_description.h"

// A utility vehicle of 1500 kg on four wheels of 0.4 m, springs of 0.3 m, a
// 400 N m engine to 6000 rpm and a top speed of 50 mph.
VehiclePhysicsDescription SampleJeepPhysics();
