// Render modes, shader selection and the constants every draw sends.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/debug/log.h"
#include "render/geometry_buffer.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/shader_manager.h"

namespace {

platform::IGraphicsDevice& Device() { return platform::GraphicsDevice(); }

void Upload(uint32_t slot, float x, float y, float z, float w) {
  const float v[4] = {x, y, z, w};
  Device().SetVertexConstants(slot, v, 1);
}

// Limits each component to 0 to 1 before sending, so a light colour of 1.5 arrives as 1.
void UploadPixel(uint32_t reg, const float* colour) {
  float v[4];
  for (int i = 0; i < 4; ++i) v[i] = std::clamp(colour[i], 0.0f, 1.0f);
  Device().SetPixelConstant(reg, v);
}

// Stands in when neither the caller nor an earlier load gave a layout. It is static so that the
// returned reference stays valid.
const platform::VertexLayout& EmptyLayout() {
  static const platform::VertexLayout layout{};
  return layout;
}

}  // namespace

// Handed out by reference, so callers change the word in place. SetRenderMode reads it on entering
// mode 5: zero selects the second shadow block, nonzero the default block, and bit 0x4 then sets
// the w of register 145 to 0.
uint32_t& CRenderer::ShadowModeWord() {
  static uint32_t word = 0;
  return word;
}

float& CRenderer::ShadowExtrusion() {
  static float length = 100.0f;
  return length;
}

void CRenderer::SetShadowShaders(CShader* first, CShader* second, CShader* firstAlternate,
                                 CShader* secondAlternate) {
  shadow_shaders_[0] = first;
  shadow_shaders_[1] = second;
  shadow_shaders_[2] = firstAlternate;
  shadow_shaders_[3] = secondAlternate;
}

// Builds the blocks from state and value lists that end in a pair of zeros. It has to run before
// mode 5 is entered or left, because SetRenderMode applies blocks 1 and 2 as they stand.
void CRenderer::MakeShadowBlocks() {
  using namespace render_state;
  static const StatePair kFirst[] = {{kFog, 0}, {kStencil, 1}, {kDepthClip, 0x10}, {0, 0}};
  static const StatePair kSecond[] = {{kAlphaBlend, 1},     {kBlendOperation, 0xF006}, {kSourceBlend, 1},
                                      {kDestinationBlend, 1}, {kDepthFunction, 0x204},  {kTwoSidedLighting, 1},
                                      {kCullMode, 0},       {kDepthWrite, 0},          {kDepthTest, 1},
                                      {kFog, 0},            {kDepthClip, 0x10},        {kTargetMultisample, 2},
                                      {0, 0}};
  // The block that ends the pass restates three defaults: it interns to
  // the empty description, so the flush after it returns every shadow
  // state to its default.
  static const StatePair kRestore[] = {{kCullMode, 0x900}, {kBlendOperation, 0x8006}, {kTargetMultisample, 0}, {0, 0}};
  shadow_blocks_[0] = FindStateBlock(block_flag::kOwnStates, kFirst, nullptr);
  shadow_blocks_[1] = FindStateBlock(block_flag::kOwnStates, kSecond, nullptr);
  shadow_blocks_[2] = FindStateBlock(block_flag::kOwnStates, kRestore, nullptr);
}

