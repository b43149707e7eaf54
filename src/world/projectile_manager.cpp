// The projectile manager: the level's live projectiles, their per-frame
// update, look-up, checksum and share of the whole-world snapshot.
#include <algorithm>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "world/projectile.h"
#include "world/world_services.h"

int32_t ProjectileEffectCounter = 0;

CProjectileManager& CProjectileManager::Get() {
  static CProjectileManager manager;
  return manager;
}

void CProjectileManager::InitLevel() {
  TraceCall("CProjectileManager::InitLevel");
  smokeEffect = CrcStringConst("smoke_grenade");
  rocketTrail = CrcStringConst("RPGSmoke_Trail");
  mortarFlash = CrcStringConst("muzzle_flash_mortar");
  nextId = kFirstId;
}

void CProjectileManager::SetEffectHashes(uint32_t smoke, uint32_t trail, uint32_t mortar_flash) {
  smokeEffect = smoke;
  rocketTrail = trail;
  mortarFlash = mortar_flash;
}

bool CProjectileManager::Launch(uint32_t model_hash, const Vector3& start, const Vector3& velocity,
                                const Vector3& target, int32_t kind) {
  if (kind <= kProjectileNone || kind > kProjectileRock) return false;
  return CProjectile::CreateAndLaunch(start, live, nullptr, velocity, kind, model_hash, target);
}

void CProjectileManager::Reset() {
  TraceCall("CProjectileManager::Reset");
  while (!live.empty()) {
    CProjectile* projectile = live.front();
    live.pop_front();
    projectile->Release();
  }
  ProjectileEffectCounter = 0;
}

void CProjectileManager::Update(float dt) {
  auto it = live.begin();
  while (it != live.end()) {
    CProjectile* projectile = *it;
    const bool keep = projectile->Update(dt);
    // Taken after the update, so that an entry appended during it is
    // reached in this walk too.
    const auto next = std::next(it);
    if (!keep) {
      live.erase(std::find(live.begin(), live.end(), projectile));
      projectile->Release();
    }
    it = next;
  }
}

CProjectile* CProjectileManager::FindById(uint32_t id) const {
  for (CProjectile* projectile : live)
    if (projectile->id == id) return projectile;
  return nullptr;
}

CProjectile* CProjectileManager::FindByOwner(const CGameObject* owner) const {
  if (owner == nullptr) return nullptr;
  for (CProjectile* projectile : live)
    if (projectile->holder == owner) return projectile;
  return nullptr;
}

uint32_t CProjectileManager::Checksum() const {
  uint32_t sum = 0;
  for (const CProjectile* projectile : live) sum ^= projectile->Checksum();
  return sum;
}

void CProjectileManager::Serialize(CBitStream& stream, int pass) {
  TraceCall("CProjectileManager::Serialize");
  if (pass == 2) {
    stream.WriteBits(static_cast<uint32_t>(live.size()), 32);
    for (const CProjectile* projectile : live) WriteObjectRef(stream, projectile);
  } else if (pass == 3) {
    const uint32_t count = stream.ReadBits(32);
    // Every entry takes at least its presence bit.
    const uint32_t position = stream.GetPosition();
    const uint32_t size = stream.GetSize();
    const uint32_t left = size > position ? size - position : 0;
    if (count > left) return;
    for (uint32_t i = 0; i < count; ++i) {
      CSerializable* object = ReadObjectRef(stream);
      if (object == nullptr || object->GetClassIndex() != CProjectile::ClassIndex()) continue;
      auto* projectile = dynamic_cast<CProjectile*>(object);
      if (projectile == nullptr) continue;
      // The first listing takes over the reference the snapshot's creation
      // gave the object; a further one takes its own.
      if (std::find(live.begin(), live.end(), projectile) != live.end()) projectile->AddRef();
      live.push_back(projectile);
    }
  } else if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(ProjectileEffectCounter), 32);
    // The next projectile's id: the rounds fired after a load are numbered
    // as in the saved game (the id is in each round's checksum).
    stream.WriteBits(nextId, 32);
  } else if (pass == 5) {
    ProjectileEffectCounter = static_cast<int32_t>(stream.ReadBits(32));
    const uint32_t next = stream.ReadBits(32);
    if (next >= kFirstId) {
      nextId = next;
    } else {
      LOG_WARN("world", "projectiles: a saved next id %u below the first (%u) refused; %u kept", next, kFirstId,
               nextId);
    }
  }
}
