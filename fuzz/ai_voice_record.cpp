// Reads untrusted bytes as a soldier's voice record in the order the
// snapshot holds it: its reference pass (the queue's count and each line's
// addressee), then its value pass (the record's values and each line). A
// refused read leaves a record that may be stepped and saved again; an
// accepted one is stepped for a few frames, its checksum taken, and written
// back. Everything is freed again afterwards, so leaks show.
#include <cstdint>
#include <cstring>
#include <memory>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "world/game_object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  CAIActionManager::Get().ResetForLevel();
  {
    CGameObject unit;
    CAISoldier soldier;
    soldier.SetUnit(&unit);
    soldier.Init(0);
    std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
    if (size > 0) std::memcpy(bytes.get(), data, size);
    CBitBuffer stream(bytes.get(), size, false);
    const bool read = soldier.voice.Serialize(stream, 3) && soldier.voice.Serialize(stream, 5);
    const bool fault = TakeAILoadFault();
    if (read == fault) __builtin_trap();
    if (stream.GetPosition() > stream.GetSize()) __builtin_trap();
    for (const CAIVoiceLine& line : soldier.voice.Queue())
      if (std::memchr(line.name, 0, sizeof line.name) == nullptr) __builtin_trap();
    if (read) {
      for (int frame = 0; frame < 3; ++frame) soldier.voice.Update(0.033f);
      (void)soldier.voice.GetChecksum();
      CBitBuffer out(1 << 16);
      for (int pass = 2; pass <= 4; pass += 2) (void)soldier.voice.Serialize(out, pass);
    }
  }
  CAIManager::Get().TeardownLevel();
  CAIActionManager::Get().ResetForLevel();
  CSerializable::SetIdsOn(false);
  return 0;
}