// Works in two halves: the first switch undoes what the old mode set, the second sets up the new
// one. A state locked in the second switch needs its unlock in the first, or it stays locked in
// later modes. The current mode again, or a mode above 6, changes nothing.
void CRenderer::SetRenderMode(uint32_t mode) {
  using namespace render_state;
  if (mode == render_mode_ || mode > 6) return;
  switch (render_mode_) {
    case 0:
    case 4: SetRenderFlags(0); break;
    case 1:
      SetRenderFlags(0);
      UnlockState(kSpecular);
      break;
    case 2:
      SetRenderFlags(0);
      for (uint32_t s : {kAlphaBlend, kSourceBlend, kDestinationBlend, kBlendOperation, kDepthBias, kColourWrite, kDepthWrite})
        UnlockState(s);
      break;
    case 3:
      for (uint32_t s : {kAlphaBlend, kSourceBlend, kDestinationBlend}) UnlockState(s);
      break;
    case 5:
      // Entry locks fog only when the shadow mode word is nonzero. The unlock does not test the
      // word, which may have changed since.
      UnlockState(kFog);
      // Puts w back to 1, since entry may have sent 0 for it.
      Upload(145, sun_direction_[0], sun_direction_[1], sun_direction_[2], 1.0f);
      ApplyStateBlock(shadow_blocks_[2]);
      break;
    case 6:
      SetRenderFlags(0);
      for (uint32_t s : {kDepthBias, kDepthWrite, kAlphaBlend, kSourceBlend, kDestinationBlend}) UnlockState(s);
      break;
    default: break;
  }
  render_mode_ = mode;
  // Modes other than 0 start with fixed function off. Mode 0 keeps whichever is active until a
  // shader is selected.
  if (mode != 0) SetFixedFunction(false);
  switch (mode) {
    case 0:
    case 4: SetRenderFlags(10); break;
    case 1:
      SetRenderFlags(24);
      LockState(kSpecular, 1);
      break;
    case 2:
      SetRenderFlags(6);
      LockState(kAlphaBlend, 1);
      LockState(kSourceBlend, 1);
      LockState(kDestinationBlend, 1);
      LockState(kBlendOperation, 0x8006);
      LockState(kDepthBias, 1);
      LockState(kColourWrite, 0x10101);
      LockState(kDepthWrite, 0);
      break;
    case 3:
      LockState(kAlphaBlend, 1);
      LockState(kSourceBlend, 0x306);
      LockState(kDestinationBlend, 0x300);
      SetRenderFlags(0);
      break;
    case 5:
      if (ShadowModeWord() != 0) {
        shadow_pair_ = 0;
        LockState(kFog, 0);
        ApplyStateBlock(default_block_);
        ApplyTextureSet(empty_texture_set_);
        Upload(145, sun_direction_[0], sun_direction_[1], sun_direction_[2], (ShadowModeWord() & 0x4) ? 0.0f : 1.0f);
      } else {
        shadow_pair_ = 1;
        ApplyStateBlock(shadow_blocks_[1]);
        ApplyTextureSet(empty_texture_set_);
      }
      break;
    case 6:
      LockState(kDepthBias, 2);
      LockState(kDepthWrite, 0);
      LockState(kAlphaBlend, 1);
      LockState(kSourceBlend, 1);
      LockState(kDestinationBlend, 1);
      SetRenderFlags(8);
      break;
    default: break;
  }
}

// Makes a shader current, or turns to fixed function for null. Fixed function has to be switched
// off before the program is loaded: the switch forgets the last vertex layout, which
// LoadVertexProgram then records anew.
void CRenderer::SelectShader(CShader* shader, const platform::VertexLayout* table) {
  current_shader_ = shader;
  if (!shader) {
    SetFixedFunction(true);
    return;
  }
  SetFixedFunction(false);
  Device().SetShaderFeatures(shader->flags);
  if (shader->vertex_entry) LoadVertexProgram(shader->vertex_entry, table);
  if (shader->pixel_definition != current_pixel_definition_) {
    current_pixel_definition_ = shader->pixel_definition;
    Device().SetPixelShader(shader->pixel_definition);
    // Bit 0x4 stands for the light colours in pixel constants, which ApplyMaterialConstants sends
    // again after a change of pixel shader.
    dirty_flags_ |= 0x4;
  }
  // Marks the light set's colour (0x8) and the inverse sun colour (0x10) to be sent again for the
  // new shader.
  dirty_flags_ |= 0x18;
}

// Forgets which programs are loaded without touching device memory. Every entry has to be marked
// not resident before the count is cleared, or a later load would trust an address that another
// program has since taken.
void CRenderer::EvictPrograms() {
  for (uint32_t i = 0; i < resident_count_; ++i) resident_programs_[i]->load_address = VertexProgramEntry::kNotResident;
  resident_count_ = 0;
  program_slots_used_ = 0;
}

