#pragma once
// The ".stream" file of a recorded drive: a header naming its version, then
// one sample a thirtieth of a second until the file ends. Every value is
// read from the bit stream most significant bit first, floats as their 32
// raw bits.
//
//   header (first 32 bits)  version  then
//   0x46565354              1        16 bits, skipped
//   0x33525453              2        nothing
//   0x34525453              3        nothing
//   anything else           0        back to bit 0: the file has no header
//
//   version 0: steering f32; position 4 x f32 (the fourth ignored);
//              orientation 4 x f32 (x, y, z, w); 8 words ignored (544 bits)
//   version 1: bit, steering f32; bit, position 3 x f32; bit, orientation
//   version 2: bit, command (DriveCommand, 18 bits); bit, position; bit,
//              orientation
//   version 3: as 2, then bit, sound cue (32 bits, the CrcString of a cue)
//
// A field whose presence bit is 0 repeats the previous sample's value; a
// cue is never repeated (absent is 0). Versions 2 and 3 steer by the
// command's steering / 60.
//
// The file comes from outside the program: a sample is read only when all
// of its bits are there and its floats are finite; anything else ends the
// stream (the reader moves to its end).
#include <cstdint>

#include "physics/physical_vehicle.h"
#include "platform/physics/kit_math.h"

class CBitStream;

inline constexpr uint32_t kVehicleStreamHeaderV1 = 0x46565354;
inline constexpr uint32_t kVehicleStreamHeaderV2 = 0x33525453;
inline constexpr uint32_t kVehicleStreamHeaderV3 = 0x34525453;
inline constexpr float kVehicleStreamPeriod = 0.0333333f;
// The whole of a version-0 sample.
inline constexpr uint32_t kVehicleStreamV0SampleBits = 544;
// Below this many bits left no sample of versions 1 to 3 starts.
inline constexpr uint32_t kVehicleStreamMinSampleBits = 8;

struct VehicleStreamSample {
  // 0 before the first sample gives one (no handbrake).
  DriveCommand command = DriveCommand::Make(0, 0, false, false);
  float steering = 0.0f;
  kit::Vec3 position{};
  // All four 0 before the first sample gives one.
  kit::Quat orientation{0.0f, 0.0f, 0.0f, 0.0f};
  uint32_t cue = 0;
};

// The header's version (0 to 3); the stream is left at the first sample.
// A version-1 header without its 16 bits leaves the stream at its end.
int ReadVehicleStreamHeader(CBitStream& stream);
// Reads the next sample over `sample` (which holds the previous one).
// False, the stream moved to its end and `sample` unchanged, when the
// sample is not whole or holds a value that is not finite.
bool ReadVehicleStreamSample(CBitStream& stream, int version, VehicleStreamSample* sample);

// A stream name as the data, the console or a saved game gives it: not
// empty, shorter than 256 characters, relative (no root, no drive name)
// and with no "..".
bool IsAcceptableVehicleStreamName(const char* name);
