/*
 * Runs a three-pass screen effect through one material, which UsePass repoints before each pass.
 * The constructor makes the shaders, which last for the run; Init makes the quads, the material
 * and the interned blocks and sets, which Release drops again. Render draws only once Ready finds
 * all of these. It then refits the quads to the current sizes, fills and blurs the work surface,
 * and adds the result to the screen. ReadSetting and WriteSettings carry the two flags to and from
 * the sky file's block.
 */
#include "effects/sky/screen_bloom.h"

#include <algorithm>
#include <cstring>

#include "core/debug/call_trace.h"
#include "core/files/data_tree.h"
#include "core/text/crc_string.h"
#include "effects/sky/sky_programs.h"
#include "platform/graphics/graphics_device.h"
#include "platform/graphics/shader_program_ids.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/shader_manager.h"
#include "render/state_cache.h"
#include "render/state_tables.h"

namespace bloom_pass {

// Pre-transformed position (4 floats) with one, or four, coordinate sets.
constexpr uint32_t kOneSetFormat = 0x101;
constexpr uint32_t kFourSetFormat = 0x401;
constexpr uint32_t kPassInstructions = 4;
constexpr uint32_t kBlurInstructions = 8;
// Kind bytes 8, 18, 0, 0: a material whose shader its maker gives.
constexpr uint32_t kBloomMaterialFlags = 0x1208;
// The vertex constants the blur's taps move by (registers 0 to 2).
constexpr uint32_t kFirstTapRegister = 96;

// Render-state and stage-state numbers of the renderer.
using render_state::kAlphaBlend;
using render_state::kBlendOperation;
using render_state::kCullMode;
using render_state::kDepthTest;
using render_state::kDepthWrite;
using render_state::kDestinationBlend;
using render_state::kSourceBlend;
constexpr uint32_t kAddressU = 13, kAddressV = 14, kAddressW = 15;
constexpr uint32_t kMagFilter = 17, kMinFilter = 18, kMipFilter = 19;
constexpr uint32_t kAlphaKillState = 26;
constexpr uint32_t kClamp = 3, kLinear = 2, kAlphaKillOn = 4;
constexpr uint32_t kBlendSourceAlpha = 0x302, kBlendOne = 1, kBlendAdd = 0x8006;

// Blending is off, so each down-sample or blur draw replaces the pixels it covers.
constexpr StatePair kOpaqueRender[] = {{kCullMode, 0}, {kDepthTest, 0}, {kDepthWrite, 0}, {kAlphaBlend, 0}, {0, 0}};
// Adds source times source alpha to the screen: a bloom value of 0.5 with alpha 0.4 over 0.3 gives
// 0.5 x 0.4 + 0.3 = 0.5.
constexpr StatePair kAddRender[] = {{kCullMode, 0},        {kDepthTest, 0},
                                    {kDepthWrite, 0},      {kAlphaBlend, 1},
                                    {kSourceBlend, kBlendSourceAlpha}, {kDestinationBlend, kBlendOne},
                                    {kBlendOperation, kBlendAdd},      {0, 0}};
// Clamping keeps the linear filter at a border from mixing in texels of the opposite edge. Texture
// unit 0 alone gets this list, since its two passes read one texture.
constexpr StatePair kKillStage[] = {{kAddressU, kClamp},   {kAddressV, kClamp},   {kAddressW, kClamp},
                                    {kMagFilter, kLinear}, {kMinFilter, kLinear}, {kMipFilter, kLinear},
                                    {kAlphaKillState, kAlphaKillOn}, {0, 0}};
constexpr StatePair kBlurStage[] = {{kAddressU, kClamp},   {kAddressV, kClamp},   {kMagFilter, kLinear},
                                    {kMinFilter, kLinear}, {kMipFilter, kLinear}, {kAlphaKillState, 0},
                                    {0, 0}};

// Writes the four corners of a fan: positions (0,0), (w,0), (w,h), (0,h)
// and, in each of `sets` coordinate sets, (0,0), (tu,0), (tu,tv), (0,tv).
bool WriteCorners(CRenderPrimitive* quad, int sets, float w, float h, float tu, float tv) {
  RenderItem item;
  // A failed lock returns before any write and without an Unlock; RefreshQuads passes the failure
  // on and that frame gets no bloom.
  if (!quad->Lock(CRenderPrimitive::kLockNew, &item)) return false;
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (uint32_t i = 0; i < 4; ++i) {
    const float position[4] = {corners[i][0] * w, corners[i][1] * h, 0.0f, 1.0f};
    const float uv[2] = {corners[i][0] * tu, corners[i][1] * tv};
    const VertexCursor& p = item.cursors[RenderItem::kPosition];
    // The copy is capped at the element's own size, so a narrower position does not spill into the
    // data beside it. A stream the format lacks has a null address and is skipped.
    if (p.address != nullptr) std::memcpy(p.address + i * p.stride, position, std::min<uint32_t>(p.size, 16));
    for (int s = 0; s < sets; ++s) {
      const VertexCursor& t = item.cursors[RenderItem::kTexture0 + s];
      if (t.address != nullptr) std::memcpy(t.address + i * t.stride, uv, std::min<uint32_t>(t.size, 8));
    }
  }
  quad->Unlock();
  return true;
}

}  // namespace bloom_pass