// Programs are placed one after another, and when the next does not fit, all are evicted and
// filling restarts at slot 0. With 20 slots free, a program of 30 evicts the rest and loads at 0.
// For the program already current the call returns at once and ignores the table; BindGeometry
// then selects the geometry's layout.
void CRenderer::LoadVertexProgram(VertexProgramEntry* program, const platform::VertexLayout* table) {
  if (!program || program == current_program_) return;
  if (program->instruction_count > platform::kVertexProgramMemory) {
    LOG_ERROR(logcat::kRender, "vertex program %u of %u slots refused: program memory holds %u", program->program_id,
              program->instruction_count, platform::kVertexProgramMemory);
    return;
  }
  const bool resident = program->load_address != VertexProgramEntry::kNotResident;
  // Comparing with the free slots is sound because a program is added only when it fits, so the
  // used count stays within the memory and the subtraction cannot wrap.
  if (!resident && program->instruction_count > platform::kVertexProgramMemory - program_slots_used_) EvictPrograms();
  if (program->load_address == VertexProgramEntry::kNotResident) {
    resident_programs_[resident_count_++] = program;
    program->load_address = program_slots_used_;
    program_slots_used_ += program->instruction_count;
    Device().LoadVertexProgram(program->Desc(), program->load_address);
  }
  // Without a table the last layout stays in use.
  const platform::VertexLayout* layout = table ? table : last_attribute_table_;
  if (table) last_attribute_table_ = table;
  Device().SelectVertexProgram(program->load_address, layout ? *layout : EmptyLayout());
  current_program_ = program;
}

// Switches between fixed function and vertex programs, and drops the cached state that the other
// side would make stale. A call for the side already active does nothing.
void CRenderer::SetFixedFunction(bool on) {
  if ((fixed_function_ != 0) == on) return;
  platform::IGraphicsDevice& device = Device();
  if (on) {
    // Programs count as gone from here on, so the next shader has to load its program again. The
    // current shader and program are cleared with them, or the early return in LoadVertexProgram
    // would skip that load.
    EvictPrograms();
    current_shader_ = nullptr;
    current_program_ = nullptr;
    last_attribute_table_ = nullptr;
    MarkBoundResources();
    if (current_pixel_definition_) {
      device.SetPixelShader(nullptr);
      current_pixel_definition_ = nullptr;
      dirty_flags_ |= 0x4;
    }
    device.SetConstantMode(platform::ConstantMode::k96);
    // 0x63 joins 0x3, which makes UploadCameraConstants send the matrices, with 0x20 and 0x40,
    // which make SetConstantColourAttributes restate the two default colours.
    matrix_dirty_ |= 0x63;
    fixed_function_ = 1;
    // Format 0 makes BindGeometry select the vertex format again for the next geometry with a
    // nonzero one.
    last_fixed_format_ = 0;
    SetRenderFlags(0);
  } else {
    last_attribute_table_ = nullptr;
    // Detaches the vertex streams, so the next BindGeometry has to set those it needs.
    for (uint32_t s = 0; s < platform::kVertexStreams; ++s) device.SetStreamSource(s, platform::ResourceHandle{}, 0, 0);
    device.SetConstantMode(platform::ConstantMode::k192);
    fixed_function_ = 0;
  }
  // A negative count means the staged matrices were already sent. Turning it positive sends them
  // again, since the two sides take them differently: as a world transform or as vertex constants.
  if (staged_count_ < 0) staged_count_ = -staged_count_;
}

