#pragma once
// The disk-error screen: the handler the file layers call when a file on the
// disc cannot be opened or read. It draws the one-bit "diskerror" picture of
// the title image straight into the frame surface and halts: nothing else
// runs afterwards. The halt is a replaceable hook; the program's default logs
// the error and ends the process with kDiskErrorExitStatus (there is no
// console to leave waiting).
//
// Start-up installs it with SetDiskErrorHandler(ShowDiskErrorAndHalt).
//
// The picture ("1BPP"), read as a bit stream (most significant bit first,
// 32-bit words big-endian): magic 0x31425050, width, height (32 bits each),
// then width x height bits, rows from the top, each from the left; 1 is white.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/graphics_device.h"

inline constexpr uint32_t kOneBitPictureMagic = 0x31425050u;  // "1BPP"
inline constexpr size_t kOneBitPictureMaxBytes = 65536;
inline constexpr const char* kDiskErrorSectionName = "diskerror";
inline constexpr int kDiskErrorExitStatus = 3;

// The disk-error callback: draws the picture and halts. Does not return.
[[noreturn]] void ShowDiskErrorAndHalt();

// Names the file whose failure is about to be reported, for the log line of
// the halt (null or empty forgets it). The file layers call the handler
// without arguments; callers that know the file note it first.
void NoteDiskErrorFile(const char* path);
const char* NotedDiskErrorFile();

// What ends the program once the screen is drawn. A hook that returns is
// followed by the default halt. Tests install one that throws. Null restores
// the default. Returns the previous hook (null for the default).
using DiskErrorHaltHook = void (*)();
DiskErrorHaltHook SetDiskErrorHaltHook(DiskErrorHaltHook hook);

enum class OneBitPictureResult {
  kDrawn,          // the surface was cleared and the picture drawn
  kMissing,        // no picture bytes
  kBadMagic,       // not a "1BPP" picture: nothing drawn
  kWidthMismatch,  // its width differs from the surface's: nothing drawn
  kTruncated,      // fewer pixel bits than width x height: nothing drawn
};

// Clears the surface to 0 and draws the picture centred vertically: its first
// row goes to row floor((H - height) / 2); rows outside the surface are
// skipped. Only the first kOneBitPictureMaxBytes bytes are read. Nothing is
// drawn unless the whole picture is valid.
OneBitPictureResult DrawOneBitPicture(const uint8_t* bytes, size_t size, const platform::LockedSurface& surface);

// Steps before the halt: locks the frame surface, loads the "diskerror"
// section and draws it (into both buffers, presenting in between, so it stays
// on display). Returns what drawing gave.
OneBitPictureResult DrawDiskErrorScreen();

// Encodes 32-bit pixels (0x00RRGGBB, alpha ignored) as a "1BPP" picture: a
// pixel is white when its brightness is at least half. Used by the data tools.
std::vector<uint8_t> EncodeOneBitPicture(const uint32_t* pixels, uint32_t width, uint32_t height);
