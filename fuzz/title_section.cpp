// Reads untrusted bytes as a title-image section (a file "<name>.sec" of the
// title folder) and draws it as the program draws the pictures it takes from
// those sections: a legal picture (a TGA image) and the disk-error picture
// (a one-bit "1BPP" picture), each into a frame of its own exact size, so
// that a write or read outside it is seen.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/legal_screen.h"
#include "app/level/disk_error_screen.h"
#include "fuzz_support.h"
#include "platform/graphics/graphics_device.h"
#include "platform/title_image/title_sections.h"

namespace {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = FuzzScratchFolder("title_section");
  WriteFuzzFile(folder, "legal.sec", data, size);
  platform::FolderTitleSections sections(folder);
  size_t loaded_size = 0;
  const uint8_t* loaded = sections.LoadSection("legal", &loaded_size);
  // A section of bytes reads whole; an empty one may read as none.
  if (size > 0 && (loaded == nullptr || loaded_size != size)) __builtin_trap();
  // An exact-size copy of the section, so that a read past it is seen.
  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::copy(loaded, loaded + size, bytes.get());
  if (loaded != nullptr && !sections.FreeSection("legal")) __builtin_trap();
  if (sections.LoadedCount() != 0) __builtin_trap();

  std::vector<uint32_t> pixels(size_t{kWidth} * kHeight);
  platform::LockedSurface frame;
  frame.pixels = pixels.data();
  frame.width = kWidth;
  frame.height = kHeight;
  frame.pitch = kWidth;
  DecodeTgaToFrame(bytes.get(), size, frame);
  DrawOneBitPicture(bytes.get(), size, frame);
  // A surface narrower than the frame's pitch, as a device may give.
  platform::LockedSurface narrow = frame;
  narrow.width = kWidth / 2;
  DecodeTgaToFrame(bytes.get(), size, narrow);
  return 0;
}