// Stages each matrix as three registers: register r gathers element r of the four columns, with
// the offset added to the translation in w. At 32 matrices this fills 96 registers. A count of 0
// succeeds and leaves the earlier staging; a null pointer with a positive count, or a negative
// count, fails. draw_world_ takes the first matrix without the offset.
bool CRenderer::PushMatrixConstantsOffset(const Matrix44* matrices, int count, const float offset[3]) {
  if (!matrices || count <= 0) return count == 0;
  if (count > 32) {
    LOG_ERROR(logcat::kRender, "%d matrices to stage refused (the staging area holds 32)", count);
    return false;
  }
  draw_world_ = matrices[0];
  for (int i = 0; i < count; ++i) {
    const float* m = matrices[i].m;
    for (int r = 0; r < 3; ++r) {
      float* reg = staged_constants_[i * 3 + r];
      reg[0] = m[r];
      reg[1] = m[4 + r];
      reg[2] = m[8 + r];
      reg[3] = m[12 + r] + (offset ? offset[r] : 0.0f);
    }
  }
  staged_count_ = count * 3;
  return true;
}

bool CRenderer::PushMatrixConstants(const Matrix44* matrices, int count) {
  return PushMatrixConstantsOffset(matrices, count, nullptr);
}

// Stages a single matrix, and here the offset must not be null. The count is set to end at matrix
// k, so matrices are staged in rising order: k = 2 leaves 9 registers to send, but a later k = 0
// would cut that to 3.
void CRenderer::StageMatrixWithOffset(int k, const Matrix44& matrix, const float offset[3]) {
  if (k < 0 || k >= 32) return;
  for (int r = 0; r < 3; ++r) {
    float* reg = staged_constants_[k * 3 + r];
    reg[0] = matrix.m[r];
    reg[1] = matrix.m[4 + r];
    reg[2] = matrix.m[8 + r];
    reg[3] = matrix.m[12 + r] + offset[r];
  }
  staged_count_ = k * 3 + 3;
}

// Sends staged matrices once: the count turns negative afterwards, and a count of 0 or below
// returns early.
void CRenderer::UploadStagedConstants(bool oneRegister) {
  if (staged_count_ <= 0) return;
  if (fixed_function_) {
    // Fixed function uses only the first staged matrix. The loop turns its three registers back
    // into columns, and the missing fourth row becomes 0, 0, 0, 1.
    float world[16] = {};
    for (int i = 0; i < 4; ++i)
      for (int r = 0; r < 3; ++r) world[i * 4 + r] = staged_constants_[r][i];
    world[15] = 1.0f;
    Device().SetTransform(platform::TransformSlot::kWorld, world);
  } else {
    Device().SetVertexConstants(0, &staged_constants_[0][0], oneRegister ? 1u : static_cast<uint32_t>(staged_count_));
  }
  staged_count_ = -staged_count_;
}

// Sends the camera matrices when either bit of 0x3 is set, then clears both. The registers are
// also filled in fixed function, next to the transforms. The view (168 to 170) and projection (175
// to 177) are transposed into rows, while the combined matrix (171 to 174) goes out as stored.
void CRenderer::UploadCameraConstants() {
  if (!(matrix_dirty_ & 0x3)) return;
  platform::IGraphicsDevice& device = Device();
  const RendererViewState& v = view_state_;
  if (fixed_function_) {
    device.SetTransform(platform::TransformSlot::kProjection, v.projectionMatrix.m);
    device.SetTransform(platform::TransformSlot::kView, v.viewMatrix.m);
  }
  device.SetVertexConstants(171, v.combinedMatrix.m, 4);
  float view[12];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) view[i * 4 + j] = v.viewMatrix.m[j * 4 + i];
  device.SetVertexConstants(168, view, 3);
  float projection[12];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) projection[i * 4 + j] = v.projectionMatrix.m[j * 4 + i];
    projection[i * 4 + 3] = 0.0f;
  }
  device.SetVertexConstants(175, projection, 3);
  matrix_dirty_ &= ~0x3u;
}

