// Feeds arbitrary vertex resources, render primitives, geometry buffers and
// index records (package sections 2, 9 and 10) through the package loader's
// graphics-block check and their installation, then draws every primitive
// that was installed with its buffer on the recording device: no draw may
// read past a stream's memory or an index past its vertices. The input is
// described in package_geometry_input.h.
#include "package_geometry_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::HeadlessGraphicsDevice device;
  package_geometry_fuzz::RunInput(data, size, FuzzScratchFolder("geometry"), device, device);
  return 0;
}
