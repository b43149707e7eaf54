#pragma once
// Wind sources: small counted objects on the particle manager's force list,
// each adding a push to the drift velocity of the particles (and probes) it
// is applied to. The blast source pushes outward from a point with a radius
// that shrinks over its lifetime; the wake source pushes around the capsule
// between two points an aircraft passes, and ends once its creator lets go.
#include <cstdint>

#include "core/math/math_types.h"
#include "render/vorn_unknown.h"

struct CParticle;

inline constexpr uint32_t kTypeCWindSource = CrcStringConst("CWindSource");

// The kinds a source carries in its mask; a reader's mask selects them.
namespace wind_kind {
inline constexpr int32_t kAmbient = 2;
inline constexpr int32_t kBlast = 4;
inline constexpr int32_t kWake = 8;
}  // namespace wind_kind

class CWindSource : public VornUnknown {
 public:
  explicit CWindSource(int32_t kindMask);
  ~CWindSource() override;
  CWindSource(const CWindSource&) = delete;
  CWindSource& operator=(const CWindSource&) = delete;

  bool IsType(uint32_t typeHash) const override {
    return typeHash == kTypeCWindSource || VornUnknown::IsType(typeHash);
  }
  uint32_t GetType() const override { return kTypeCWindSource; }

  // Adds this source's push, times `scale`, to the record's drift.
  virtual void Apply(CParticle& particle, float scale) const = 0;
  // Advances the source; false when its owner is to drop it.
  virtual bool Update(float seconds) = 0;
  // The debug view of the source (nothing by default).
  virtual void DebugDraw(int argument);

  int32_t KindMask() const { return kindMask_; }
  // Sources alive in the program (checked empty after a level's teardown).
  static uint32_t LiveSources() { return live_; }

 private:
  int32_t kindMask_;
  static uint32_t live_;
};

// A radial push away from a centre, strongest near it, over a radius that
// shrinks to 0 over the lifetime.
class CBlastWind final : public CWindSource {
 public:
  CBlastWind(const Vector3& centre, float radius, float lifetime);
  void Apply(CParticle& particle, float scale) const override;
  bool Update(float seconds) override;

  Vector3 centre;
  float start_radius;
  float radius;
  float radius_squared;
  float lifetime;
  float age = 0.0f;
};

// The wash around the path of an aircraft between end A and end B: near B
// (behind) particles are drawn along the path, near A they are pushed out and
// back. It ends at the first update after its creator's release.
class CWakeWind final : public CWindSource {
 public:
  CWakeWind(const Vector3& a, const Vector3& b, float radius);
  void Apply(CParticle& particle, float scale) const override;
  bool Update(float seconds) override;
  // White rings around both ends across the path, joined by lines.
  void DebugDraw(int argument) override;
  // The creator moves the ends; direction and length follow at the next
  // update.
  void MoveEnds(const Vector3& a, const Vector3& b);

  Vector3 end_a;
  Vector3 end_b;
  bool dirty = true;
  Vector3 direction{0.0f, 0.0f, 1.0f};
  float length = 0.0f;
  float radius;
  float radius_squared;
};
