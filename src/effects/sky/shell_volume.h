#pragma once
// Shell volumes: a level quad of a volumetric material made thick as a stack
// of copies pushed out along its normals (the shells) and vertical
// cross-sections standing on it (the fins), textured with the storm's noise
// volume at a depth that grows with the layer. This file holds the
// geometry; the settings are the sky file's "VoxelInfo" block.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"

// The source quad as read from its primitive.
struct ShellSourceQuad {
  float position[4][3] = {};
  float normal[4][3] = {};
  float uv[4][2] = {};
};

struct ShellVolumeSettings {
  int64_t shells = 1;
  int64_t fins = 0;
  float height = 0.0f;
  float base_alpha = 0.0f;  // 0..1
  float tip_alpha = 0.0f;   // 0..1
};

struct ShellVertex {
  float position[3] = {0, 0, 0};
  float normal[3] = {0, 0, 0};
  uint32_t colour = 0;  // white with the layer's alpha
  float uv0[2] = {0, 0};
  float uv1[3] = {0, 0, 0};
};

// The fins' jitter: a generator of its own for the whole run, never reset
// (the same level built twice gets different jitter).
class ShellJitter {
 public:
  float Next();
  uint32_t State() const { return state_; }
  void SetState(uint32_t state) { state_ = state; }
  static ShellJitter& Run();

 private:
  uint32_t state_ = 0;
};

// Layers at most: 4 (shells + 4 fins) vertices stay within 16-bit indices.
inline constexpr int64_t kMaxShellLayers = 16384;

// Shell and fin counts as the builder takes them: false (refused) for a
// negative count; shells at least 1, and shells + 4 fins at most 16,384 (the
// fins give way first).
bool ClampShellCounts(int64_t* shells, int64_t* fins);

// The texture offset: m from the largest float, each vertex's u lowering it
// or else its v; when lowered, m is taken from every coordinate.
void ShiftShellCoordinates(float uv[4][2]);

// The volume's frame: rows A, B, C from the quad's centre through the
// object's world matrix, row D the matrix's translation with y negated.
Matrix44 ShellVolumeFrame(const ShellSourceQuad& quad, const Matrix44& world);

// The shells then the fins; 4 vertices and 6 indices a quad. False when the
// counts are refused.
bool BuildShellGeometry(const ShellSourceQuad& quad, const ShellVolumeSettings& settings, ShellJitter& jitter,
                        std::vector<ShellVertex>* vertices, std::vector<uint16_t>* indices);
