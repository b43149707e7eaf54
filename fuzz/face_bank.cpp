// Reads untrusted bytes as a face bank and its ".vo" text block: a 32-bit
// little-endian bank size, that many bytes of bank image, the rest the text
// block. A bank that checks is listed, each of its lines looked up (variant
// draws included) and played on a head to its end; every frame read lies
// inside the image. Releasing it leaves no bank listed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "characters/face_bank.h"
#include "characters/human_head.h"
#include "core/debug/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  if (size < 4) return 0;
  uint32_t bank_size = 0;
  for (int i = 0; i < 4; ++i) bank_size |= uint32_t{data[i]} << (8 * i);
  const size_t rest = size - 4;
  if (bank_size > rest) bank_size = static_cast<uint32_t>(rest);
  const uint32_t text_size = static_cast<uint32_t>(rest - bank_size);
  std::unique_ptr<uint8_t[]> bank(new uint8_t[bank_size > 0 ? bank_size : 1]);
  if (bank_size > 0) std::memcpy(bank.get(), data + 4, bank_size);
  const uint8_t* text = data + 4 + bank_size;
  if (LoadFaceBank("fuzz.pak", bank.get(), bank_size, text_size, text_size > 0 ? text : nullptr)) {
    const FaceBank& listed = FaceBanks().back();
    const uint8_t* end = bank.get() + bank_size;
    CHumanHead head;
    for (const FaceTrack& track : listed.tracks) {
      if (track.frames < bank.get() || track.frames + track.frame_count >= end || track.frames[track.frame_count] != 0)
        __builtin_trap();
      FindLipSyncTrack(track.cue);
      if (!head.PlayFaceTrack(track.cue, 0.0f)) __builtin_trap();
      for (int step = 0; step < 300 && head.CurrentFaceTrack() != nullptr; ++step) head.UpdateFace(0.05f, false);
      if (head.CurrentFaceTrack() != nullptr && track.frame_count < 200) __builtin_trap();
    }
    for (const FaceVariant& variant : listed.variants) FindLipSyncTrack(variant.cue);
    ReleaseFaceBank(bank.get());
  }
  if (!FaceBanks().empty()) __builtin_trap();
  return 0;
}
