/*
 * Turns level flag records into cloth flags and blows them all with one shared wind. A record is
 * checked and decoded, then combined with its kind's tuning to build a flag, which joins a
 * newest-first list. Each update refreshes droop and wind before stepping the flags, which are
 * built with a reference to the manager. InitLevel has to run before flags are built, since it
 * fills the kind table that gives their grid size and spacing.
 */
#include "world/cloth_flag_manager.h"

#include <algorithm>
#include <cmath>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "effects/ambient/ambient_wind.h"
#include "foundation/level/level_object_file.h"
#include "world/cloth_flag.h"

namespace {

// Pinned edge, stiffness, damping, mass, columns, rows, spacing, droop base.
const CFlagKind kLevelStartKinds[CFlagManager::kKinds] = {
    {50.0f, 40.0f, 0.99f, 10.0f, 8, 6, 0.25f, 1.0f, 0.0f}, {50.0f, 40.0f, 0.8f, 10.0f, 8, 6, 0.25f, 1.0f, 0.0f},
    {50.0f, 40.0f, 0.99f, 10.0f, 8, 2, 0.3f, 1.0f, 0.0f},  {50.0f, 40.0f, 0.99f, 10.0f, 6, 8, 0.25f, 8.0f, 0.0f},
    {50.0f, 40.0f, 0.99f, 10.0f, 2, 8, 0.3f, 1.0f, 0.0f},  {50.0f, 40.0f, 0.8f, 10.0f, 10, 10, 0.5f, 1.0f, 0.0f},
};

}  // namespace

bool ReadFlagRecord(const uint8_t* bytes, uint32_t length, FlagRecord* out, std::string* why) {
  if (bytes == nullptr || length < FlagRecord::kBytes) {
    *why = "it holds " + std::to_string(length) + " bytes, a flag needs " + std::to_string(FlagRecord::kBytes);
    return false;
  }
  // Fields are decoded into a local, so a refused record leaves *out untouched.
  FlagRecord r;
  r.direction = Vector3{PayloadF32(bytes, 0), PayloadF32(bytes, 4), PayloadF32(bytes, 8)};
  r.origin = Vector3{PayloadF32(bytes, 48), PayloadF32(bytes, 52), PayloadF32(bytes, 56)};
  r.name_hash = PayloadU32(bytes, 64);
  r.texture_hash = PayloadU32(bytes, 68);
  r.master_hash = PayloadU32(bytes, 72);
  r.kind = static_cast<int8_t>(bytes[76]);
  r.options = bytes[77];
  if (r.kind < 0 || r.kind >= CFlagManager::kKinds) {
    *why = "its kind " + std::to_string(r.kind) + " is outside 0-5";
    return false;
  }
  for (float value : {r.direction.x, r.direction.y, r.direction.z, r.origin.x, r.origin.y, r.origin.z}) {
    if (!std::isfinite(value) || std::fabs(value) > 1.0e6f) {
      *why = "its direction or origin is not a finite number in range";
      return false;
    }
  }
  *out = r;
  return true;
}

CFlagManager& CFlagManager::Get() {
  static CFlagManager manager;
  return manager;
}

CFlagManager::~CFlagManager() { ReleaseLevel(); }

void CFlagManager::InitLevel() {
  TraceCall("CFlagManager::InitLevel");
  wind_speed_ = kWindSpeed;
  lateral_step_ = kLateralStep;
  vertical_step_ = kVerticalStep;
  lateral_limit_ = kLateralLimit;
  vertical_limit_ = kVerticalLimit;
  external_scale_ = kExternalScale;
  lateral_gust_ = vertical_gust_ = 0.0f;
  wind_ = Vector3{0, 0, 0};
  initialised_ |= 1u;
  for (int32_t k = 0; k < kKinds; ++k) kinds_[k] = kLevelStartKinds[k];
}

