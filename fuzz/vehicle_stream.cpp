// Reads untrusted bytes as a ".stream" file of a recorded drive: the header,
// then every sample until the reader refuses one. Each sample read must be
// whole (inside the bytes) and hold only finite numbers, and the reader
// must end at the stream's end.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "physics/vehicle_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CBitBuffer stream(size);
  if (size > 0) std::memcpy(stream.Data(), data, size);
  const int version = ReadVehicleStreamHeader(stream);
  if (version < 0 || version > 3 || stream.GetPosition() > stream.GetSize()) __builtin_trap();
  VehicleStreamSample sample;
  for (uint32_t read = 0; read < 1u << 20; ++read) {
    const uint32_t before = stream.GetPosition();
    if (!ReadVehicleStreamSample(stream, version, &sample)) {
      if (stream.GetPosition() != stream.GetSize()) __builtin_trap();
      break;
    }
    if (stream.GetPosition() <= before || stream.GetPosition() > stream.GetSize()) __builtin_trap();
    const float values[] = {sample.steering,      sample.position.x,    sample.position.y,    sample.position.z,
                            sample.orientation.x, sample.orientation.y, sample.orientation.z, sample.orientation.w};
    for (float v : values)
      if (!std::isfinite(v)) __builtin_trap();
  }
  return 0;
}
