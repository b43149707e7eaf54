// The sky's atmospheric scattering: the constant block the dome and the
// distant scenery share, its upload, and the scattering programs that
// registered scenery materials take.
#include <cmath>

#include "core/debug/call_trace.h"
#include "effects/sky/sky.h"
#include "effects/sky/sky_programs.h"
#include "effects/sky/sky_scatter.h"
#include "platform/graphics/graphics_device.h"
#include "platform/graphics/shader_program_ids.h"
#include "render/material.h"
#include "render/scene_node.h"
#include "render/vorn_mesh.h"

namespace {

// Per channel red, green, blue (650, 570 and 475 nm).
constexpr float kRayleighTotal[3] = {0.00069713895f, 0.0011788902f, 0.002444547f};
// Each value is its channel's kRayleighTotal times 3/(16 pi), as red shows: 0.00069713895 x
// 0.0596831 = 0.0000416074. A change to one table needs the same change in the other.
constexpr float kRayleighAngular[3] = {0.000041607414f, 0.000070359834f, 0.00014589814f};
constexpr float kMieTotal[3] = {0.005740598f, 0.007399687f, 0.010514312f};
// The ratio of kMieTotal to this table differs by channel (about 4.30, 4.27 and 4.21), so one
// table cannot be had from the other by a single factor.
constexpr float kMieAngular[3] = {0.0013337876f, 0.0017344576f, 0.002497619f};
// A channel whose total extinction is this close to 0 takes this value for
// its reciprocal's divisor (same sign), so K7 stays finite.
constexpr float kExtinctionEpsilon = 1e-6f;

// Instruction counts: blend modes 0/1, 2, 3; opaque then alpha.
constexpr uint32_t kScatterInstructions[2][3] = {{40, 70, 72}, {40, 79, 79}};
constexpr uint32_t kDomeInstructions = 42;

// The material flags that keep a material's own programs.
constexpr uint32_t kRefusedFlags = 0x8 | 0x20 | 0x80 | 0x2000 | 0x4000 | 0x8000 | 0x10000;
constexpr uint32_t kAlphaFlag = 0x200;
// The render stages whose program slots take the scattering program.
constexpr int kScatterShaderRow = 4;

}  // namespace

// Touches no material, so CreateShaders can call it with made-up inputs to learn a program's id
// and length, while ApplyScatterShaders calls it with real ones. A refusal returns the defaults,
// with accepted false and program 0.
ScatterShaderChoice ChooseScatterShader(int32_t kind, uint32_t material_flags, uint32_t blend_word) {
  ScatterShaderChoice choice;
  if ((material_flags & kRefusedFlags) != 0 || (blend_word & 0xFF000000u) != 0) return choice;
  if (kind != 0 && kind != 1 && kind != 5) return choice;
  choice.accepted = true;
  choice.pass = kind == 1 ? 13 : 14;
  choice.blend_mode = blend_word & 3u;
  choice.spread_first_slots = kind == 0 && choice.blend_mode == 3;
  choice.alpha = (material_flags & kAlphaFlag) != 0 || kind == 5;
  choice.program = shader_program::SkyScatterVertexProgram(choice.alpha, choice.blend_mode);
  // Modes 0 and 1 share column 0, mode 2 takes column 1 and mode 3 column 2. An opaque material of
  // mode 3 therefore gets 72 instructions, and an alpha one of mode 2 gets 79.
  const uint32_t by_blend = choice.blend_mode >= 3 ? 2u : (choice.blend_mode == 2 ? 1u : 0u);
  choice.instructions = kScatterInstructions[choice.alpha ? 1 : 0][by_blend];
  return choice;
}

void ComputeScatterConstants(const ScatterSettings& s, float k[CSky::kScatterConstantCount][4]) {
  const float r = s.rayleigh, m = s.mie, g = s.hg;
  for (int c = 0; c < 3; ++c) {
    k[0][c] = s.sun_colour[c];
    k[1][c] = 0.3f;
    k[2][c] = r * kRayleighTotal[c];
    k[3][c] = m * kMieTotal[c];
    k[4][c] = r * kRayleighAngular[c];
    k[5][c] = m * kMieAngular[c];
    k[6][c] = k[2][c] + k[3][c];
    const float total = k[6][c];
    // With Rayleigh and Mie both 0 the total is 0, the divisor becomes 0.000001 and K7 about
    // 1000000 instead of infinity.
    const float divisor = std::fabs(total) < kExtinctionEpsilon ? std::copysign(kExtinctionEpsilon, total) : total;
    k[7][c] = 1.0f / divisor;
  }
  k[0][3] = s.sun_intensity;
  // Starts at 1 because the fourth float of K0 carries the sun's intensity.
  for (int i = 1; i <= 7; ++i) k[i][3] = 1.0f;
  // The phase function's terms in g, worked out once here. With g = 0 the row is 1, 1, 0, 1.
  const float one_minus_g2 = 1.0f - g * g;
  k[8][0] = one_minus_g2;
  k[8][1] = 1.0f + g;
  k[8][2] = 2.0f * g;
  k[8][3] = 1.0f;
  k[9][0] = 1.0f;
  k[9][1] = 1.442695f;
  k[9][2] = 0.5f;
  k[9][3] = 0.0f;
  k[10][0] = s.extinction;
  k[10][1] = s.in_scattering;
  k[10][2] = 0.0f;
  k[10][3] = 1.0f;
}