// Brings textures, states and constants up to date for one draw, skipping most of what has not
// changed. The shader has to be selected first, because the staged matrices take a different path
// in fixed function.
void CRenderer::ApplyMaterialConstants(CMaterial* material, uint32_t selectors, uint32_t lights) {
  static constexpr uint32_t kBase[7] = {0, 1, 3, 0, 3, 0, 2};
  static constexpr uint32_t kStride[7] = {0, 0, 1, 0, 0, 0, 0};
  const uint32_t mode = render_mode_ < 7 ? render_mode_ : 0;
  // Only mode 2 counts the lights: with 2 lights it uses slot 3 + 2 = 5. Modes 4 and 6 use slots 3
  // and 2 whatever the lights, and the result is held to the last slot.
  const uint32_t slot = std::min<uint32_t>(kBase[mode] + kStride[mode] * lights, CMaterial::kPassSlots - 1);
  const TextureSet* set = material->textureSets[slot];
  if (set && set != current_texture_set_) ApplyTextureSet(set);
  const StateBlock* block = material->stateBlocks[slot];
  const uint8_t fading = TintAlpha() < 255 ? 1 : 0;
  if (block && block != current_block_) {
    ApplyStateBlock(block);
  } else if (fading != state_tables_.fading) {
    ApplyFade(fading);
  }
  UploadStagedConstants(false);
  if (selectors != shader_selector_word_) SetShaderSelectors(selectors ^ shader_selector_word_, selectors);
  if (mode != 1 && mode != 2 && (!colour_sent_ || tint_ != last_tint_sent_ || material->colour != last_colour_sent_)) {
    // Compared before last_tint_sent_ is overwritten below, or the change would be lost.
    const bool alphaChanged = !colour_sent_ || (tint_ >> 24) != (last_tint_sent_ >> 24);
    colour_sent_ = true;
    last_tint_sent_ = tint_;
    last_colour_sent_ = material->colour;
    float colour[4];
    for (int c = 0; c < 4; ++c) {
      const int shift = c == 3 ? 24 : 16 - 8 * c;  // red, green, blue, alpha
      const float t = static_cast<float>((tint_ >> shift) & 0xFFu);
      const float m = static_cast<float>((material->colour >> shift) & 0xFFu);
      // 65025 is 255 times 255, so a tint of 128 on a material channel of 255 gives about 0.502
      // before scale and bias.
      colour[c] = t * m / 65025.0f * colour_scale_[c] + colour_bias_[c];
    }
    Device().SetVertexConstants(182, colour, 1);
    if (alphaChanged) {
      object_alpha_ = static_cast<uint8_t>(tint_ >> 24);
      SetStateValue(render_state::kAlphaReference, state_tables_.render[render_state::kAlphaReference].applied);
      ListRenderState(render_state::kAlphaReference);
    }
  }
  // render_flags_[4] masks the dirty bits that matter in this mode. Each group below clears only
  // its own bit, so a group the mode does not use stays marked for a later one.
  if (dirty_flags_ & render_flags_[4]) {
    // A light set number out of range falls back to set 1.
    const uint16_t setIndex = current_light_set_ >= kLightSetCount ? 1 : current_light_set_;
    const LightSet& lightSet = light_sets_[setIndex];
    if (render_flags_[1]) {
      Device().SetVertexConstants(146, lightSet.colour, 1);
      UploadPixel(2, lightSet.colour);
      dirty_flags_ &= ~0x8u;
    }
    if (render_flags_[0]) {
      // A channel of 0 uses 1, which avoids a division by zero.
      const float inverse[4] = {sun_colour_[0] != 0 ? 1.0f / sun_colour_[0] : 1.0f,
                                sun_colour_[1] != 0 ? 1.0f / sun_colour_[1] : 1.0f,
                                sun_colour_[2] != 0 ? 1.0f / sun_colour_[2] : 1.0f, 1.0f};
      UploadPixel(4, inverse);
      dirty_flags_ &= ~0x10u;
    }
    if (lightSet.count == 0) {
      dirty_flags_ &= ~0x6u;
    } else {
      if (render_flags_[3]) {
        // Up to four lights are packed as position and colour pairs. Empty entries leave no gap:
        // lights in entries 0 and 3 fill registers 147 to 150.
        float registers[8][4] = {};
        uint32_t n = 0;
        for (const LightRecord* light : lightSet.lights) {
          if (!light || n >= 4) continue;
          std::memcpy(registers[2 * n], light->position, sizeof light->position);
          std::memcpy(registers[2 * n + 1], light->colour, sizeof light->colour);
          ++n;
        }
        Device().SetVertexConstants(147, &registers[0][0], 2 * n);
        dirty_flags_ &= ~0x2u;
      }
      if (render_flags_[2]) {
        uint32_t i = 0;
        for (const LightRecord* light : lightSet.lights) {
          if (light) UploadPixel(4 + i++, light->colour);
        }
        dirty_flags_ &= ~0x4u;
      }
    }
  }
  if (mode == 0 || mode == 4) {
    const float p = plane_value_;
    float b = 0.0f;
    // For a plane value of 3.7, b is 3 and a is 0.3 - 1/255, about 0.296; the register then holds
    // about 0.992, 0.369, 0.406 and 0.296. Above 9 the step stays at 9, and for 0 or less a is
    // clamped to 0.
    if (p != 0.0f) b = std::min(std::trunc(p), 9.0f);
    const float a = std::clamp(b * 0.1f - 1.0f / 255.0f, 0.0f, 1.0f);
    Upload(183, 253.0f / 255.0f, p * 0.1f - 0.001f, std::clamp(a + 0.11f, 0.0f, 1.0f), a);
    plane_value_sent_ = p;
  }
}

