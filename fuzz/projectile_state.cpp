// The projectiles' share of a whole-world snapshot read from arbitrary bits:
// a projectile's own fields (pass 5, and its holder reference in pass 3) and
// the projectile manager's list and smoke counter (passes 3 and 5). The first
// byte picks the reader; whatever is read is released again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "world/projectile.h"
#include "world/world_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  std::vector<uint8_t> bytes(data + 1, data + size);
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  CProjectileManager& manager = CProjectileManager::Get();
  // A projectile the stream may name (its id is the next one handed out).
  auto* listed = new CProjectile();
  auto listed_now = [&] {
    return std::find(manager.live.begin(), manager.live.end(), listed) != manager.live.end();
  };
  // A listing takes over the creation reference: from the manager's pass 3
  // on, the list owns the projectile, and an update that ends it releases
  // it (the target no longer may).
  bool in_list = false;
  if (mode % 3 == 0) {
    listed->Serialize(stream, 3);
    listed->Serialize(stream, 5);
  } else if (mode % 3 == 1) {
    manager.Serialize(stream, 3);
    in_list = listed_now();
    manager.Serialize(stream, 5);
  } else {
    manager.Serialize(stream, 3);
    in_list = listed_now();
    listed->Serialize(stream, 5);
    manager.Update(0.1f);
  }
  // Only projectiles are ever listed.
  for (const CProjectile* p : manager.live)
    if (p == nullptr || p->GetClassIndex() != CProjectile::ClassIndex()) __builtin_trap();
  manager.Reset();
  if (!in_list) listed->Release();
  return 0;
}
