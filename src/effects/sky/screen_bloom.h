#pragma once
// The screen bloom: once a frame, after the scene, the back buffer is
// copied into the renderer's 128 x 128 work surface, blurred there by 24
// three-tap draws along the two diagonals, and added back over the whole
// screen weighted by its alpha (the destination alpha the scene's materials
// left). Its two settings are the sky file's "BloomInfo" block. One bloom
// for the whole run: its flags live in static storage and keep their values
// from level to level; its quads, material, state blocks and texture sets
// are made at each level's initialisation and given up between states.
// Presentation only: it changes no game state and draws nothing at random.
#include <cstdint>
#include <string>

#include "effects/environment_effect.h"

class CMaterial;
class CPTree;
class CPTreeScope;
class CRenderPrimitive;
class CShader;
struct StateBlock;
struct TextureSet;

class CScreenBloom final : public CEnvironmentEffect {
 public:
  static constexpr int kBlurDraws = 12;         // per diagonal
  static constexpr float kOuterSpread = 1.5f;   // texels of the outer tap
  static constexpr uint32_t kWorkEdge = 128;    // the work surface's edge
  // The blur's three weights (57, 166 and 36 of 255).
  static constexpr float kBlurWeights[3] = {57.0f / 255.0f, 166.0f / 255.0f, 36.0f / 255.0f};

  static CScreenBloom& Get();

  // Nothing moves: the bloom stays.
  bool Update(float) override { return true; }
  // Nothing: the level render calls Render.
  void Draw(const VornCamera*) override {}

  // The three program pairs; true when all three were made (stops at the
  // first failure).
  bool CreateShaders();
  // Level initialisation: the quads, then the material with its state
  // blocks and texture sets. True when the bloom is ready.
  bool Init();
  bool CreateQuads();
  bool CreateMaterial();
  // The bloom of the frame, while enabled and ready (the level render's
  // draw step).
  void Render();
  // Between application states: the quads and the material go, their
  // pointers and the interned blocks and sets are forgotten. The flags stay.
  void Release();
  bool Ready() const;

  // One key of the "BloomInfo" block ("Enable", "IncludeFlat"; others are
  // ignored). A value that is not an integer is reported by the data-tree
  // reader and counts as 0; a key without a value leaves the flag as it is.
  void ReadSetting(CPTree& tree, CPTreeScope* entry);
  // The block's canonical text.
  std::string WriteSettings() const;
  // The data tool, between levels: both flags off.
  void RestoreDefaults() { enable = include_flat = 0; }

  uint8_t enable = 0;
  uint8_t include_flat = 0;

  // What the draws did since the program started (the console and tests).
  uint32_t renders = 0;
  uint32_t blur_draws = 0;
  uint32_t inits = 0;

  // For tests: the quads as they stand.
  CRenderPrimitive* DownsampleQuad() const { return quads_[kDownsample]; }
  CRenderPrimitive* BlurQuad() const { return quads_[kBlur]; }
  CRenderPrimitive* CompositeQuad() const { return quads_[kComposite]; }
  CMaterial* Material() const { return material_; }

 private:
  enum Pass { kDownsample = 0, kBlur = 1, kComposite = 2, kPasses = 3 };
  CScreenBloom();
  // Rewrites every quad's vertices from the current back buffer and screen.
  bool RefreshQuads();
  bool FillQuad(Pass pass, float w, float h, float tu, float tv);
  void UsePass(Pass pass, const TextureSet* set);
  void DrawQuad(Pass pass, int times);

  CRenderPrimitive* quads_[kPasses] = {};
  const StateBlock* states_[kPasses] = {};
  const TextureSet* textures_[kPasses] = {};
  CShader* shaders_[kPasses] = {};
  CMaterial* material_ = nullptr;
};