// The object is built at the first call, so that call also makes the shaders.
CScreenBloom& CScreenBloom::Get() {
  static CScreenBloom bloom;
  return bloom;
}

CScreenBloom::CScreenBloom() { CreateShaders(); }

// Fills only the empty slots, so a repeated call keeps the shaders already made and resumes at the
// one that failed.
bool CScreenBloom::CreateShaders() {
  struct Pair {
    uint32_t vertex, instructions, layout, pixel;
  };
  // Indexed by Pass, so the rows must stay in the enum's order. Down-sample and composite share a
  // vertex program; the blur has its own, with four coordinate sets.
  static constexpr Pair kPairs[kPasses] = {
      {shader_program::kBloomVertexProgram, bloom_pass::kPassInstructions, bloom_pass::kOneSetFormat,
       shader_program::kBloomDownsamplePixelProgram},
      {shader_program::kBloomBlurVertexProgram, bloom_pass::kBlurInstructions, bloom_pass::kFourSetFormat,
       shader_program::kBloomBlurPixelProgram},
      {shader_program::kBloomVertexProgram, bloom_pass::kPassInstructions, bloom_pass::kOneSetFormat,
       shader_program::kBloomCompositePixelProgram},
  };
  for (int pass = 0; pass < kPasses; ++pass) {
    if (shaders_[pass] != nullptr) continue;
    const Pair& p = kPairs[pass];
    shaders_[pass] = SkyProgramShader(p.vertex, p.instructions, p.layout, p.pixel);
    if (shaders_[pass] == nullptr) return false;
  }
  return true;
}

// The result covers the quads and the material; missing shaders do not change it, and Ready tests
// for them separately.
bool CScreenBloom::Init() {
  TraceCall("CScreenBloom::Init");
  ++inits;
  // A run whose shaders could not be made at start-up tries again.
  CreateShaders();
  return CreateQuads() && CreateMaterial();
}

// Releases the quads of an earlier call first, so Init can run again without a Release in between.
bool CScreenBloom::CreateQuads() {
  const float edge = static_cast<float>(kWorkEdge);
  for (int pass = 0; pass < kPasses; ++pass) {
    if (quads_[pass] != nullptr) quads_[pass]->Release();
    auto* quad = new CRenderPrimitive;
    quad->formatWord = pass == kBlur ? bloom_pass::kFourSetFormat : bloom_pass::kOneSetFormat;
    quad->type = CRenderPrimitive::kTriangleFan;
    quad->SetVertexCount(4);
    quad->indexCount = 0;
    quads_[pass] = quad;
  }
  // The down-sample's coordinates and the composite's rectangle are written
  // again at each render.
  bloom_pass::WriteCorners(quads_[kDownsample], 1, edge, edge, 0.0f, 0.0f);
  // The blur reads the work surface with coordinates from 0 to 1, the same in all four sets; the
  // tap constants set in Render tell them apart.
  bloom_pass::WriteCorners(quads_[kBlur], 4, edge, edge, 1.0f, 1.0f);
  bloom_pass::WriteCorners(quads_[kComposite], 1, 0.0f, 0.0f, 1.0f, 1.0f);
  return true;
}

