#pragma once
// Tree foliage: the leaves of a placed tree drawn as camera-facing cards by a
// scene node of their own. The cards are built at level load from locator
// nodes inside the tree's model ("p_lod1".."p_lod3", else "p_leaf1"..
// "p_leaf3"; each child is one card, its node word's low six bits a size
// kind, bit 6 a fixed-cell mark), drawn back to front in three detail sets
// that end at a full, two thirds and one third of the draw distance and fade
// over their last 5 units, and swayed by the wind. The cards are textured
// from one leaf texture laid out as an atlas of ten cells of three sizes.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"
#include "render/scene_node.h"

class CMaterial;
class CRenderPrimitive;
class CTexture;
struct LevelObjectRecord;

inline constexpr uint32_t kTypeCTreeFoliage = CrcStringConst("CTreeFoliage");
// The leaf texture of a record whose vegetation hash is 0.
inline constexpr uint32_t kDefaultLeafTexture = 0xBDB4E790u;
inline constexpr uint32_t kTreeMaterialName = CrcStringConst("TreeMaterial");
// The vertex format of the cards: position, normal, diffuse colour and one
// set of coordinates in 16 bits.
inline constexpr uint32_t kTreeCardFormat = 0x1000114u;
inline constexpr uint32_t kTreeCardPacking = 0x50001u;

// One card.
struct CTreeLeaf {
  // Packed word: bits 0-11 the angle in 1/4096 turns, 12-19 the atlas cell,
  // bit 20 the sway.
  static constexpr uint32_t kAngleMask = 0xFFFu;
  static constexpr uint32_t kCellShift = 12;
  static constexpr uint32_t kSwayBit = 1u << 20;

  Vector3 position{0, 0, 0};  // in the foliage node's frame
  Vector3 normal{0, 0, 0};    // length 0.5 (0 at its set's centre)
  float half_size = 0.0f;
  uint32_t packed = 0;
  float depth = 0.0f;
  uint8_t colour[4] = {0, 0, 0, 0};  // tint bytes 0-2, alpha byte 3

  uint32_t Angle() const { return packed & kAngleMask; }
  uint32_t Cell() const { return (packed >> kCellShift) & 0xFFu; }
  bool Sways() const { return (packed & kSwayBit) != 0; }
};

// The run-wide sine tables: 4096 entries a turn plus a quarter turn (cosine
// of i is entry i + 1024). F[i] = sin(i x 0.0015339808) in float; I[i] =
// F[i] x 4095 truncated.
inline constexpr int kFoliageSineEntries = 5120;
const float* FoliageSineTable();
const int32_t* FoliageIntSineTable();

// Atlas cell c: its lower corner (a, b) and edge s in texture units.
void FoliageAtlasCell(uint32_t cell, float* a, float* b, float* s);
// A texture coordinate as the cards store it: c x 2047.96875 - 0.5,
// truncated.
uint16_t FoliageTexCoord(float c);
// The swayed angle of a card at sway time T (the wind phase x 4096).
uint32_t FoliageSwayAngle(uint32_t packed, int32_t sway_time);
// The alpha byte of a detail set whose limit lies `room` units beyond the
// node: 255, or room x 0.2 x 255 over the last 5 units (negative: beyond).
uint8_t FoliageSetAlpha(float room);

class CTreeFoliage : public VornObject {
 public:
  static constexpr float kDefaultDrawDistance = 60.0f;
  static constexpr float kFadeUnits = 5.0f;

  CTreeFoliage();
  // Frees the cards and releases the primitive, material, texture and source.
  ~CTreeFoliage() override;
  CTreeFoliage(const CTreeFoliage&) = delete;
  CTreeFoliage& operator=(const CTreeFoliage&) = delete;

  bool IsType(uint32_t typeHash) const override {
    return typeHash == kTypeCTreeFoliage || VornObject::IsType(typeHash);
  }
  uint32_t GetType() const override { return kTypeCTreeFoliage; }

  // Level placement of a vegetation record on its placed object: builds the
  // foliage (scale 1 with sway for "tree", 0.25 without for the second
  // kind), adds it to the level render and the foliage list; false (nothing
  // kept) when the object holds no card locator.
  static bool Create(const LevelObjectRecord& record, VornObject* object);
  // Builds the cards under `source`, drawing from the particle generator in
  // record order. False when the node has a source already, none is given,
  // or the source holds no card locator.
  bool Build(VornObject* source, uint32_t texture_hash, float card_scale, bool sway);
  // Once per game frame: every listed node's wind phase advances by (the
  // wind's length at the node + 1) x dt.
  static void UpdateWind(float dt);
  // Queues the node in the renderer's depth-sorted list unless the source or
  // an ancestor is excluded or hidden.
  void Render(uint32_t mode) override;
  // The sorted list's call back: the visible sets' cards sorted far to near
  // and drawn as one primitive.
  void DrawItem(const DrawEntry& item) override { DrawQueuedItem(item); }
  void DrawQueuedItem(const DrawEntry& item);

  // Picks the cards of the sets visible from `eye` (looking along
  // `forward`, projection scale `scale`), writes their depth and alpha and
  // sorts them farthest first into the draw order; their number.
  int32_t CollectCards(const Vector3& eye, const Vector3& forward, float scale);
  const std::vector<CTreeLeaf*>& DrawOrder() const { return draw_order_; }

  // Every live foliage node in order of creation (the list holds each
  // node's creation reference).
  static const std::vector<CTreeFoliage*>& List();
  // Level teardown: the list emptied, each node released.
  static void ReleaseAll();
  // Cards drawn by the foliage since the program started (for the log).
  static uint64_t CardsDrawn();

  float wind_phase = 0.0f;
  float draw_distance = kDefaultDrawDistance;
  VornObject* source = nullptr;
  std::vector<CTreeLeaf> cards;
  CTexture* leaf_texture = nullptr;
  uint32_t atlas_levels = 0;
  CMaterial* material = nullptr;
  CRenderPrimitive* primitive = nullptr;
  struct DetailSet {
    uint32_t first = 0;
    uint32_t count = 0;
  };
  DetailSet sets[3];

 private:
  std::vector<CTreeLeaf*> draw_order_;
};
