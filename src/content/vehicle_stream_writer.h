#pragma once
// Writes ".stream" files of recorded drives (physics/vehicle_stream.h) for
// the sample data and the tests, from samples or from a description of keys.
//
// A stream description has one instruction a line ('#' starts a comment
// line):
//   version N                     the file's version, 0 to 3 (3 unless given)
//   key T X Y Z YAW STEER THROTTLE
//                                 the chassis at T seconds: its position,
//                                 its turn about the up axis in degrees (0
//                                 keeps its nose along +x; positive turns
//                                 it from +x towards -z), the steering
//                                 (-1..1) and the throttle (-31..31); keys
//                                 in time order, the first at 0
//   cue T NAME                    the sound cue NAME (its CrcString) at the
//                                 sample nearest T seconds (version 3)
// The samples are the keys' values at every thirtieth of a second from 0 to
// the last key, each between its two keys in a straight line.
#include <cstdint>
#include <string>
#include <vector>

#include "physics/vehicle_stream.h"

// The whole file: the version's header, then each sample; a field is present
// in versions 1 to 3 only when it differs from the sample before (the first
// sample has every field).
std::vector<uint8_t> WriteVehicleStream(int version, const std::vector<VehicleStreamSample>& samples);
// The bits one sample takes written after `previous` (null: the first).
uint32_t VehicleStreamSampleBits(int version, const VehicleStreamSample& sample, const VehicleStreamSample* previous);

// The orientation of a turn about the up axis (degrees, as above).
kit::Quat VehicleStreamYaw(float degrees);

// Compiles a description (above) into the file's bytes; false with a reason
// naming `where` and the line.
bool CompileVehicleStreamSource(const std::string& text, const std::string& where, std::vector<uint8_t>* bytes,
                                std::string* error);