// The old material goes before the renderer is checked, so without a renderer the pointer is null
// and Ready stays false.
bool CScreenBloom::CreateMaterial() {
  CRenderer* renderer = GetRenderer();
  if (material_ != nullptr) {
    material_->Release();
    material_ = nullptr;
  }
  if (renderer == nullptr) return false;
  MaterialDesc desc;
  MakeDescriptor8(0, &desc, CrcString(0, "ScreenBloomMtl"), bloom_pass::kBloomMaterialFlags, 0, nullptr);
  material_ = renderer->CreateMaterial(desc);
  if (material_ == nullptr) return false;
  const StatePair* kill_stages[kStateStages] = {bloom_pass::kKillStage, nullptr, nullptr, nullptr};
  const StatePair* blur_stages[kStateStages] = {bloom_pass::kBlurStage, bloom_pass::kBlurStage, bloom_pass::kBlurStage, bloom_pass::kBlurStage};
  states_[kDownsample] = renderer->FindStateBlock(block_flag::kOwnStates, bloom_pass::kOpaqueRender, kill_stages);
  states_[kBlur] = renderer->FindStateBlock(block_flag::kOwnStates, bloom_pass::kOpaqueRender, blur_stages);
  states_[kComposite] = renderer->FindStateBlock(block_flag::kOwnStates, bloom_pass::kAddRender, kill_stages);
  // Another kind of renderer has no work surface here: the cast gives null, and Render leaves
  // early for the same reason.
  auto* console = dynamic_cast<CConsoleRenderer*>(renderer);
  CTexture* work = console != nullptr ? console->GetSmallTexture() : nullptr;
  CTexture* back = renderer->GetBackBuffer();
  // Render looks this set up again each frame, but Ready needs it to be non-null before Render
  // gets that far.
  textures_[kDownsample] = renderer->FindTextureSet3(back, nullptr, nullptr, nullptr);
  textures_[kBlur] = renderer->FindTextureSet3(work, work, work, work);
  textures_[kComposite] = renderer->FindTextureSet3(work, nullptr, nullptr, nullptr);
  return true;
}

// Every pointer is nulled, so a second call does nothing more and Ready is false until the next
// Init. The shaders are kept.
void CScreenBloom::Release() {
  TraceCall("CScreenBloom::Release");
  for (CRenderPrimitive*& quad : quads_) {
    if (quad != nullptr) quad->Release();
    quad = nullptr;
  }
  if (material_ != nullptr) material_->Release();
  material_ = nullptr;
  // The interned blocks and sets belong to the level's tables, emptied
  // with it.
  for (int pass = 0; pass < kPasses; ++pass) {
    states_[pass] = nullptr;
    textures_[pass] = nullptr;
  }
}

// Render relies on this check and uses the pass arrays and the material without testing them
// again.
bool CScreenBloom::Ready() const {
  if (material_ == nullptr) return false;
  for (int pass = 0; pass < kPasses; ++pass)
    if (quads_[pass] == nullptr || shaders_[pass] == nullptr || states_[pass] == nullptr ||
        textures_[pass] == nullptr)
      return false;
  return true;
}

// With a 1280 x 720 back buffer and screen, the down-sample covers 128 x 128 pixels with
// coordinates up to (1280, 720), while the composite covers 1280 x 720 with coordinates up to 1.
// The caller must already have made sure of a renderer.
bool CScreenBloom::RefreshQuads() {
  CRenderer* renderer = GetRenderer();
  CRenderSurface* back = renderer->GetBackBuffer();
  if (back == nullptr) return false;
  const float edge = static_cast<float>(kWorkEdge);
  // The back buffer is addressed in texels.
  const float bw = static_cast<float>(back->width), bh = static_cast<float>(back->height);
  const float sw = static_cast<float>(renderer->ScreenWidth()), sh = static_cast<float>(renderer->ScreenHeight());
  return bloom_pass::WriteCorners(quads_[kDownsample], 1, edge, edge, bw, bh) &&
         bloom_pass::WriteCorners(quads_[kBlur], 4, edge, edge, 1.0f, 1.0f) &&
         bloom_pass::WriteCorners(quads_[kComposite], 1, sw, sh, 1.0f, 1.0f);
}

// Must run before DrawQuad for the same pass, since the three passes share the material. It
// overwrites every block and set slot, so nothing of the previous pass remains in them, and the
// shader goes into all five columns of the current render mode.
void CScreenBloom::UsePass(Pass pass, const TextureSet* set) {
  CRenderer* renderer = GetRenderer();
  for (const StateBlock*& b : material_->stateBlocks) b = states_[pass];
  for (const TextureSet*& t : material_->textureSets) t = set;
  if (auto* device = dynamic_cast<DeviceMaterial*>(material_))
    for (int column = 0; column < 5; ++column)
      device->SetShaderAt(static_cast<int>(renderer->RenderMode()), column, shaders_[pass]);
  renderer->SetObjectConstants(quads_[pass], material_, 0);
}

void CScreenBloom::DrawQuad(Pass pass, int times) {
  for (int i = 0; i < times; ++i) material_->Draw(*quads_[pass]);
}