CSky::CSky() {
  UpdateScatterConstants();
  CreateShaders();
}

// The upload sends this stored block and not the settings, so a change to `scatter` has no effect
// on the device until this has run.
void CSky::UpdateScatterConstants() { ComputeScatterConstants(scatter, scatter_constants); }

void CSky::UploadScatterConstants() const {
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  for (uint32_t i = 0; i < kScatterConstantCount; ++i)
    device.SetVertexConstants(kScatterFirstRegister + i + platform::kVertexConstantRegisterBias, scatter_constants[i],
                              1);
}

void CSky::SetShaderConstants() { UploadScatterConstants(); }

// Fills only the empty slots, so repeated calls are cheap and a slot whose shader could not be
// made is tried again on the next call.
void CSky::CreateShaders() {
  // Made once; the shader manager keeps them for the run.
  if (dome_shader == nullptr) dome_shader = SkyProgramShader(shader_program::kSkyDomeVertexProgram, kDomeInstructions, 0x110, 0);
  for (int alpha = 0; alpha < 2; ++alpha)
    for (uint32_t blend = 1; blend <= 3; ++blend) {
      // Slots 0 to 2 are opaque and 3 to 5 alpha, each for blend modes 1 to 3; alpha with mode 2
      // lands in slot 4. ApplyScatterShaders must index in the same way.
      CShader*& shader = scatter_shaders[alpha * 3 + (blend - 1)];
      if (shader != nullptr) continue;
      // Kind 5 turns alpha on without the material flag and kind 1 leaves it off. Both are
      // accepted kinds, so the choice always carries a program.
      const ScatterShaderChoice choice = ChooseScatterShader(alpha != 0 ? 5 : 1, 0, blend);
      shader = SkyProgramShader(choice.program, choice.instructions, 0, 0);
    }
}

// Keeps the bare pointer and does not look for duplicates. The node has to outlive its entry,
// which stays until Reset empties the list.
bool CSky::AddScatterObject(VornObject* node) {
  if (node == nullptr || scatter_object_count >= kMaxScatterObjects) return false;
  scatter_objects[scatter_object_count++] = node;
  return true;
}

void CSky::RefreshScatterObjects() {
  TraceCall("CSky::RefreshScatterObjects");
  for (int i = 0; i < scatter_object_count; ++i) ApplyScatterShadersToTree(scatter_objects[i]);
  UpdateScatterConstants();
}

// Depth first, the node before its children. A child of another type is passed over together with
// everything below it.
void CSky::ApplyScatterShadersToTree(VornObject* node) {
  if (node == nullptr) return;
  ApplyScatterShaders(node->Renderable());
  for (VornBaseNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
    if (child->IsType(kTypeVornObject)) ApplyScatterShadersToTree(static_cast<VornObject*>(child));
}

void CSky::ApplyScatterShaders(VornMesh* mesh) {
  if (mesh == nullptr) return;
  CreateShaders();
  const CMaterial* previous = nullptr;
  for (int i = 0; i < mesh->PrimitiveCount(); ++i) {
    CMaterial* material = mesh->GetMaterial(i);
    // Neighbouring primitives often share a material. It must not be judged twice in a row:
    // SetDrawList has by then moved it to 13 or 14, kinds that are refused, and a refusal ends the
    // walk.
    if (material == nullptr || material == previous) continue;
    previous = material;
    const ScatterShaderChoice choice =
        ChooseScatterShader(material->GetDrawList(), material->materialFlags, material->options);
    if (!choice.accepted) return;
    material->SetDrawList(static_cast<int>(choice.pass));
    if (choice.spread_first_slots) {
      for (const StateBlock*& block : material->stateBlocks) block = material->stateBlocks[0];
      for (const TextureSet*& set : material->textureSets) set = material->textureSets[0];
    }
    const uint32_t by_blend = choice.blend_mode >= 3 ? 2u : (choice.blend_mode == 2 ? 1u : 0u);
    // Same layout as in CreateShaders, with mode 0 sharing mode 1's slot: alpha with mode 3 gives
    // 3 + 2 = 5.
    CShader* shader = scatter_shaders[(choice.alpha ? 3 : 0) + by_blend];
    if (auto* device = dynamic_cast<DeviceMaterial*>(material))
      for (int column = 0; column < 5; ++column) device->SetShaderAt(kScatterShaderRow, column, shader);
  }
}
