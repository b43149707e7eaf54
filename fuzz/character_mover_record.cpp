// Reads untrusted bytes as a character mover's record (the value pass of
// saves, replays and the network snapshot, 419 bits): a short record is
// refused and changes nothing; a read record is written again bit for bit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "characters/soldier.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "physics/character_mover.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256) return 0;
  CSerializableIdsOff ids_off;
  auto* soldier = new CSoldier;
  soldier->CreateMover();
  CCharacterMover* mover = soldier->Mover();
  CBitBuffer stream(size);
  for (size_t i = 0; i < size; ++i) stream.WriteBits(data[i], 8);
  stream.SetPosition(0);
  const bool read = mover->Read(stream);
  if (read != (size * 8 >= CCharacterMover::kRecordBits)) std::abort();
  if (!read && mover->PreviousPosition().x != 100.0f) std::abort();
  if (read) {
    CBitBuffer again(64);
    mover->Write(again);
    if (again.GetPosition() != CCharacterMover::kRecordBits) std::abort();
    if (std::memcmp(again.Data(), data, CCharacterMover::kRecordBits / 8) != 0) std::abort();
  }
  soldier->Release();
  return 0;
}
