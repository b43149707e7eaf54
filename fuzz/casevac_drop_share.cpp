// Reads untrusted bytes as a casualty-evacuation drop's saved share: a read
// is refused, leaving the drop as it was, or gives a drop whose share,
// written again and read back, is the same bits. The team evacuation's
// kinds and amounts are asked of what was read (with no world objects every
// object id names nothing), and the manager lists what was read as a loaded
// drop: once, however often it is loaded, and never one without a use.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "rules/rules_services.h"
#include "world/ammo_pool.h"

namespace {

std::vector<uint8_t> WrittenShare(CCasevacDrop& drop) {
  std::vector<uint8_t> bytes(1 << 12, 0);
  CBitBuffer out(bytes.data(), bytes.size(), false);
  drop.Serialize(out, true);
  bytes.resize((out.GetPosition() + 7) / 8);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CSerializable::ResetIds();
  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  CBitBuffer stream(bytes.get(), size, false);
  CCasevacDrop drop;
  drop.id = 0xA5A5A5A5u;
  if (!drop.Serialize(stream, false)) {
    if (drop.id != 0xA5A5A5A5u || !drop.casualties.empty()) __builtin_trap();
    return 0;
  }
  if (stream.GetPosition() > stream.GetSize()) __builtin_trap();
  if (drop.casualties.size() > CCasevacDrop::kMaxSavedCasualties) __builtin_trap();
  // The share written again reads back to the same share.
  std::vector<uint8_t> first = WrittenShare(drop);
  CBitBuffer again(first.data(), first.size(), false);
  CCasevacDrop copy;
  if (!copy.Serialize(again, false)) __builtin_trap();
  if (WrittenShare(copy) != first) __builtin_trap();
  // No object of the share exists: no vehicle, supplier or medic.
  if (copy.IsHumvee() || copy.IsTruck() || copy.IsBus() || copy.IsMedicAlive() || copy.GetSupplierAI() != nullptr)
    __builtin_trap();
  if (copy.GetRestockKind() != 0) __builtin_trap();
  CCasevacManager& manager = CCasevacManager::Get();
  manager.SetUpLevel();
  const bool listed = manager.RestoreDrop(copy);
  if (listed != (copy.uses >= 1) || manager.DropCount() != (listed ? 1 : 0)) __builtin_trap();
  if (listed && (!manager.RestoreDrop(copy) || manager.DropCount() != 1)) __builtin_trap();
  // Its uses end, each once (a few hundred at most are ended here); then it
  // is no longer listed.
  const int32_t releases = listed && copy.uses <= 256 ? copy.uses : 0;
  for (int32_t use = 0; use < releases; ++use)
    if (!manager.ReleaseDrop(copy.id)) __builtin_trap();
  if (releases == copy.uses && (manager.DropCount() != 0 || manager.ReleaseDrop(copy.id))) __builtin_trap();
  manager.ResetLevel();
  CAmmoPool pool;
  pool.Clear();
  for (int kind = -1; kind <= CCasevacDrop::kAmmoKinds; ++kind) {
    if (copy.GetAmmoNeed(pool, kind) < 0) __builtin_trap();
    if (copy.TransferAmmo(pool, kind, 1 << 20) != 0) __builtin_trap();
  }
  return 0;
}
