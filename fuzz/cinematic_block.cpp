// Feeds arbitrary bytes to the cinematic block parser: a block is refused
// or every part of its layout lies inside it, and the animation sets it
// read are released again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "characters/animation/anim_store.h"
#include "cinematics/cinematic_file_format.h"
#include "core/debug/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  if (size > 0xFFFFFFFFu) return 0;
  std::vector<uint8_t> block(data, data + size);
  CinematicBlockLayout layout;
  AnimSet a;
  AnimSet b;
  std::string error;
  if (ParseCinematicBlock(block.data(), static_cast<uint32_t>(size), "fuzz", &layout, &a, &b, &error)) {
    if (uint64_t{layout.trigger_offset} + 4ull * layout.trigger_count > size) __builtin_trap();
    if (uint64_t{layout.condition_offset} + 4ull * layout.condition_count > size) __builtin_trap();
    if (uint64_t{layout.face_bank_offset} + layout.face_bank_size != size) __builtin_trap();
    if (layout.languages.size() > kCinematicMaxLanguages) __builtin_trap();
  } else if (error.find("cinematic fuzz") == std::string::npos) {
    __builtin_trap();
  }
  AnimSet::Clear(&a);
  AnimSet::Clear(&b);
  return 0;
}
