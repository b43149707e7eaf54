#pragma once
// Cloth flags, banners and tarpaulins: a grid of particles joined by springs,
// pinned along an edge (or at the four corners of a tarpaulin), blown by the
// flag manager's gusting wind and the particle effects' force emitters, kept
// out of the world by ray casts when asked, lit once by a line towards the
// sun and drawn as one textured triangle strip. A flag may mirror another of
// the same size: it then replays the master's drawn positions of earlier
// frames instead of simulating.
//
// Cloth is presentation: it is simulated only where drawn (or where a mirror
// needs its master), its draws come from the particle effects' generator,
// and it is neither part of the sync values nor of the snapshot.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"
#include "render/scene_node.h"

class CClothParticle;
class CFlagManager;
class CMaterial;
class CRenderPrimitive;
struct DrawEntry;

inline constexpr uint32_t kTypeCClothFlag = CrcStringConst("CClothFlag");

// One spring of a particle (each particle keeps its own copy).
struct CClothSpring {
  CClothParticle* other = nullptr;
  float stiffness = 0.0f;
  float rest_length = 0.0f;
  float length = 0.0f;  // measured in the last force step
};

class CClothParticle {
 public:
  static constexpr int kHistory = 30;
  static constexpr uint32_t kCollide = 0x1;
  static constexpr uint32_t kTarpaulin = 0x2;
  static constexpr uint32_t kSegmentTest = 0x4;
  // Every new particle takes the program-wide counter as its first step
  // count; the counter then grows by 7 (never reset).
  static uint32_t& Counter();

  void Init(const Vector3& start, float inverseMass, float dampingFactor, uint32_t particleBits);
  // Springs at the front of both particles' lists, with the rest length the
  // distance between them now.
  static void Link(CClothParticle* a, CClothParticle* b, float stiffness);
  // The wind's share, then every spring that is stretched pulls (a pinned or
  // mirrored particle takes no spring force); one in ten steps a lateral
  // flutter of up to half the wind speed.
  void AccumulateForces(const Vector3& wind, float windSpeed);
  // The step: a mirrored particle takes its master's history entry, a
  // pinned one its pin; a free one moves and, with the collide bit, keeps
  // its drawn position in front of the world.
  void Integrate(float dt, const Vector3& origin);
  void UpdateNormal(float brightness);

  Vector3 position{0, 0, 0};
  Vector3 normal{0, 0, 1};
  Vector3 drawn{0, 0, 0};
  const Vector3* pin = nullptr;
  Vector3 velocity{0, 0, 0};
  float inverse_mass = 0.0f;
  float damping = 0.0f;
  Vector3 force{0, 0, 0};
  uint32_t step_counter = 0;
  const CClothParticle* mirrored = nullptr;
  Vector3 history[kHistory] = {};
  std::vector<CClothSpring> springs;  // newest first
  uint32_t bits = 0;
};

class CClothFlag : public VornObject {
 public:
  static constexpr uint32_t kFlagCollide = 0x1;
  static constexpr uint32_t kFlagTarpaulin = 0x2;
  static constexpr uint32_t kFlagSimulateWhenCulled = 0x4;
  static constexpr uint32_t kFlagLightingPending = 0x8;
  static constexpr uint32_t kFlagMasterPending = 0x10;
  // The vertex layout: position, normal, diffuse colour and one pair of
  // 16-bit texture coordinates.
  static constexpr uint32_t kVertexFormat = 0x1000114u;
  static constexpr uint32_t kVertexPacking = 0x50001u;

  struct Build {
    int32_t kind = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    float spacing = 0.0f;
    Vector3 direction{1, 0, 0};
    Vector3 origin{0, 0, 0};
    uint32_t name_hash = 0;
    uint32_t texture_hash = 0;
    uint32_t master_hash = 0;
    bool collide = false;
  };

  // Builds the particles, pins and springs of the kind (tuned by the
  // manager's kind table), the material, and adds the flag to the level
  // render.
  CClothFlag(const Build& build, const CFlagManager& manager);
  ~CClothFlag() override;
  CClothFlag(const CClothFlag&) = delete;
  CClothFlag& operator=(const CClothFlag&) = delete;

  bool IsType(uint32_t typeHash) const override { return typeHash == kTypeCClothFlag || VornObject::IsType(typeHash); }
  uint32_t GetType() const override { return kTypeCClothFlag; }

  // The frame step (see the manager).
  void Update(float dt);
  // Queues the flag in the renderer's sorted list; DrawItem draws it.
  void Render(uint32_t mode) override;
  void DrawItem(const DrawEntry& item) override;
  // Builds the strip of the drawn positions and draws it with the flag's
  // material at the node's world matrix.
  void Draw();
  // The wind of this flag's next step: the manager's wind, less the kind's
  // droop, plus the force emitters' push (scaled, at most 20 long).
  Vector3 ComputeWind() const;
  void UpdateLighting();

  CClothParticle& Particle(int32_t row, int32_t column) { return particles_[static_cast<size_t>(row * columns_ + column)]; }
  const std::vector<CClothParticle>& Particles() const { return particles_; }
  int32_t Columns() const { return columns_; }
  int32_t Rows() const { return rows_; }
  int32_t Kind() const { return kind_; }
  int32_t PinCount() const { return static_cast<int32_t>(pins_.size()); }
  int32_t SpringCount() const;
  uint32_t FlagBits() const { return flag_bits_; }
  const CClothFlag* Master() const { return master_; }
  uint32_t MirrorCount() const { return mirror_count_; }
  float Brightness() const { return brightness_; }
  uint32_t Colour() const { return colour_; }
  const Vector3& Origin() const { return origin_; }
  // Steps simulated since the flag was made (for the log and the tests).
  uint32_t SimulatedSteps() const { return simulated_steps_; }
  // The strip's index list: per band the zig-zag pairs, the band's last
  // index repeated between bands.
  static void StripIndices(int32_t columns, int32_t rows, std::vector<uint16_t>* out);
  // The texture coordinate of particle (row, column) as the strip stores it.
  static void TextureCoordinates(int32_t kind, int32_t columns, int32_t rows, int32_t row, int32_t column,
                                 int16_t* u, int16_t* v);

 private:
  const CFlagManager& manager_;
  Vector3 origin_{0, 0, 0};
  std::vector<CClothParticle> particles_;
  Vector3 wind_force_{0, 0, 0};
  std::vector<Vector3> pins_;
  const Vector3* corners_[4] = {};
  int32_t columns_ = 0;
  int32_t rows_ = 0;
  int32_t kind_ = 0;
  CMaterial* material_ = nullptr;
  CRenderPrimitive* primitive_ = nullptr;
  uint32_t master_hash_ = 0;
  CClothFlag* master_ = nullptr;
  uint32_t mirror_count_ = 0;
  uint32_t colour_ = 0xFFFFFFFFu;
  float brightness_ = 1.0f;
  uint32_t flag_bits_ = 0;
  uint32_t simulated_steps_ = 0;
};
