#pragma once
// The disk-error screen: the handler the file layers call when a file on the
// disc cannot be opened or read. It draws the one-bit "diskerror" picture of
// the title image straight into the frame surface, logs the file that failed
// (as the file layers noted it, see core/files/disk_error.h) and halts:
// nothing else runs afterwards. Start-up installs the handler and the halt,
// which ends the process with the status of an unreadable input (there is
// no console to leave waiting; app/exit_status.h); tests replace the halt.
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

// The disk-error callback: draws the picture and halts. Does not return.
[[noreturn]] void ShowDiskErrorAndHalt();

// What ends the program once the screen is drawn. Start-up installs
// EndProgramAfterDiskError; a hook that returns is followed by that end too.
// Returns the previous hook.
using DiskErrorHaltHook = void (*)();
DiskErrorHaltHook SetDiskErrorHaltHook(DiskErrorHaltHook hook);
DiskErrorHaltHook GetDiskErrorHaltHook();
// The program's end after a disk error: the process ends with the status
// of an unreadable input (UnreadableInputExitStatus: 3 while a start
// command's level is still to start, else 1).
[[noreturn]] void EndProgramAfterDiskError();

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