void CFlagManager::Update(float dt) {
  TraceCall("CFlagManager::Update");
  // 1. The droop of each kind: the stronger the wind, the less.
  float f = 4.0f;
  // Droop falls with the square of the wind speed: at 4.0, s is 1.28 and f about 0.61, so a droop
  // base of 8 gives about 4.9. Still air skips the division and keeps 4, the cap the clamp also
  // applies below a speed of about 1.56.
  if (wind_speed_ != 0.0f) {
    const float s = wind_speed_ * 0.32f;
    f = std::fabs(1.0f / (s * s));
  }
  f = std::clamp(f, 0.0f, 4.0f);
  for (CFlagKind& kind : kinds_) kind.droop = kind.droop_base * f;
  // 2. The gusts swing between their limits.
  vertical_gust_ += vertical_step_;
  // The step turns round only once the gust has passed its limit, so the peak overshoots by up to
  // one step. From zero, both gusts take about 20 calls to reach their limits (0.25 / 0.0125 and
  // 0.75 / 0.0375), whatever dt is.
  if (vertical_gust_ > vertical_limit_ || vertical_gust_ < -vertical_limit_) vertical_step_ = -vertical_step_;
  lateral_gust_ += lateral_step_;
  if (lateral_gust_ > lateral_limit_ || lateral_gust_ < -lateral_limit_) lateral_step_ = -lateral_step_;
  // 3. The wind turned by the level's wind direction.
  wind_direction_ = CAmbientWind::level_direction;
  const Vector3 w{wind_speed_, wind_speed_ * vertical_gust_, wind_speed_ * lateral_gust_};
  const float c = std::cos(wind_direction_), s = std::sin(wind_direction_);
  // A turn about the vertical axis: direction 0 leaves the wind as it is, a quarter turn sends +x
  // wind to -z.
  wind_ = Vector3{c * w.x + s * w.z, w.y, c * w.z - s * w.x};
  // 4. Every flag, newest first.
  for (CClothFlag* flag : flags_) flag->Update(dt);
}

CClothFlag* CFlagManager::CreateFlag(const FlagRecord& record) {
  if (record.kind < 0 || record.kind >= kKinds) return nullptr;
  const CFlagKind& kind = kinds_[record.kind];
  CClothFlag::Build build;
  build.kind = record.kind;
  build.columns = kind.columns;
  build.rows = kind.rows;
  build.spacing = kind.spacing;
  build.direction = record.direction;
  build.origin = record.origin;
  build.name_hash = record.name_hash;
  build.texture_hash = record.texture_hash;
  build.master_hash = record.master_hash;
  build.collide = (record.options & 1u) != 0;
  auto* flag = new CClothFlag(build, *this);
  // Front insertion makes FindFlag return the newest of flags sharing a name.
  flags_.insert(flags_.begin(), flag);
  return flag;
}

CClothFlag* CFlagManager::FindFlag(uint32_t nameHash) const {
  for (CClothFlag* flag : flags_) {
    if (flag->NameHash() == nameHash) return flag;
  }
  return nullptr;
}

void CFlagManager::ReleaseLevel() {
  // The list is emptied before the first release, so a lookup made while flags are going finds
  // none of them.
  std::vector<CClothFlag*> flags;
  flags.swap(flags_);
  for (CClothFlag* flag : flags) flag->Release();
}

CClothFlag* CreateFlagFromRecord(const uint8_t* record, uint32_t length, CFlagManager& manager) {
  FlagRecord fields;
  std::string why;
  if (!ReadFlagRecord(record, length, &fields, &why)) {
    // The name ends at byte 68, so a record cut short after it can still be named in the log.
    const uint32_t name = record != nullptr && length >= 68 ? PayloadU32(record, 64) : 0;
    LOG_WARN("world", "flag record %08X refused: %s", name, why.c_str());
    return nullptr;
  }
  // ReadFlagRecord has already bounded the kind, so CreateFlag's null case cannot arise here.
  CClothFlag* flag = manager.CreateFlag(fields);
  LOG_INFO("world", "flag %08X: kind %d, %d x %d particles, %d pinned, %d springs%s", fields.name_hash, fields.kind,
           flag->Columns(), flag->Rows(), flag->PinCount(), flag->SpringCount(),
           fields.master_hash != 0 ? ", mirroring its master" : "");
  return flag;
}
