#pragma once
// Small loose pieces of the world (the shards of a broken pane) simulated by
// the game itself: light bodies with a momentum, gravity, air drag, a start
// delay, a bounce factor and a spin, stepped inside a debris simulation that
// also places each piece's geometry. The world lists hold the simulations;
// the world update pass steps them once per game frame.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"

class VornObject;

class CDebrisBody {
 public:
  static constexpr uint16_t kMovesNode = 1;
  static constexpr uint16_t kMovesTriangle = 2;
  virtual ~CDebrisBody() = default;

  // The shared first half of a step: the delay, coming to rest, gravity and
  // drag. False when the body did not move (resting, waiting or just come
  // to rest).
  bool IntegrateBody(float dt);
  virtual void Integrate(float dt) = 0;
  // Puts the geometry where the body is; `frame` is the simulation node's
  // world matrix (null when there is none).
  virtual void Place(const Matrix44* frame) = 0;
  virtual void AddImpulse(float x, float y, float z) = 0;

  void SetMass(float value) {
    mass = value;
    inverse_mass = value != 0.0f ? 1.0f / value : 0.0f;
  }

  uint16_t kind = kMovesNode;
  CDebrisBody* next = nullptr;
  float mass = 1.0f;
  float inverse_mass = 1.0f;
  float bounce = 0.0f;
  float delay = 0.0f;
  float rest_speed = 0.0f;
  Vector3 previous_position{0, 0, 0};
  Vector3 position{0, 0, 0};
  Vector3 velocity{0, 0, 0};
  Vector3 momentum{0, 0, 0};
  Vector3 force{0, 0, 0};
  uint8_t resting = 0;
  uint8_t landed = 0;
  // Kind 1: the node moved. Kind 2: the three corner positions (owned array
  // of three pointers into the owner's vertices).
  VornObject* node = nullptr;
  Vector3** corners = nullptr;
};

class CRigidShard : public CDebrisBody {
 public:
  // The glass shatter's shard: a triangle of three corners.
  static CRigidShard* MakeGlassShard(Vector3* a, Vector3* b, Vector3* c);
  ~CRigidShard() override;
  void Integrate(float dt) override;
  void Place(const Matrix44* frame) override;
  // Adds to the momentum (unless still waiting) and a random spin drawn from
  // the presentation generator of particle effects.
  void AddImpulse(float x, float y, float z) override;

  Vector3 spin{0, 0, 0};
  Vector3 angles{0, 0, 0};
  float spin_damping = 0.0f;
  Matrix44 rotation{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  float spin_factor = 0.0f;
};

// The spin bound of an impulse: |impulse x inverse mass|^2 x spin factor x
// 20, at least 1, truncated (limited below 2^31 first).
uint32_t ShardSpinBound(float x, float y, float z, float inverse_mass, float spin_factor);

class CDebrisSimulation {
 public:
  explicit CDebrisSimulation(uint16_t kind_word = 0) : kind(kind_word) {}
  // Destroys every body, then the owned blocks.
  virtual ~CDebrisSimulation();
  CDebrisSimulation(const CDebrisSimulation&) = delete;
  CDebrisSimulation& operator=(const CDebrisSimulation&) = delete;
  virtual void Step(float dt) = 0;
  // Puts a body at the head of the list; the simulation owns it.
  void AddBody(CDebrisBody* body);
  // A block of memory the simulation frees with itself.
  void* AddBlock(uint32_t bytes);
  int32_t BodyCount() const;

  uint16_t kind = 0;
  CDebrisBody* bodies = nullptr;
  Vector3 position{0, 0, 0};
  float time_scale = 1.0f;
  uint8_t collisions = 1;
  VornObject* node = nullptr;
  std::vector<void*> blocks;
};

// The world's list of debris simulations (which add and remove
// themselves); it does not own them. The characters' half of the world pass
// runs over the character movers' own list.
struct CWorldLists {
  std::vector<CDebrisSimulation*> simulations;
  void Add(CDebrisSimulation* simulation) { simulations.push_back(simulation); }
  void Remove(CDebrisSimulation* simulation);
  // Between application states: the list emptied.
  void Clear();
};
