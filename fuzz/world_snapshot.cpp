// Loads untrusted bytes as a whole-world snapshot into a small level built
// the same way on every run (six level objects of the class table, flagged as
// a level load leaves them). The bytes sit in a heap block of exactly their
// length, so any read past the end is seen by the address sanitizer. Every
// object is freed again afterwards, so leaks show too.
#include "app/world_snapshot.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "characters/human.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "effects/particles/particle_effect_manager.h"
#include "foundation/class_table.h"
#include "foundation/play_object_stand_in.h"
#include "script/script.h"
#include "world/world_services.h"

namespace {

// Class indices of the two classes with the plain play-object state (the
// table of ClassTableWithPlainObjects): B, A, A, A, B, A; ids 2 to 7, each
// linked to the one before.
constexpr int kLevelClasses[] = {kPlainObjectClassB, kPlainObjectClassA, kPlainObjectClassA,
                                 kPlainObjectClassA, kPlainObjectClassB, kPlainObjectClassA};

}  // namespace

namespace {

void LoadInto(const uint8_t* data, size_t size);

}  // namespace

// Each input is loaded as it is (its seal is checked, and mostly refuses it)
// and then sealed again: the current start tag and the length and checksum
// of everything behind them, so that the mutations reach the reader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  LoadInto(data, size);
  constexpr size_t kSealBytes = kWorldSnapshotSealBits / 8;
  if (size < kSealBytes) return 0;
  std::vector<uint8_t> sealed(data, data + size);
  CBitBuffer seal(sealed.data(), sealed.size(), false);
  seal.WriteBits(kWorldSnapshotStartTag, 32);
  if (!SealWorldSnapshot(seal, 0, static_cast<uint32_t>((size - kSealBytes) * 8))) __builtin_trap();
  LoadInto(sealed.data(), sealed.size());
  return 0;
}

namespace {

void LoadInto(const uint8_t* data, size_t size) {
  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  CClassTable& table = ClassTableWithPlainObjects();
  std::vector<CSerializable*> level;
  for (int index : kLevelClasses) {
    CSerializable* object = table.Create(index);
    auto* stand_in = dynamic_cast<CPlayObjectStandIn*>(object);
    stand_in->value = 100 + static_cast<uint32_t>(level.size());
    stand_in->link = level.empty() ? nullptr : level.back();
    level.push_back(object);
  }
  CSerializable::MarkAllObjects();

  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  CBitBuffer stream(bytes.get(), size, false);
  const bool loaded = LoadWorldSnapshot(stream, table);
  if (stream.GetPosition() > stream.GetSize()) __builtin_trap();
  if (IsWorldSnapshotLoading() || CSerializable::IdTableSize() != 0 ||
      CSerializable::IdWidth() != CSerializable::kDefaultIdWidth) {
    __builtin_trap();
  }
  // Every live object is one the level built, one the loader created from
  // the class table, or a team or squad of the AI manager (which owns them:
  // a saved squad the fresh level lacks, such as the "DEFAULT" squad that
  // play makes for a team without one, is made again by the AI's share).
  std::set<CSerializable*> all(level.begin(), level.end());
  for (CSerializable* o = CSerializable::FirstObject(); o != nullptr; o = CSerializable::NextObject(o)) {
    if (dynamic_cast<CAITeam*>(o) != nullptr || dynamic_cast<CAISquad*>(o) != nullptr) continue;
    if (dynamic_cast<CPlayObjectStandIn*>(o) == nullptr && dynamic_cast<CAISoldier*>(o) == nullptr &&
        dynamic_cast<CHuman*>(o) == nullptr && dynamic_cast<CScript*>(o) == nullptr)
      __builtin_trap();
    all.insert(o);
  }
  // A loaded snapshot's live list ends on the highest id.
  if (loaded && CSerializable::FirstObject() != nullptr) {
    CSerializable* last = CSerializable::FirstObject();
    while (CSerializable::NextObject(last) != nullptr) last = CSerializable::NextObject(last);
    if (CSerializable::GetId(last) != CSerializable::HighestId()) __builtin_trap();
  }
  // The level ends: the AI lets go of its teams and actions first, the
  // spawn manager of the encounters the load made again, and the particle
  // manager of the blast winds it read.
  CAIManager::Get().TeardownLevel();
  CSpawnManager::Get().Reset();
  CParticleEffectManager::Get().ReleaseForces();
  for (CSerializable* o : all) DestroyClassTableObject(o);
  CSerializable::ResetIds();
  table.ClearSnapshotUsed();
}

}  // namespace
