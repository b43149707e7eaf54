// The readers of a game object's outside data: a package image (the first
// byte picks a plain game object or a level-of-detail object) and the value
// passes of a game object tree, a weapon and an ammunition pool read from the
// rest of the input. Bad input changes values only; nothing is read past the
// end and no object is reached that was not built.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "world/ammo_pool.h"
#include "world/game_object.h"
#include "world/lod_object.h"
#include "world/mounted_weapon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  if (size == 0) return 0;
  CSerializableIdsOff ids_off;
  const uint8_t selector = data[0];
  ++data;
  --size;
  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  const auto length = static_cast<uint32_t>(size > 0xFFFFFFu ? 0xFFFFFFu : size);

  if ((selector & 1) == 0) {
    if ((selector & 2) == 0) {
      auto* object = new CGameObject;
      const bool read = object->ReadImage(bytes.get(), length);
      if (read != (length >= CGameObject::kImageBytes)) __builtin_trap();
      if (read && object->HitPoints() != -1) __builtin_trap();
      object->Release();
    } else {
      auto* companion = new VornObject;
      auto* lod = new CLODObject;
      lod->ReadImage(bytes.get(), length, companion);
      lod->Release();
      if (companion->RefCount() != 1) __builtin_trap();
      companion->Release();
    }
    return 0;
  }

  CBitBuffer stream(bytes.get(), length, false);
  auto* root = new CGameObject;
  auto* child = new CGameObject;
  child->AttachTo(root);
  child->Release();
  root->SetHitPoints(50, 100, 7);
  root->Serialize(stream, 5);
  CMountedWeapon weapon(8);
  weapon.Serialize(stream, 3);
  weapon.Serialize(stream, 5);
  if (weapon.Gunner() != nullptr || weapon.LoadedProjectile() != nullptr) __builtin_trap();
  CAmmoPool pool;
  pool.Serialize(stream, false);
  if (stream.GetPosition() > stream.GetSize()) __builtin_trap();
  root->Release();
  return 0;
}