void CRenderer::SetObjectConstants(CRenderPrimitive* item, CMaterial* material, uint32_t lights) {
  CShader* shader = override_shader_on_ ? override_shader_ : material->GetShader(render_mode_, lights);
  // Makes the next SetEntryConstants call its node's DrawItem even if that node was the last one
  // drawn.
  last_node_drawn_ = nullptr;
  const platform::VertexLayout* table = item && item->geometry ? item->geometry->attributeTable : nullptr;
  // After fixed function is switched off by a mode change, a null shader can equal a null current
  // one. The second test still returns to fixed function then.
  if (shader != current_shader_ || (!shader && !fixed_function_)) SelectShader(shader, table);
  UploadCameraConstants();
  ApplyMaterialConstants(material, item ? item->shaderSelectors : 0, lights);
}

// Prepares a queued entry; item and its node must not be null. DrawItem runs once for consecutive
// entries of the same node, and before ApplyMaterialConstants, so that matrices it stages are sent
// with this draw.
void CRenderer::SetEntryConstants(const ::DrawEntry& entry, uint32_t lights, CRenderPrimitive* item,
                                  CMaterial* material) {
  CShader* shader = override_shader_on_ ? override_shader_ : material->GetShader(render_mode_, lights);
  if (shader != current_shader_ || (!shader && !fixed_function_))
    SelectShader(shader, item->geometry ? item->geometry->attributeTable : nullptr);
  SelectLightSet(entry.lightSet);
  if (entry.node != last_node_drawn_) {
    last_node_drawn_ = entry.node;
    entry.node->DrawItem(entry);
  }
  tint_ = entry.tint;
  plane_value_ = entry.planeValue;
  entry_distance_ = entry.distance;
  const uint32_t own = material->colour;
  // ApplyMaterialConstants reads the colour from the material, so the entry's colour is lent to it
  // for the call and the material's own is put back afterwards.
  material->colour = entry.colour;
  ApplyMaterialConstants(material, item->shaderSelectors, lights);
  material->colour = own;
}

void CRenderer::DrawPrimitive(CRenderPrimitive& primitive, CMaterial* material) {
  if (!material) return;
  // A material without a shader for the mode is not drawn in it.
  if (!override_shader_on_ && !material->GetShader(render_mode_, 0) && !material->FixedFunction()) return;
  SetObjectConstants(&primitive, material, 0);
  material->Draw(primitive);
}

