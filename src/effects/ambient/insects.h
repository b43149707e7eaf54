#pragma once
// Gnats and flies: small swarms over chosen places of a level and over
// corpses. Each swarm comes from a source that cools between spawns; the
// environment frame update spawns at most one insect of each kind a frame,
// every insect is an effect of the impact manager's first list, and the
// insects of a kind are drawn together in the world pass, one buzz following
// the insect nearest the camera. Presentation only: every draw comes from
// the particles' generator.
#include <cstdint>

#include "core/containers/list.h"
#include "core/math/math_types.h"
#include "core/memory/allocator.h"
#include "effects/environment_effect.h"

struct VornCamera;
class CMaterial;
class CSoundHandle;
class CSoundSource;

// The most live insects of each kind.
inline constexpr int32_t kMaxInsects = 100;

// Where a swarm gathers: the box of its record (or a corpse's 4 m cube).
struct CInsectSource : public CMemObject {
  Matrix44 placement{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  Vector3 half_extents{0.0f, 0.0f, 0.0f};
  float age = 0.0f;
  float interval = 0.0f;
  // Flies only: seconds of ready time left, 0 for the whole level.
  float lifetime = 0.0f;
  int32_t maximum = 0;
  int32_t live = 0;
  // Gnats only: where the swarm hangs.
  Vector3 centre{0.0f, 0.0f, 0.0f};

  Vector3 Origin() const { return Vector3{placement.m[12], placement.m[13], placement.m[14]}; }
  Vector3 Axis(int row) const { return Vector3{placement.m[4 * row], placement.m[4 * row + 1], placement.m[4 * row + 2]}; }
};

// One kind's shared state: its live insects, its cooling and ready sources
// and the buzz.
template <class Insect>
struct InsectKindState {
  CList<Insect*> live;
  CList<CInsectSource*> cooling;
  CList<CInsectSource*> ready;
  CSoundSource* sound = nullptr;
  CSoundHandle* buzz = nullptr;
  // Points the last batch drew (its vertices), for the checks.
  int32_t last_batch = 0;
  // The batch's material, made on the first draw of a level (one reference,
  // let go at the level's end), and the batches drawn with it this level.
  CMaterial* material = nullptr;
  uint32_t batches_drawn = 0;
};

class CGnat : public CEnvironmentEffect {
 public:
  static constexpr float kNeighbourRadius = 4.0f;
  static constexpr int32_t kMaxNeighbours = 161;

  CGnat(CInsectSource* source, const Vector3& start);
  ~CGnat() override;
  bool Update(float seconds) override;
  void Draw(const VornCamera*) override {}

  // A source over the box of an environment emitter ("Gnats").
  static void CreateSource(const Matrix44& placement, const Vector3& half_extents, int32_t maximum, float interval);
  static void SpawnOne(int32_t limit);
  static void UpdateSources(float seconds);
  static void DrawAll(const VornCamera* camera);
  static void StopSound();
  // The level teardown (after the effect lists are emptied): the sources,
  // the sound and the counters.
  static void Reset();
  static InsectKindState<CGnat>& Kind();
  // The batch alpha of an insect of that age.
  static int32_t Alpha(float age);
  // The neighbours the flocking step considers: the nearest other gnat,
  // then every other within the radius, in list order, 161 at most. The
  // nearest is in the list once.
  int32_t CollectNeighbours(const CGnat** out) const;
  static uint32_t updates;

  CInsectSource* source;
  Vector3 position;
  Vector3 direction;
  float speed = 0.0f;
  float age = 0.0f;
  float home_height = 0.0f;
};

class CFly : public CEnvironmentEffect {
 public:
  CFly(CInsectSource* source, const Vector3& start);
  ~CFly() override;
  bool Update(float seconds) override;
  void Draw(const VornCamera*) override {}

  // A source over the box of an environment emitter ("Flies"): up to
  // `maximum` flies, one each `interval` seconds, for `lifetime` seconds
  // (0: for the whole level).
  static void CreateSource(const Matrix44& placement, const Vector3& half_extents, int32_t maximum, float interval,
                           float lifetime);
  // A source that gathers up to `maximum` flies at `position` (a 4 m cube
  // about it), one each `interval` seconds, for `lifetime` seconds.
  static void CreateSourceAt(const Vector3& position, int32_t maximum, float interval, float lifetime);
  static void SpawnOne(int32_t limit);
  static void UpdateSources(float seconds);
  static void DrawAll(const VornCamera* camera);
  static void StopSound();
  static void Reset();
  static InsectKindState<CFly>& Kind();
  static int32_t Alpha(float age);
  static uint32_t updates;

  CInsectSource* source;
  Vector3 position;
  Vector3 direction;
  float speed = 0.0f;
  float age = 0.0f;
};
