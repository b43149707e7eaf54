#pragma once
// Particle effect templates: the level package's template section read into
// native records. A template record (180 bytes on disk) describes one
// emitter; its next link chains the emitters of one effect, its child link
// names the emitter fed from its particles and its stage link starts the
// chain of particle stages (116 bytes each on disk). Links are 32-bit image
// offsets listed in the package's relocation table; here they become
// pointers between the native records, checked and free of cycles.
//
// A placed effect ("PRTC" chunk of the level object file, 88 bytes) names a
// template id and a world matrix.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/math/math_types.h"

class CParticleRenderer;
class PackageImage;

inline constexpr uint32_t kParticleTemplateSize = 180;
inline constexpr uint32_t kParticleStageSize = 116;
inline constexpr uint32_t kPlacedEffectSize = 88;
// The texture hash of "heat": such a template is drawn by the heat renderer.
inline constexpr uint32_t kHeatTextureHash = 0xF123331Cu;

struct ParticleStage {
  int32_t mode = 0;  // 0 none, 1 acceleration, 2 target velocity, 3 velocity factor
  float durationBase = 0.0f;
  float durationRange = 0.0f;
  float colourBase[4] = {0, 0, 0, 0};
  float colourRange[4] = {0, 0, 0, 0};
  float sizeBase = 0.0f;
  float sizeRange = 0.0f;
  float accelerationBase[3] = {0, 0, 0};
  float accelerationRange[3] = {0, 0, 0};
  float velocityBase[3] = {0, 0, 0};
  float velocityRange[3] = {0, 0, 0};
  float factorBase = 0.0f;
  float factorRange = 0.0f;
  const ParticleStage* next = nullptr;
};

struct ParticleTemplate {
  uint32_t id = 0;
  float countBase = 0.0f;
  float countRange = 0.0f;
  float period = 0.0f;
  float emissionDuration = 0.0f;
  float delay = 0.0f;
  float sizeBase = 0.0f;
  float sizeRange = 0.0f;
  float angleBase = 0.0f;  // turns
  float angleRange = 0.0f;
  float spinBase = 0.0f;  // turns per second
  float spinRange = 0.0f;
  float speedBase = 0.0f;
  float speedRange = 0.0f;
  float offsetBase[3] = {0, 0, 0};
  float offsetRange[3] = {0, 0, 0};
  float directionBase[3] = {0, 0, 0};
  float directionRange[3] = {0, 0, 0};
  uint32_t orientation = 0;  // 4: quads in the effect's axes; else facing the camera
  uint32_t blend = 0;        // 0 normal, 1 additive, other: no material
  float colourBase[4] = {0, 0, 0, 0};
  float colourRange[4] = {0, 0, 0, 0};
  uint32_t textureHash = 0;               // texture or model name hash; kHeatTextureHash: heat
  uint32_t fileKind = 0;                  // renderer kind in the file: 0 model, 1 quad
  CParticleRenderer* renderer = nullptr;  // bound at registration (one reference)
  const ParticleTemplate* next = nullptr;
  const ParticleTemplate* child = nullptr;
  const ParticleStage* stages = nullptr;
  uint32_t offset = 0;  // image offset of the record (for messages)
};

// The sum of the base durations along a stage chain.
float StageChainDuration(const ParticleStage* first);
// The number of records along a template's next chain (the effect's
// top-level emitters).
int32_t TemplateChainLength(const ParticleTemplate* first);

// The native records of one level package's template section. Records keep
// their section order; refused records are left out.
struct ParticleTemplateSet {
  std::deque<ParticleTemplate> templates;
  std::deque<ParticleStage> stages;
  int32_t refused = 0;
  void Clear() {
    templates.clear();
    stages.clear();
    refused = 0;
  }
};

// Reads `count` template records from `sectionOffset` of the image. A section
// that does not fit the image is refused whole (false). A record whose period
// is not a finite number above 0, whose next or child link leaves the
// section, or whose stage link leaves the image is refused alone; links to a
// refused record are cut. Next and stage chains stop where they would close a
// cycle. Each refusal is logged naming the package, section 24 and the
// record's offset. Renderers are not bound here.
bool ReadParticleTemplates(const PackageImage& image, uint32_t sectionOffset, int32_t count,
                           const char* packageName, ParticleTemplateSet* out);

// A placed effect: the 88-byte record of a "PRTC" chunk.
struct PlacedEffectRecord {
  Matrix44 matrix;
  uint32_t nameHash = 0;
  uint32_t templateId = 0;
  int32_t collisionMode = 0;
  float separation = 0.0f;
  float forceScale = 0.0f;
  uint32_t forceMask = 0;
};
// False (with a message naming the level file and the chunk) when the record
// is shorter than 88 bytes.
bool ReadPlacedEffectRecord(const uint8_t* data, uint32_t length, PlacedEffectRecord* out,
                            std::string* error);
// The 88 bytes of a record, field by field (the data tool and the tests).
std::vector<uint8_t> WritePlacedEffectRecord(const PlacedEffectRecord& record);