// The low 16 bits hold eight 2-bit fields, each sent as 62 plus its value in registers 156 and
// 157; bits 16 to 19 give a scale of 2^(s - 5) in register 155. The word 0x50006 gives scale 1 and
// the fields 64, 63, 62 and so on. Only registers whose bits changed need sending.
void CRenderer::SetShaderSelectors(uint32_t changedBits, uint32_t word) {
  float values[12] = {};
  for (int i = 0; i < 8; ++i) values[4 + i] = static_cast<float>(62 + ((word >> (2 * i)) & 0x3u));
  if (changedBits & 0xF0000u) {
    values[0] = std::ldexp(1.0f, static_cast<int>((word >> 16) & 0xFu) - 5);
    if (changedBits & 0xFFFFu) {
      Device().SetVertexConstants(155, values, 3);
    } else {
      Device().SetVertexConstants(155, values, 1);
    }
  } else {
    Device().SetVertexConstants(156, values + 4, 2);
  }
  shader_selector_word_ = word;
}

// Stamps the blocks of the last draw with the frame's fence and gives up the references taken in
// BindGeometry. The stamp comes first, because the release may drop the last reference.
void CRenderer::MarkBoundResources() {
  for (uint32_t i = 0; i < bound_count_; ++i) {
    if (!bound_blocks_[i]) break;
    bound_blocks_[i]->lockWord = frame_fence_;
    bound_blocks_[i]->Release();
    bound_blocks_[i] = nullptr;
  }
  bound_count_ = 0;
}

void CRenderer::BindGeometry(CGeometryBuffer* g) {
  if (!g) return;
  MarkBoundResources();
  platform::IGraphicsDevice& device = Device();
  for (uint32_t s = 0; s < 2; ++s) {
    const CGeometryBuffer::Stream& stream = g->streams[s];
    if (!stream.block) continue;
    stream.block->AddRef();  // held until it is fenced
    bound_blocks_[bound_count_++] = stream.block;
    // Unindexed geometry starts its stream at its own offset, so DrawVertices can begin at vertex
    // 0. Indexed geometry binds from the block's start.
    const uint32_t first = g->indexBlock ? 0 : stream.offset;
    device.SetStreamSource(s, stream.block->buffer, stream.block->bufferOffset + first, stream.stride);
  }
  if (fixed_function_) {
    if (g->deviceVertexFormat != last_fixed_format_) {
      device.SelectFixedFunction(g->deviceVertexFormat);
      last_fixed_format_ = g->deviceVertexFormat;
    }
  } else if (g->attributeTable && g->attributeTable != last_attribute_table_ && current_program_) {
    device.SelectVertexProgram(current_program_->load_address, *g->attributeTable);
    last_attribute_table_ = g->attributeTable;
  }
}

// An item without its own diffuse or specular colour needs a constant: white or zero. An item that
// has one sets the dirty bit, so the constant is sent once for the next item without it, and not
// again while such items follow each other.
void CRenderer::SetConstantColourAttributes(const CRenderPrimitive& item) {
  platform::IGraphicsDevice& device = Device();
  if (item.formatWord & 0x10u) {
    matrix_dirty_ |= 0x20;
  } else if (matrix_dirty_ & 0x20) {
    device.SetVertexData4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
    matrix_dirty_ &= ~0x20u;
  }
  if (item.formatWord & 0x20u) {
    matrix_dirty_ |= 0x40;
  } else if (matrix_dirty_ & 0x40) {
    device.SetVertexData4f(3, 0.0f, 0.0f, 0.0f, 0.0f);
    matrix_dirty_ &= ~0x40u;
  }
}

void CRenderer::DrawItemGeometry(CRenderPrimitive& item) {
  CGeometryBuffer* g = item.geometry;
  if (!g || g->primitiveCount == 0) return;
  BindGeometry(g);
  SetConstantColourAttributes(item);
  const auto type = static_cast<platform::Primitive>(g->devicePrimitiveType);
  // Without both an index count and an index block, the vertices are drawn in their stored order.
  if (item.indexCount != 0 && g->indexBlock) {
    Device().DrawIndexedVertices(type, item.indexCount, g->indexBlock->data);
  } else {
    Device().DrawVertices(type, 0, item.VertexCount());
  }
}

CGeometryBuffer* CRenderer::CreateGeometryBuffer() { return NewDynamicGeometryBuffer(); }