// Every early return comes before PushRenderTarget, so the push and the pop always pair up.
void CScreenBloom::Render() {
  TraceCall("CScreenBloom::Render");
  if (enable == 0 || !Ready()) return;
  CRenderer* renderer = GetRenderer();
  auto* console = dynamic_cast<CConsoleRenderer*>(renderer);
  // This also catches a missing renderer, because casting a null pointer gives null; the code
  // below may then use the renderer freely.
  if (console == nullptr || console->GetSmallTexture() == nullptr) return;
  // UsePass hands the mode to SetShaderAt as an index, so only modes below 7 get through.
  if (renderer->RenderMode() >= 7) return;
  // 1. The back buffer of this frame (a new size is taken up at once).
  if (!RefreshQuads()) return;
  textures_[kDownsample] = renderer->FindTextureSet3(renderer->GetBackBuffer(), nullptr, nullptr, nullptr);
  if (textures_[kDownsample] == nullptr) return;
  ++renders;
  // 2. Into the work surface, cleared.
  console->PushRenderTarget();
  console->SetRenderTarget(console->GetSmallTexture(), nullptr);
  // Without the clear, pixels that the down-sample leaves unwritten would keep the previous
  // frame's blur.
  console->ClearColor(0);
  // 3. Down-sample.
  UsePass(kDownsample, textures_[kDownsample]);
  DrawQuad(kDownsample, 1);
  // 4. Blur: each draw reads what the one before left.
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  // One texel step, 1 / 128 = 0.0078125; the outer tap reaches 1.5 times as far, 0.01171875.
  const float du = 1.0f / static_cast<float>(kWorkEdge), dv = 1.0f / static_cast<float>(kWorkEdge);
  const float s = kOuterSpread;
  UsePass(kBlur, textures_[kBlur]);
  for (int i = 0; i < 3; ++i) {
    // Each weight is repeated over four components so that it can scale colour and alpha alike.
    // The three sum to 259 / 255, slightly above 1.
    const float w[4] = {kBlurWeights[i], kBlurWeights[i], kBlurWeights[i], kBlurWeights[i]};
    device.SetPixelConstant(4 + static_cast<uint32_t>(i), w);
  }
  const float centre[4] = {0, 0, 0, 0};
  // The middle register stays at zero for the whole blur, so it is set once; the loop changes only
  // the registers on either side of it.
  device.SetVertexConstants(bloom_pass::kFirstTapRegister + 1, centre, 1);
  // Groups 0 and 1 point opposite ways along one diagonal, groups 2 and 3 along the other. Both
  // taps of a group lie on the same side of the centre, so the opposite group is needed to balance
  // the shift.
  const float taps[4][2] = {{-du, -dv}, {du, dv}, {du, -dv}, {-du, dv}};
  const int half = kBlurDraws / 2;
  for (int group = 0; group < 4; ++group) {
    const float inner[4] = {taps[group][0], taps[group][1], 0, 0};
    const float outer[4] = {s * taps[group][0], s * taps[group][1], 0, 0};
    device.SetVertexConstants(bloom_pass::kFirstTapRegister + 0, inner, 1);
    device.SetVertexConstants(bloom_pass::kFirstTapRegister + 2, outer, 1);
    // The odd group takes the remainder, so a diagonal gets exactly kBlurDraws even for an odd
    // count: 12 splits into 6 and 6, 13 would split into 6 and 7.
    const int draws = group % 2 == 0 ? half : kBlurDraws - half;
    DrawQuad(kBlur, draws);
    blur_draws += static_cast<uint32_t>(draws);
  }
  // 5. Back to the screen.
  console->PopRenderTarget();
  // 6. Composite: colour times alpha added over the whole screen.
  UsePass(kComposite, textures_[kComposite]);
  // The small surface is stretched over the screen, and linear filtering smooths the enlarged
  // texels.
  DrawQuad(kComposite, 1);
}

// The key's hash picks the flag, and both keys then share the code that reads the value.
void CScreenBloom::ReadSetting(CPTree& tree, CPTreeScope* entry) {
  if (entry == nullptr) return;
  uint8_t* flag = nullptr;
  switch (entry->NameHash()) {
    case CrcStringConst("Enable"): flag = &enable; break;
    case CrcStringConst("IncludeFlat"): flag = &include_flat; break;
    default: return;
  }
  entry->ResetCursors();
  // The reader reports a missing value and one of another type.
  const CPTreeAtom* atom = tree.FindAtomOfType(entry, kPTreeTypeInteger, true);
  if (atom == nullptr) return;
  // The atom can be of another type, so the type is tested before GetInteger. Any non-zero integer
  // is stored as 1, so Enable(-3) is written back as Enable(1).
  const int32_t value = atom->AtomicType() == kPTreeTypeInteger ? atom->GetInteger() : 0;
  *flag = value != 0 ? 1 : 0;
}

std::string CScreenBloom::WriteSettings() const {
  std::string text = "BloomInfo()\n{\n";
  text += enable != 0 ? "\tEnable(1);\n" : "\tEnable(0);\n";
  text += include_flat != 0 ? "\tIncludeFlat(1);\n" : "\tIncludeFlat(0);\n";
  return text + "}\n\n";
}
