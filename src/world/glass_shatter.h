#pragma once
// The glass of a broken window pane: the pane's triangles are cut into
// shards no longer than 0.4 on any edge, each a debris body that pops out of
// the frame, falls, bounces on the ground height and comes to rest; the
// effect draws them with the cracked-glass texture "VH_win_shatter" and fades
// them out 10 s after the break, or 1 s after every shard rests.
//
// The effect lives on the impact manager's first effect list (which destroys
// it when Update answers false); its simulation sits on the world query's
// debris lists, which the world pass steps once a frame. Every draw comes
// from the presentation generator of particle effects: the glass is not part
// of the game's state.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"
#include "core/time/random.h"
#include "effects/environment_effect.h"
#include "world/debris.h"

class CMaterial;
class CRenderPrimitive;
class VornObject;

// One corner of a shard as the vertex buffer takes it (28 bytes): the
// position in the pane's own frame, the face normal (not unit length) and the
// texture coordinate as value x 2048.
struct ShardVertex {
  Vector3 position{0, 0, 0};
  Vector3 normal{0, 0, 0};
  int16_t u = 0;
  int16_t v = 0;
};
static_assert(sizeof(ShardVertex) == 28);

// The simulation of one pane's shards: the debris simulation with the
// ground height and whether every shard rests.
class CShardSimulation : public CDebrisSimulation {
 public:
  static constexpr float kGroundLift = 0.01f;
  static constexpr float kFriction = 0.01f;
  static constexpr float kLandingNormal = 0.2f;
  static constexpr float kFrictionThreshold = 0.00001f;

  // Each shard integrated and placed, its face normal written into its three
  // vertices, the node's bounds taken round the shards, then ground contact
  // for the shards still moving.
  void Step(float dt) override;

  float ground_height = 0.0f;
  bool all_resting = false;
};

class CGlassShatter : public CEnvironmentEffect {
 public:
  static constexpr float kMaxShardEdge = 0.4f;
  static constexpr float kLifeSeconds = 10.0f;
  static constexpr float kRestingLifeSeconds = 1.0f;
  static constexpr float kHitSpeed = 5.0f;
  // The vertex count is a signed 16-bit value.
  static constexpr uint32_t kMaxVertices = 32767;
  static constexpr uint32_t kVertexFormat = 0x01000104u;
  static constexpr uint32_t kMaterialFlags = 0x10521u;

  // Cuts the pane into shards and puts them in flight: from the break
  // centre outwards without a hit point, away from the hit point with one.
  // The effect adds itself to the impact manager's first list.
  CGlassShatter(VornObject* pane, float groundHeight, const Vector3* hitPoint);
  ~CGlassShatter() override;

  // Makes the effect for a pane and hands it to the impact manager; null
  // (nothing made, logged) when the pane gives no shard or more shard
  // vertices than the buffer can hold.
  static CGlassShatter* Create(VornObject* pane, float groundHeight, const Vector3* hitPoint);

  bool Update(float seconds) override;
  void Draw(const VornCamera* camera) override;
  // Copies the vertices into the primitive and draws the shards, faded by
  // the tint's alpha while the fade runs.
  void Render();

  float Fade() const { return fade_; }
  float Life() const { return life_; }
  CShardSimulation* Simulation() const { return simulation_; }
  const std::vector<ShardVertex>& Vertices() const { return vertices_; }

  // Live effects, for the log and the tests.
  static int32_t LiveCount();

 private:
  float fade_ = 1.0f;
  float life_ = kLifeSeconds;
  CShardSimulation* simulation_ = nullptr;
  std::vector<ShardVertex> vertices_;
  CRenderPrimitive* primitive_ = nullptr;
  CMaterial* material_ = nullptr;
};

// A world point in the frame of the world matrix `m` (a rotation and a
// translation): the translation taken off, then the rotation's transpose.
Vector3 PointIntoFrame(const Matrix44& m, const Vector3& p);

// The pane's triangles (corner positions in the pane's frame), from its
// mesh (CollectPrimitiveTriangles): triangle lists by index triples, strips
// and fans by their moving window with degenerate triangles left out.
void CollectPaneTriangles(VornObject* pane, std::vector<Vector3>* corners);

// Cuts triangle (p0, p1, p2) until no edge is longer than 0.4, appending
// three vertices a shard (texture coordinates from one of eight quarter
// triangles of the texture); every draw comes from `random` in the cut's
// order. False, with the output cut short, once more than `maxVertices`
// would be made.
bool CutShardTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2, CRandom& random,
                      std::vector<ShardVertex>* out, uint32_t maxVertices);
