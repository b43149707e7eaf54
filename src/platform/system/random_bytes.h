#pragma once
// The host's cryptographic random source (the kernel's generator, which
// waits only until it is first seeded).
#include <cstddef>
#include <cstdint>

namespace platform {

// Fills `bytes` with `size` random bytes; false when the source fails.
bool RandomBytes(uint8_t* bytes, size_t size);

}  // namespace platform
