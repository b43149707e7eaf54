#pragma once
// The legal screen drawn at start-up: a TGA picture decoded straight into the
// graphics device's frame surface.
#include <cstddef>
#include <cstdint>

#include "platform/graphics/graphics_device.h"

// Lock flags the frame surface is locked with for direct drawing.
inline constexpr uint32_t kFrameSurfaceLockFlags = 0x80000040u;

// Locks the frame surface, decodes the picture into it and unlocks it.
void ShowLegalImage(const uint8_t* tga, size_t size);

// Result of decoding, for logging and tests.
enum class TgaDecodeResult {
  kDrawn,             // every pixel decoded
  kUnsupportedDepth,  // not 8, 24 or 32 bits a pixel: nothing drawn
  kUnsupportedType,   // no image data or an unknown image type: nothing drawn
  kTruncated,         // header, colour map or pixels run past the end: drawing stopped there
  kRunPastImage,      // a run-length packet would pass the image's end: drawing stopped there
};

// Decodes 24-bit true-colour pictures (uncompressed or run-length) into the
// surface; 32-bit pictures ignore their alpha and 8-bit ones go through their
// colour map (grey without one). Rows are flipped unless the picture says its
// origin is the top left. Never reads or writes outside the given buffers.
TgaDecodeResult DecodeTgaToFrame(const uint8_t* tga, size_t size, const platform::LockedSurface& surface);

// Millisecond tick taken right after the legal picture was drawn; 0 when
// none was taken (downloader mode).
uint32_t LegalScreenTimeStamp();
void SetLegalScreenTimeStamp(uint32_t ms);

// Whether the front end keeps the legal screen up for its minimum time (on by
// default). A run without real-time waits (--unpaced) turns it off; the
// picture is drawn and its time stamp taken all the same.
bool LegalScreenWaits();
void SetLegalScreenWaits(bool wait);
