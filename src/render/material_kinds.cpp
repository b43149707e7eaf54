/*
 * Turns material descriptions into concrete kinds. CreateMaterialOfType picks a class by the type
 * byte and runs its SetDescription, which typically edits a local copy of the description, chooses
 * a base state block, calls CMaterial::SetDescription, replaces texture sets and ends in
 * BuildPasses. Blocks shared between materials live in one KindStates, which
 * CreateMaterialSharedStates has to fill before such descriptions are set, or the kinds find null
 * there. Kinds with moving or per-draw values override Draw to send their constants and then hand
 * over to DeviceMaterial::Draw. ReleaseMaterialLevelState drops the noise texture and the blocks
 * made on first use.
 */
#include "render/material_kinds.h"

#include <cstring>
#include <utility>

#include "core/debug/log.h"
#include "core/time/clock.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/shader_manager.h"
#include "render/state_cache.h"
#include "render/state_tables.h"
#include "render/water_effect.h"

namespace {

using namespace material_stage;

// Render-state lists of the kinds (sorted by index).
constexpr StatePair kR39[] = {{39, 1}, {0, 0}};
constexpr StatePair kTest10[] = {{12, 1}, {18, 0x204}, {19, 10}, {0, 0}};
constexpr StatePair kTest0[] = {{12, 1}, {18, 0x204}, {19, 0}, {0, 0}};
constexpr StatePair kTest200[] = {{12, 1}, {18, 0x204}, {19, 200}, {0, 0}};
constexpr StatePair kAdditive[] = {{12, 0}, {14, 0x302}, {15, 1}, {0, 0}};
constexpr StatePair kBlend200[] = {{12, 1}, {13, 1}, {19, 200}, {0, 0}};
constexpr StatePair kR39Rgb[] = {{13, 1}, {18, 0x204}, {39, 1}, {54, 0x00010101}, {59, 1}, {0, 0}};
constexpr StatePair kFixed[] = {{2, 0x900}, {3, 0x1D01}, {6, 1},      {7, 1},  {9, 0},  {12, 0}, {13, 0},
                                {14, 0x302}, {15, 0x303}, {20, 0}, {36, 0}, {42, 1}, {0, 0}};
constexpr StatePair kTranslucent[] = {{9, 2}, {12, 0}, {39, 1}, {0, 0}};
constexpr StatePair kPreset[] = {{6, 0}, {7, 0}, {13, 1}, {20, 0}, {36, 0}, {0, 0}};
constexpr StatePair kVolume[] = {{12, 1}, {19, 1}, {0, 0}};
// Stage descriptions of the kinds.
constexpr StatePair kAlphaKill[] = {{26, 4}, {0, 0}};
constexpr StatePair kFixedStage[] = {{1, 4},  {2, 2},  {3, 1},  {4, 4},  {5, 2},  {6, 1},  {12, 0},
                                     {13, 1}, {14, 1}, {17, 2}, {18, 2}, {19, 2}, {25, 0}, {0, 0}};

// Of these pointers only noise is held with a reference that is released here. The blocks are
// plain pointers to what the renderer's look-ups return, so clearing the struct frees none of
// them.
struct KindStates {
  const StateBlock* layer[9] = {};     // L1-L9
  const StateBlock* surface[12] = {};  // S1-S12
  const StateBlock* extra[4] = {};     // D1-D4
  const StateBlock* preset = nullptr;  // P1
  const StateBlock* flipbook[4] = {};  // type 13 and 14, flags-byte bit 4 clear and set
  CShader* presetShaders[2] = {};
  // First-use blocks.
  const StateBlock* reorder = nullptr;
  const StateBlock* volume[2] = {};
  CTexture* noise = nullptr;
  bool made = false;
};

KindStates& States() {
  static KindStates states;
  return states;
}

// Stages left out are passed as null. Without a renderer the result is null, which the first-use
// blocks take as not made yet, so the next material tries again.
const StateBlock* Block(uint8_t flags, const StatePair* list, const StatePair* s0, const StatePair* s1 = nullptr,
                        const StatePair* s2 = nullptr, const StatePair* s3 = nullptr) {
  CRenderer* renderer = GetRenderer();
  if (!renderer) return nullptr;
  const StatePair* stages[kStateStages] = {s0, s1, s2, s3};
  return renderer->FindStateBlock(flags, list, stages);
}

const StateBlock* WithFlags(const StateBlock* block, uint8_t flags) {
  CRenderer* renderer = GetRenderer();
  return renderer ? renderer->StateBlockWithFlags(block, flags) : block;
}

// The four stage patterns of L1-L4 / S1-S4 / L6-L9 / S5-S8.
void FourBlocks(const StateBlock** out, const StatePair* list) {
  // The index works as two bits: adding 1 clamps stage 0 and adding 2 clamps stage 2, while stage
  // 1 wraps and stage 3 clamps in all four. The layer kind picks its entry by this sum.
  out[0] = Block(8, list, kWrap, kWrap, kWrap, kClamp);
  out[1] = Block(8, list, kClamp, kWrap, kWrap, kClamp);
  out[2] = Block(8, list, kWrap, kWrap, kClamp, kClamp);
  out[3] = Block(8, list, kClamp, kWrap, kClamp, kClamp);
}

bool Bit(uint32_t word, int bit) { return ((word >> bit) & 1u) != 0; }
uint32_t LightingModeOf(uint32_t flags) { return flags & 3u; }
// Rotates the lighting mode down by one: 0 becomes 3, 1 becomes 0, 2 becomes 1 and 3 becomes 2. A
// test for Mapped == 2 is therefore a test for lighting mode 3.
uint32_t Mapped(uint32_t flags) {
  static constexpr uint32_t kMapped[4] = {3, 0, 1, 2};
  return kMapped[flags & 3u];
}

// The option bits decide which positions are asked for, not the count, so a position past the
// array has to come back as null.
CTexture* TextureAt(const MaterialDesc& d, int i) {
  return i >= 0 && i < MaterialDesc::kTextures ? d.textures[i] : nullptr;
}

// Positions of the description's textures in their order: the base texture
// (count not 0), map B (option 3), map A (option 5).
struct Order {
  int mapB = -1;
  int mapA = -1;
  int next = 0;
};
// With a base texture and options 3 and 5 set, mapB is 1, mapA is 2 and next is 3; without a base
// texture each is one lower. A position of -1 means the map is absent, and next is where a kind
// continues reading.
Order Walk(const MaterialDesc& d) {
  Order o;
  o.next = d.count != 0 ? 1 : 0;
  if (Bit(d.options, 3)) o.mapB = o.next++;
  if (Bit(d.options, 5)) o.mapA = o.next++;
  return o;
}

const TextureSet* Set4(CTexture* a, CTexture* b, CTexture* c, CTexture* d) {
  CRenderer* renderer = GetRenderer();
  return renderer ? renderer->FindTextureSet3(a, b, c, d) : nullptr;
}

// {texture 0, map B when set, map A when set, x}, closed up.
const TextureSet* BaseMapsAnd(const MaterialDesc& d, const Order& o, CTexture* x) {
  // At most three entries come before x, so list[n] stays within the four. With only map A set the
  // result is {texture 0, map A, x, null}.
  CTexture* list[4] = {};
  int n = 0;
  list[n++] = TextureAt(d, 0);
  if (o.mapB >= 0) list[n++] = TextureAt(d, o.mapB);
  if (o.mapA >= 0) list[n++] = TextureAt(d, o.mapA);
  list[n] = x;
  return Set4(list[0], list[1], list[2], list[3]);
}

void SetAllSets(CMaterial* m, const TextureSet* set) {
  for (const TextureSet*& s : m->textureSets) s = set;
}
void SetAllBlocks(CMaterial* m, const StateBlock* block) {
  for (const StateBlock*& b : m->stateBlocks) b = block;
}

template <class Kind>
VornUnknown* CloneOf(const Kind& kind) {
  // The kind's copy constructor makes the copy, so it gets a serial and owned matrices of its own.
  // Which allocation is used depends on the renderer's mode at the time of cloning.
  return MaterialsResident() ? VornNewResident<Kind>(kind) : VornNew<Kind>(kind);
}

// The real clock's seconds (tests drive the clock by hand).
float MaterialClockSeconds() { return CClock::GetRealClock().GetTotalSeconds(); }

// A vertex entry for a caller's own program: {program, size / 16
// instructions, not resident, requirement}, kept by the shader manager.
VertexProgramEntry* CustomVertexEntry(uint32_t programId, uint32_t size, uint32_t requirement) {
  VertexProgramEntry entry;
  entry.program_id = programId;
  entry.instruction_count = size / 16;
  entry.load_address = VertexProgramEntry::kNotResident;
  entry.requirement_word = requirement;
  return CShaderManager::Get().AllocateVertexEntry(entry);
}

void SetVertexConstant(uint32_t slot, const float value[4]) {
  platform::GraphicsDevice().SetVertexConstants(slot, value, 1);
}

}  // namespace

// Needs the renderer: without one Block returns null, and the kinds would later take null blocks
// from here.
void CreateMaterialSharedStates() {
  KindStates& s = States();
  DeviceMaterial::CreateSharedStates();
  // Layer.
  FourBlocks(s.layer, nullptr);
  s.layer[4] = Block(8, nullptr, kClamp);
  FourBlocks(s.layer + 5, kR39);
  // Surface.
  FourBlocks(s.surface, nullptr);
  FourBlocks(s.surface + 4, kR39);
  // Entries 8 and 9 differ only in stage 1, wrap or clamp, and so do 10 and 11.
  // DeviceSurfaceMaterial takes the clamped one when it has filled that stage itself.
  s.surface[8] = Block(0x90, kTest0, kAlphaKill, kWrap, kClamp, kClamp);
  s.surface[9] = Block(0x90, kTest0, kAlphaKill, kClamp, kClamp, kClamp);
  s.surface[10] = Block(0, kTest200, kAlphaKill, kWrap, kClamp, kClamp);
  s.surface[11] = Block(0, kTest200, kAlphaKill, kClamp, kClamp, kClamp);
  // Extra layer.
  s.extra[0] = Block(8, kR39, kWrap, kWrap, kClamp, kClamp);
  s.extra[1] = Block(8, kR39, kWrap, kWrap, kWrap, kClamp);
  s.extra[2] = Block(8, kR39Rgb, kWrap, kWrap, kClamp, kClamp);
  s.extra[3] = Block(8, kR39Rgb, kWrap, kWrap, kWrap, kClamp);
  // Preset: the block and the kind's two shaders (vertex 4 with pixel 1,
  // vertex 5 with pixel 2).
  s.preset = Block(8, kPreset, kClamp, kClamp, kClamp, kClamp);
  CShaderManager& shaders = CShaderManager::Get();
  for (int i = 0; i < 2; ++i) {
    CShader* shader = shaders.FindShader(4 + i, 1 + i);
    if (!shader) shader = shaders.CreateTableShader(4 + i, 1 + i, CShaderManager::kOnDemandFlags);
    s.presetShaders[i] = shader;
  }
  // The flipbook kind takes the surface kind's blocks: S1 and S3 for types
  // 13 and 14, their cut-out forms S9 and S10 with flags-byte bit 4.
  s.flipbook[0] = s.surface[0];
  s.flipbook[1] = s.surface[8];
  s.flipbook[2] = s.surface[2];
  s.flipbook[3] = s.surface[9];
  s.reorder = nullptr;
  s.volume[0] = s.volume[1] = nullptr;
  s.noise = nullptr;
  s.made = true;
}

void ForgetMaterialSharedStates() {
  DeviceMaterial::ForgetSharedStates();
  // This has to come before the struct is reset, because it releases the reference held on the
  // noise texture, which the reset would just overwrite.
  ReleaseMaterialLevelState();
  States() = KindStates{};
}

bool MaterialsResident() {
  CRenderer* renderer = GetRenderer();
  return !renderer || renderer->ModeFlags() == 0;
}

void ReleaseMaterialLevelState() {
  KindStates& s = States();
  s.reorder = nullptr;
  s.volume[0] = s.volume[1] = nullptr;
  // The reference came from the look-up in DeviceVolumeMaterial::SetDescription. After this the
  // next volume material looks the texture up again and makes its blocks anew.
  if (s.noise) s.noise->Release();
  s.noise = nullptr;
  ForgetWaterBlock();
}

// Has to agree with the switch in CreateMaterialOfType: a type accepted here but absent there
// yields null without a warning. Types 1, 4, 27 to 31 and those above 33 make no kind; 33 does so
// only with converted set.
bool MaterialTypeMakesKind(uint32_t type, bool converted) {
  switch (type) {
    case 0: case 2: case 3: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13:
    case 14: case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 23: case 24:
    case 25: case 26: case 32:
      return true;
    case 33:
      return converted;
    default:
      return false;
  }
}

// Returns null when the description is acceptable. DeviceProjectedMaterial takes the last texture
// as its light map in lighting mode 3, so a description of that mode without textures has none to
// offer.
const char* MaterialRefusal(const MaterialDesc& desc) {
  const uint32_t type = desc.Type();
  const bool projected = type == 20 || (type >= 22 && type <= 25);
  if (projected && Mapped(desc.flags) == 2 && desc.count <= 0)
    return "a projected light-mapped description without textures";
  return nullptr;
}

CMaterial* CreateMaterialOfType(const MaterialDesc& desc, bool converted) {
  const uint32_t type = desc.Type();
  if (!MaterialTypeMakesKind(type, converted)) return nullptr;
  if (const char* why = MaterialRefusal(desc)) {
    LOG_WARN(logcat::kRender, "material %08X refused: %s", desc.nameHash, why);
    return nullptr;
  }
  CMaterial* m = nullptr;
  switch (type) {
    case 0: m = NewMaterial<DeviceFixedFunctionMaterial>(); break;
    case 2: case 3: m = NewMaterial<DeviceSurfaceMaterial>(); break;
    case 5: case 6: case 7: case 15: m = NewMaterial<DeviceCutoutMaterial>(); break;
    case 8: case 19: m = NewMaterial<DeviceObjectMaterial>(); break;
    case 9: case 12: m = NewMaterial<DeviceLayerMaterial>(); break;
    case 10: case 16: m = NewMaterial<DeviceTranslucentMaterial>(); break;
    case 11: m = NewMaterial<DevicePresetShaderMaterial>(); break;
    case 13: case 14: m = NewMaterial<DeviceFlipbookMaterial>(); break;
    case 17: m = NewMaterial<DeviceExtraLayerMaterial>(); break;
    case 18: m = NewMaterial<DeviceCustomMaterial>(); break;
    case 20: case 22: case 23: case 24: case 25: m = NewMaterial<DeviceProjectedMaterial>(); break;
    case 21: m = NewMaterial<DeviceReorderMaterial>(); break;
    case 26: m = NewMaterial<DeviceSelfDrawMaterial>(); break;
    case 32: m = NewMaterial<DeviceWaterMaterial>(); break;
    case 33: m = NewMaterial<DeviceVolumeMaterial>(); break;
    default: break;
  }
  if (m) m->SetDescription(desc);
  return m;
}

// dynamic_cast also matches a base class, so a derived kind must be tested before its base, and
// DeviceMaterial and CMaterial come last as the catch-all names. A new kind belongs above the
// class it derives from.
const char* MaterialKindName(const CMaterial* m) {
  if (!m) return "none";
  if (dynamic_cast<const DeviceFixedFunctionMaterial*>(m)) return "DeviceFixedFunctionMaterial";
  if (dynamic_cast<const DeviceFlipbookMaterial*>(m)) return "DeviceFlipbookMaterial";
  if (dynamic_cast<const DeviceSurfaceMaterial*>(m)) return "DeviceSurfaceMaterial";
  if (dynamic_cast<const DeviceCutoutMaterial*>(m)) return "DeviceCutoutMaterial";
  if (dynamic_cast<const DeviceObjectMaterial*>(m)) return "DeviceObjectMaterial";
  if (dynamic_cast<const DeviceLayerMaterial*>(m)) return "DeviceLayerMaterial";
  if (dynamic_cast<const DeviceTranslucentMaterial*>(m)) return "DeviceTranslucentMaterial";
  if (dynamic_cast<const DevicePresetShaderMaterial*>(m)) return "DevicePresetShaderMaterial";
  if (dynamic_cast<const DeviceCustomMaterial*>(m)) return "DeviceCustomMaterial";
  if (dynamic_cast<const DeviceExtraLayerMaterial*>(m)) return "DeviceExtraLayerMaterial";
  if (dynamic_cast<const DeviceProjectedMaterial*>(m)) return "DeviceProjectedMaterial";
  if (dynamic_cast<const DeviceReorderMaterial*>(m)) return "DeviceReorderMaterial";
  if (dynamic_cast<const DeviceSelfDrawMaterial*>(m)) return "DeviceSelfDrawMaterial";
  if (dynamic_cast<const DeviceWaterMaterial*>(m)) return "DeviceWaterMaterial";
  if (dynamic_cast<const DeviceVolumeMaterial*>(m)) return "DeviceVolumeMaterial";
  if (dynamic_cast<const DeviceMaterial*>(m)) return "DeviceMaterial";
  return "CMaterial";
}

// ---- Fixed function (0) -------------------------------------------------------------

VornUnknown* DeviceFixedFunctionMaterial::Clone() const { return CloneOf(*this); }

void DeviceFixedFunctionMaterial::SetDescription(const MaterialDesc& desc) {
  materialFlags = kDrawsItself;
  CMaterial::SetDescription(desc);
  // Flags byte 0: the block's blend, depth write, cull and fog are the
  // defaults the flags give, whatever the fixed list says.
  SetAllBlocks(this, Block(0, kFixed, kFixedStage));
}

namespace {

// The stages of the fixed pipeline, an operation's "disabled" value, and a
// stage that multiplies the result so far by the texture factor (colour and
// alpha).
constexpr uint32_t kFixedStages = 4;
constexpr uint32_t kStageDisable = 1;
constexpr uint32_t kStageModulate = 4;
constexpr uint32_t kArgumentCurrent = 1;
constexpr uint32_t kArgumentFactor = 3;
constexpr std::pair<uint32_t, uint32_t> kTintStage[] = {
    {stage_state::kColourOperation, kStageModulate}, {stage_state::kColourArgument1, kArgumentCurrent},
    {stage_state::kColourArgument2, kArgumentFactor}, {stage_state::kAlphaOperation, kStageModulate},
    {stage_state::kAlphaArgument1, kArgumentCurrent}, {stage_state::kAlphaArgument2, kArgumentFactor}};

// State indices start at 1 while the tables start at 0, so index 0 must not be passed.
uint32_t DeviceState(uint32_t index) { return kRenderStateTable[index - 1].device; }
uint32_t DeviceStageState(uint32_t index) { return kStageStateTable[index - 1].device; }

}  // namespace

void DeviceFixedFunctionMaterial::Draw(CRenderPrimitive& primitive) {
  CRenderer* renderer = GetRenderer();
  if (!renderer) return;
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  if (textureMatrices[0]) {
    device.SetTransform(platform::TransformSlot::kTexture0, textureMatrices[0]);
    if (textureMatrices[1]) device.SetTransform(platform::TransformSlot::kTexture1, textureMatrices[1]);
  }
  renderer->SetDeviceMaterial(colour);
  renderer->SelectShader(nullptr, nullptr);
  // The switch to the fixed-function pipeline marks the camera's matrices
  // for the device's view and projection transforms: they go out before this
  // draw, not with the next entry's, so that the draw is not made through
  // whatever camera the device held from an earlier frame.
  renderer->UploadCameraConstants();
  // The device's fixed pipeline draws with lighting off, so the device
  // material's colour is not seen; a tint other than white (a world
  // marker's colour and fade, such as the command cursor's ring) is
  // multiplied in by the first stage the pass leaves free, through the
  // texture factor. Both go back to what the renderer sent after the draw.
  const uint32_t tint = renderer->TintColour();
  // kFixedStages stands for no free stage. With stages 0 and 1 in use and 2 disabled, the tint
  // goes to stage 2. When all four are in use the draw goes out untinted, as both blocks that
  // follow are skipped.
  uint32_t free_stage = kFixedStages;
  if (tint != 0xFFFFFFFFu) {
    for (uint32_t s = 0; s < kFixedStages && free_stage == kFixedStages; ++s)
      if (renderer->StageStateValue(s, stage_state::kColourOperation) == kStageDisable) free_stage = s;
  }
  if (free_stage < kFixedStages) {
    // These writes go straight to the device, past the renderer, whose own record of the values
    // stays as it was. The restoring after the draw reads that record.
    device.SetRenderState(DeviceState(render_state::kTextureFactor), tint);
    for (const auto& [state, value] : kTintStage) device.SetTextureStageState(free_stage, DeviceStageState(state), value);
  }
  renderer->DrawItemGeometry(primitive);
  if (free_stage < kFixedStages) {
    device.SetRenderState(DeviceState(render_state::kTextureFactor), renderer->StateValue(render_state::kTextureFactor));
    for (const auto& [state, value] : kTintStage)
      device.SetTextureStageState(free_stage, DeviceStageState(state), renderer->StageStateValue(free_stage, state));
  }
}

// ---- Surface (2, 3) -------------------------------------------------------------------

VornUnknown* DeviceSurfaceMaterial::Clone() const { return CloneOf(*this); }

void DeviceSurfaceMaterial::SetDescription(const MaterialDesc& desc) {
  KindStates& s = States();
  const MaterialTextures tx = CurrentMaterialTextures();
  const uint8_t previousFlags = StateFlags();
  MaterialDesc d;
  CopyMaterialDesc(&d, desc);
  d.options |= 1u << 29;
  const uint32_t L = LightingModeOf(d.flags);
  const StateBlock* base = nullptr;
  const bool b8 = Bit(d.options, 8);
  const bool b9 = Bit(d.options, 9);
  if (b8 || b9) {
    if (b8) d.flags |= 0x90u;
    bool filled = false;
    // Without a base texture the count becomes 0, so Walk starts the optional maps at position 0.
    // In lighting mode 1 textures 2 and 3 are overwritten and the count is set to 4, so that the
    // whole set of four is looked up.
    if (!d.textures[0]) {
      d.count = 0;
    } else if (L == 1) {
      if (!d.textures[1]) {
        d.textures[1] = tx.norm;
        filled = true;
      }
      d.textures[2] = d.textures[3] = tx.norm;
      d.count = 4;
    }
    // Option 8 wins when both bits are set. A texture filled in above selects the block that
    // clamps stage 1: entry 9 for option 8, entry 11 for option 9.
    base = b8 ? s.surface[filled ? 9 : 8] : s.surface[filled ? 11 : 10];
  } else {
    // Entry 0 of a group wraps stage 2 and entry 2 clamps it. Option 3 moves from the plain blocks
    // to those made with the kR39 list.
    const bool first = d.textures[3] || L == 1 || L == 2;
    const StateBlock* const* group = Bit(d.options, 3) ? s.surface + 4 : s.surface;
    base = WithFlags(group[first ? 0 : 2], previousFlags);
  }
  CMaterial::SetDescription(d);
  const Order o = Walk(d);
  const uint32_t M = Mapped(d.flags);
  // This replaces the sets the base class has just assigned, so it has to follow
  // CMaterial::SetDescription.
  if (Bit(d.options, 1)) {
    CTexture* x = tx.norm;
    if (M == 2) {
      int next = o.next;
      if (Bit(d.options, 16)) ++next;
      if (Bit(d.options, 15) || Bit(d.options, 13) || Bit(d.options, 14)) ++next;
      if (Bit(d.options, 7)) ++next;
      x = TextureAt(d, next);
    }
    SetAllSets(this, BaseMapsAnd(d, o, x));
  }
  {
    // Slot 2 is the one PassSlotFor gives for mode 6. next walks past the optional maps in their
    // stored order: with a base texture and only option 7, map C is texture 1, its companion 2,
    // and in lighting mode 3 texture 3 goes to stage 3.
    int next = d.count != 0 ? 1 : 0;
    if (Bit(d.options, 3)) ++next;
    if (Bit(d.options, 5)) ++next;
    if (Bit(d.options, 16) && !Bit(d.options, 1)) ++next;
    CTexture* projMap = nullptr;
    if (Bit(d.options, 15) || Bit(d.options, 13) || Bit(d.options, 14)) projMap = TextureAt(d, next++);
    CTexture* mapC = tx.norm;
    if (Bit(d.options, 7)) {
      mapC = TextureAt(d, next++);
      ++next;  // its companion
    }
    textureSets[2] = Set4(projMap, mapC, tx.norm, L == 3 ? TextureAt(d, next) : nullptr);
  }
  // Draw is what sends the animation, so the material has to ask to draw itself. The animation and
  // speed fields are read here and must be set before the description.
  if ((animation != 0) && (speed[0] != 0 || speed[1] != 0)) materialFlags |= kDrawsItself;
  BuildPasses(base, b8, b9, Bit(d.options, 22));
}

void DeviceSurfaceMaterial::AnimationVectors(float t, float out1[4], float out2[4]) const {
  float values[8];
  for (int i = 0; i < 8; ++i) {
    const uint32_t field = (animation >> (2 * i)) & 3u;
    const uint32_t word = speed[i / 4];
    const uint32_t b = (word >> (8 * (3 - i % 4))) & 0xFFu;
    values[i] = field != 0 ? (static_cast<float>(b) / 255.0f - 0.5f) * 8.0f * t : 0.0f;
  }
  CRenderer* renderer = GetRenderer();
  // An entry distance equal to the largest float is left out, as multiplying by it would ruin the
  // offsets.
  if (renderer && renderer->EntryDistance() != 3.4028235e38f && !renderer->DistanceScaling()) {
    for (float& v : values) v = v * renderer->EntryDistance();
  }
  for (int i = 0; i < 4; ++i) {
    out1[i] = values[i];
    out2[i] = values[4 + i];
  }
}

void DeviceSurfaceMaterial::Draw(CRenderPrimitive& primitive) {
  float v1[4], v2[4];
  AnimationVectors(MaterialClockSeconds(), v1, v2);
  // The constants have to be on the device before the draw that reads them. The first four values
  // go to slot 179, the other four to slot 184.
  SetVertexConstant(179, v1);
  SetVertexConstant(184, v2);
  DeviceMaterial::Draw(primitive);
}

// ---- Cutout (5, 6, 7, 15) -------------------------------------------------------------

VornUnknown* DeviceCutoutMaterial::Clone() const { return CloneOf(*this); }

void DeviceCutoutMaterial::SetDescription(const MaterialDesc& desc) {
  const MaterialTextures tx = CurrentMaterialTextures();
  MaterialDesc d;
  CopyMaterialDesc(&d, desc);
  // Sets bits 4 and 7 for all types; type 6 clears both again below, and type 7 only bit 7. A low
  // byte of 0x01 ends as 0x91 for types 5 and 15, 0x01 for type 6 and 0x11 for type 7.
  d.flags |= 0x90u;
  d.options &= ~(1u << 6);
  const uint32_t L = LightingModeOf(d.flags);
  bool filled = false;
  if (!d.textures[0]) {
    d.count = 0;
  } else if (L == 1) {
    if (!d.textures[1]) {
      d.textures[1] = tx.norm;
      filled = true;
    }
    d.textures[2] = d.textures[3] = tx.norm;
    d.count = 4;
  }
  const StatePair* stage1 = filled ? kClamp : kWrap;
  const uint32_t type = d.Type();
  bool depthSorted = false, arg4 = false;
  const StatePair* list = nullptr;
  if (type == 5) {
    d.options |= 1u << 8;
    list = d.Byte2() == 0xEA ? kTest0 : kTest10;
    depthSorted = true;
  } else if (type == 6) {
    d.flags = (d.flags & ~0xFFu) | (d.flags & 0x6Fu);
    d.options |= 1u << 9;
    list = kTest200;
    arg4 = true;
  } else if (type == 7) {
    d.flags = (d.flags & ~0xFFu) | (d.flags & 0x7Fu);
    list = kTest0;
    depthSorted = arg4 = true;
  } else {
    list = kAdditive;
    depthSorted = true;
  }
  // The block is looked up from the edited flags, so this has to follow the type branches.
  const StateBlock* base = Block(static_cast<uint8_t>(d.flags), list, kAlphaKill, stage1, kClamp, kClamp);
  CMaterial::SetDescription(d);
  const Order o = Walk(d);
  int next = o.next;
  // Map C is read from the description for types 6 and 7, and for type 5 only in lighting mode 1;
  // otherwise the norm texture takes its place.
  const bool takeC = Bit(d.options, 7) && ((type == 5 && L == 1) || arg4);
  CTexture* mapC = tx.norm;
  if (takeC) mapC = TextureAt(d, next++);
  textureSets[2] = Set4(nullptr, mapC, tx.norm, L == 3 ? TextureAt(d, next) : nullptr);
  BuildPasses(base, depthSorted, arg4, false);
}

// ---- Object (8, 19) -----------------------------------------------------------------------

VornUnknown* DeviceObjectMaterial::Clone() const { return CloneOf(*this); }

void DeviceObjectMaterial::SetDescription(const MaterialDesc& desc) {
  MaterialDesc d;
  CopyMaterialDesc(&d, desc);
  bool depthSorted = false, arg4 = false;
  const StatePair* list = kR39;
  // Option 9 is tested first, so it wins over option 8 when both are set. Both set bit 4 of the
  // flags, but they lead to different lists and different BuildPasses arguments.
  if (Bit(d.options, 9)) {
    d.flags |= 0x10u;
    list = kBlend200;
    arg4 = true;
  } else if (Bit(d.options, 8)) {
    d.flags |= 0x10u;
    list = kTest10;
    depthSorted = true;
  }
  const StateBlock* base = Block(static_cast<uint8_t>(d.flags), list, kWrap, kWrap, kWrap, kClamp);
  d.options |= 1u << 25;
  CMaterial::SetDescription(d);
  // The sort key then carries the object's serial in byte 2 instead of the light count.
  materialFlags |= kPerObjectKey;
  BuildPasses(base, depthSorted, arg4, false);
}

// ---- Layer (9, 12) -------------------------------------------------------------------------

VornUnknown* DeviceLayerMaterial::Clone() const { return CloneOf(*this); }

void DeviceLayerMaterial::SetDescription(const MaterialDesc& desc) {
  KindStates& s = States();
  const MaterialTextures tx = CurrentMaterialTextures();
  const uint32_t L = LightingModeOf(desc.flags);
  const StateBlock* base;
  if (desc.Type() == 12) {
    base = s.layer[4];
  } else {
    // Option 3 picks the group, the fourth texture or the lighting mode the pair, and option 17
    // the entry within it. With options 3 and 17, mode 0 and no fourth texture this is s.layer[5 +
    // 2 + 1], which clamps stages 0, 2 and 3.
    const StateBlock* const* group = Bit(desc.options, 3) ? s.layer + 5 : s.layer;
    const int pair = (desc.textures[3] || L == 1 || L == 2) ? 0 : 2;
    base = WithFlags(group[pair + (Bit(desc.options, 17) ? 1 : 0)], desc.StateFlags());
  }
  CMaterial::SetDescription(desc);
  const Order o = Walk(desc);
  // Map C comes right after the base texture and maps B and A, and the texture for lighting mode 3
  // after that: with a base texture and options 3 and 7 they are textures 2 and 3.
  int next = o.next;
  CTexture* mapC = tx.norm;
  if (Bit(desc.options, 7)) mapC = TextureAt(desc, next++);
  textureSets[2] = Set4(nullptr, mapC, tx.norm, L == 3 ? TextureAt(desc, next) : nullptr);
  BuildPasses(base, false, false, false);
}

// ---- Translucent (10, 16) --------------------------------------------------------------

VornUnknown* DeviceTranslucentMaterial::Clone() const { return CloneOf(*this); }

void DeviceTranslucentMaterial::SetDescription(const MaterialDesc& desc) {
  MaterialDesc d;
  CopyMaterialDesc(&d, desc);
  d.flags |= 0x90u;
  const StatePair* stage2 = Bit(d.options, 7) && Bit(d.options, 5) ? kWrap : kClamp;
  const StateBlock* base =
      Block(static_cast<uint8_t>(d.flags), kTranslucent, d.Type() == 16 ? kClamp : kWrap, kWrap, stage2, kClamp);
  CMaterial::SetDescription(d);
  BuildPasses(base, true, false, true);
  // The key is fixed: the texture-set id, the old byte 2, the shader's
  // list index and the description's priority byte.
  const uint32_t built = sortKey;
  const CShader* shader = shaders[ShaderSlotMap[ListShaderRow(drawList)][0]];
  const uint32_t index = shader ? static_cast<uint32_t>(shader->list_index) & 0xFFu : 0;
  // The priority byte is on top, so it outweighs the rest when keys are compared. With set index
  // 3, an old byte 2 of 0, shader index 2 and priority 0x10 the key is 0x10020003. Only the low
  // six bits of the set index fit.
  sortKey = ((built >> 6) & 0x3Fu) | ((built >> 16) & 0xFFu) << 6 | index << 16 | uint32_t{d.Byte2()} << 24;
  // Without this flag GetSortKey could overwrite byte 2, where the shader index now lies. A later
  // UpdateSortKey would bring back the usual layout.
  materialFlags |= kFixedKey;
}

// ---- Custom (18) and preset (11) ----------------------------------------------------------

VornUnknown* DeviceCustomMaterial::Clone() const { return CloneOf(*this); }

// BuildPasses is not run, so no shader is chosen here. The owner has to follow with one of the
// setters below, otherwise GetShader returns null.
void DeviceCustomMaterial::SetDescription(const MaterialDesc& desc) {
  materialFlags = kDrawsItself;
  CMaterial::SetDescription(desc);
}

void DeviceCustomMaterial::Draw(CRenderPrimitive& primitive) {
  CRenderer* renderer = GetRenderer();
  if (!renderer) return;
  if (renderer->FixedFunction()) {
    renderer->SelectShader(nullptr, nullptr);
    renderer->DrawItemGeometry(primitive);
    return;
  }
  DeviceMaterial::Draw(primitive);
}

// The setters below end here even when they found no shader, and a null then replaces the earlier
// one. Only the entry for mode 0 without lights is filled. The key is packed from the block and
// texture set held at the time of the call.
void DeviceCustomMaterial::SetShader(CShader* shader, uint32_t extraWord) {
  shaders[ShaderSlotMap[0][0]] = shader;
  UpdateSortKey(1);
  extra = extraWord;
}

void DeviceCustomMaterial::SetProgramShader(uint32_t programId, platform::PixelDefinition* definition, uint32_t size,
                                            uint32_t requirement) {
  CShaderManager& m = CShaderManager::Get();
  CShader* shader = m.FindCustomShader(programId, definition);
  // CustomVertexEntry is called only when no shader exists for this pair, so repeated calls share
  // one shader and do not allocate an entry each time.
  if (!shader)
    shader = m.CreateShader(CShaderManager::kOnDemandFlags, CShaderManager::kCustomVertexSlot,
                            CShaderManager::kCustomPixelSlot, CustomVertexEntry(programId, size, requirement),
                            definition);
  SetShader(shader, 0);
}

void DeviceCustomMaterial::SetTableVertexShader(int32_t vertexSlot, platform::PixelDefinition* definition) {
  CShaderManager& m = CShaderManager::Get();
  CShader* shader = m.FindShaderByPixelDefinition(vertexSlot, definition);
  // Nothing is created for a vertex slot without an entry, and the material is then left with a
  // null shader.
  if (!shader && m.VertexEntry(vertexSlot))
    shader = m.CreateShader(CShaderManager::kOnDemandFlags, vertexSlot, CShaderManager::kCustomPixelSlot,
                            m.VertexEntry(vertexSlot), definition);
  SetShader(shader, 0);
}

// The reverse mix: the caller's vertex program with a pixel definition from the table. Nothing is
// created for an empty pixel slot.
void DeviceCustomMaterial::SetProgramAndPixelSlot(uint32_t programId, int32_t pixelSlot, uint32_t size,
                                                  uint32_t requirement) {
  CShaderManager& m = CShaderManager::Get();
  CShader* shader = m.FindCustomShaderByPixelSlot(programId, pixelSlot);
  if (!shader && m.PixelDefinitionAt(pixelSlot))
    shader = m.CreateShader(CShaderManager::kOnDemandFlags, CShaderManager::kCustomVertexSlot, pixelSlot,
                            CustomVertexEntry(programId, size, requirement), m.PixelDefinitionAt(pixelSlot));
  SetShader(shader, 0);
}

void DeviceCustomMaterial::SetTableShader(int32_t vertexSlot, int32_t pixelSlot) {
  CShaderManager& m = CShaderManager::Get();
  CShader* shader = m.FindShader(vertexSlot, pixelSlot);
  if (!shader) shader = m.CreateTableShader(vertexSlot, pixelSlot, CShaderManager::kOnDemandFlags);
  SetShader(shader, 0);
}

VornUnknown* DevicePresetShaderMaterial::Clone() const { return CloneOf(*this); }

void DevicePresetShaderMaterial::SetDescription(const MaterialDesc& desc) {
  KindStates& s = States();
  materialFlags = kDrawsItself;
  CMaterial::SetDescription(desc);
  intensity = 1.0f;
  // Byte 2 of the description moves to bits 8 to 15 of materialFlags, clear of the draw flags in
  // the low bits. Draw tests its lowest bit as 0x100.
  materialFlags |= uint32_t{desc.Byte2()} << 8;
  SetShader(s.presetShaders[(materialFlags & kPerObjectKey) ? 1 : 0], 0);
  SetAllBlocks(this, s.preset);
}

void DevicePresetShaderMaterial::Draw(CRenderPrimitive& primitive) {
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  // With the bit set, three equal values that add up to intensity go to pixel constant 2, about
  // 0.333 each at 1.0. Otherwise two fixed values go to constants 0 and 1.
  if (materialFlags & 0x100u) {
    const float i3 = intensity / 3.0f;
    const float c[4] = {i3, i3, i3, 1.0f};
    device.SetPixelConstant(2, c);
  } else {
    const float c0[4] = {0.0f, 0.0f, 0.79f, 1.0f};
    const float c1[4] = {0.0f, 0.0f, 0.45f, 0.0f};
    device.SetPixelConstant(0, c0);
    device.SetPixelConstant(1, c1);
  }
  DeviceMaterial::Draw(primitive);
}

// ---- Flipbook (13, 14) ----------------------------------------------------------------------

VornUnknown* DeviceFlipbookMaterial::Clone() const { return CloneOf(*this); }

void DeviceFlipbookMaterial::SetDescription(const MaterialDesc& desc) {
  KindStates& s = States();
  MaterialDesc d;
  CopyMaterialDesc(&d, desc);
  materialFlags = kDrawsItself;
  const bool bit4 = (d.flags & 0x10u) != 0;
  // Bit 7 follows bit 4, whatever the description says, in line with the cut-out blocks, which are
  // made with flags 0x90.
  if (bit4) d.flags |= 0x80u;
  else d.flags &= ~0x80u;
  const StateBlock* base = s.flipbook[(d.Type() == 14 ? 2 : 0) + (bit4 ? 1 : 0)];
  CMaterial::SetDescription(d);
  BuildPasses(base, bit4, false, d.Type() == 14);
}

// Byte 2 squared over 255 is the speed in frames a second, and byte 3 is the number of frames.
// With 51, 4 frames and t = 1 this is 2601 / 255 = 10.2, so frame 10 % 4 = 2 and an offset of 0.5.
// A frame count of 0 returns false before the modulo and leaves offset untouched.
bool DeviceFlipbookMaterial::FrameOffset(float t, float* offset) const {
  const uint32_t b2 = (flags >> 16) & 0xFFu;
  const uint32_t b3 = flags >> 24;
  if (b3 == 0) return false;
  const float b2f = static_cast<float>(b2);
  const float n = b2f * b2f * t / 255.0f;
  // Converting a negative float to unsigned is undefined, so a negative time counts as frame 0.
  const uint32_t frames = n > 0.0f ? static_cast<uint32_t>(n) : 0u;
  const uint32_t frame = frames % b3;
  *offset = static_cast<float>(frame) / static_cast<float>(b3);
  return true;
}

void DeviceFlipbookMaterial::Draw(CRenderPrimitive& primitive) {
  float offset = 0.0f;
  if (FrameOffset(MaterialClockSeconds(), &offset)) {
    const float c[4] = {offset, 0.0f, 0.0f, 0.0f};
    SetVertexConstant(179, c);
  }
  DeviceMaterial::Draw(primitive);
}

// ---- Extra layer (17) ----------------------------------------------------------------------

VornUnknown* DeviceExtraLayerMaterial::Clone() const { return CloneOf(*this); }

void DeviceExtraLayerMaterial::SetDescription(const MaterialDesc& desc) {
  KindStates& s = States();
  const MaterialTextures tx = CurrentMaterialTextures();
  MaterialDesc d;
  CopyMaterialDesc(&d, desc);
  const uint32_t L = LightingModeOf(d.flags);
  // Lighting modes 1 and 2 add two textures, mode 3 one: in mode 1 a description with 2 textures
  // ends with count 4. The loop checks the count each time, as the copy keeps it unbounded and an
  // index outside 0 to 7 would write past the array.
  const int append = (L == 1 || L == 2) ? 2 : (L == 3 ? 1 : 0);
  for (int i = 0; i < append && d.count >= 0 && d.count < MaterialDesc::kTextures; ++i) d.textures[d.count++] = tx.norm;
  const StateBlock* base;
  bool depthSorted;
  // Either option 8 or bit 4 of the flags is enough for the depth-sorted form, whose block then
  // gets both 0x80 and 0x10.
  if (!Bit(d.options, 8) && !(d.flags & 0x10u)) {
    base = WithFlags(s.extra[(L == 2 || L == 3) ? 1 : 0], d.StateFlags());
    depthSorted = false;
  } else {
    base = WithFlags(s.extra[L == 3 ? 3 : 2], static_cast<uint8_t>(d.StateFlags() | 0x90u));
    depthSorted = true;
  }
  CMaterial::SetDescription(d);
  // The base class has filled the slots with its default block, which is replaced here before the
  // passes are built.
  SetAllBlocks(this, base);
  BuildPasses(base, depthSorted, false, false);
}

// ---- Projected (20, 22-25) ---------------------------------------------------------------

VornUnknown* DeviceProjectedMaterial::Clone() const { return CloneOf(*this); }

void DeviceProjectedMaterial::SetDescription(const MaterialDesc& desc) {
  const MaterialTextures tx = CurrentMaterialTextures();
  MaterialDesc d;
  CopyMaterialDesc(&d, desc);
  d.options |= 1u << 1;
  CMaterial::SetDescription(d);
  const uint32_t M = Mapped(d.flags);
  // In lighting mode 3 the light map is the last texture of the description; in mode 2 it is the
  // first texture of the level's shared set, or null while there is none. Mode 3 with option 3 and
  // three textures gives the set {texture 0, texture 1, texture 2, null}.
  CTexture* x = tx.norm;
  if (M == 2) {
    x = d.count > 0 && d.count <= MaterialDesc::kTextures ? d.textures[d.count - 1] : nullptr;
  } else if (M == 1) {
    x = LevelLightMapSet && LevelLightMapSet->count > 0
            ? static_cast<CTexture*>(const_cast<void*>(LevelLightMapSet->textures[0]))
            : nullptr;
  }
  const Order o = Walk(d);
  SetAllSets(this, BaseMapsAnd(d, o, x));
  int next = o.next;
  CTexture* projMap = nullptr;
  if (Bit(d.options, 15)) {
    projMap = TextureAt(d, next++);
  } else if (Bit(d.options, 13) || Bit(d.options, 14)) {
    // Options 13 and 14 use the base texture as the projected map, yet still take up a position,
    // so the next map is read one further on.
    projMap = TextureAt(d, 0);
    ++next;
  }
  CTexture* mapC = Bit(d.options, 7) ? TextureAt(d, next++) : tx.norm;
  // Written after SetAllSets, which would otherwise overwrite slot 2.
  textureSets[2] = Set4(projMap, mapC, tx.norm, (M == 1 || M == 2) ? x : nullptr);
  const StateBlock* base = Block(d.StateFlags(), kR39, kWrap, kWrap, kClamp, kClamp);
  BuildPasses(base, false, false, false);
  if (Bit(d.options, 25)) materialFlags |= kPerObjectKey;
  extra |= 2u;
}

// ---- Reorder (21) -------------------------------------------------------------------------

VornUnknown* DeviceReorderMaterial::Clone() const { return CloneOf(*this); }

void DeviceReorderMaterial::SetDescription(const MaterialDesc& desc) {
  KindStates& s = States();
  MaterialDesc d;
  CopyMaterialDesc(&d, desc);
  // The four are saved first, as the assignments below overwrite their own sources. Textures A, B,
  // C, D become A, D, B, C with option 5 and A, C, C, B without it. When D or C is null, B takes
  // place 1 instead.
  CTexture* t[4] = {d.textures[0], d.textures[1], d.textures[2], d.textures[3]};
  if (Bit(d.options, 5)) {
    d.textures[1] = t[3] ? t[3] : t[1];
    d.textures[2] = t[1];
    d.textures[3] = t[2];
  } else {
    d.textures[1] = t[2] ? t[2] : t[1];
    d.textures[2] = t[2];
    d.textures[3] = t[1];
  }
  if (!s.reorder) s.reorder = Block(0, kR39, kWrap, kWrap, kWrap, kWrap);
  CMaterial::SetDescription(d);
  BuildPasses(s.reorder, false, false, false);
}

// ---- Self draw (26) ----------------------------------------------------------------------

VornUnknown* DeviceSelfDrawMaterial::Clone() const { return CloneOf(*this); }

void DeviceSelfDrawMaterial::SetDescription(const MaterialDesc& desc) {
  MaterialDesc d;
  CopyMaterialDesc(&d, desc);
  materialFlags = kDrawsItself;
  // The norm texture goes behind the description's own, and the range test keeps a full or
  // negative count from writing outside the array.
  if (LightingModeOf(d.flags) == 1 && d.count >= 0 && d.count < MaterialDesc::kTextures)
    d.textures[d.count++] = CurrentMaterialTextures().norm;
  CMaterial::SetDescription(d);
  CRenderer* renderer = GetRenderer();
  BuildPasses(renderer ? renderer->DefaultBlock() : nullptr, false, false, false);
}

// ---- Water (32) ------------------------------------------------------------------------------

VornUnknown* DeviceWaterMaterial::Clone() const { return CloneOf(*this); }

void DeviceWaterMaterial::SetDescription(const MaterialDesc& desc) {
  CTexture* w = textures[3];
  CMaterial::SetDescription(desc);
  SetAllSets(this, Set4(w, CurrentMaterialTextures().norm, w, nullptr));
  BuildPasses(WaterBlock(), false, false, false);
  // Assigned after BuildPasses, so draw flags set by it or earlier do not remain.
  materialFlags = kDrawsItself;
  CWater::Get().RegisterMaterial(this);
}

void DeviceWaterMaterial::Draw(CRenderPrimitive& primitive) {
  CRenderer* renderer = GetRenderer();
  if (!renderer) return;
  const WaterEntry* entry = CWater::Get().FindByMaterial(this);
  CWater::Get().SetupEntryConstants(entry);
  const uint32_t mode = entry ? entry->mode : 0;
  bool blendOff = false, mask = false;
  // Bit 0 is tested first, so mode 5 turns blending off without the mask. Mode 4 does both, while
  // 0x14 and 0 use the mask alone; 0 is also the mode of a material without an entry.
  if (mode & 0x1u) {
    blendOff = true;
  } else if ((mode & 0x4u) && !(mode & 0x10u)) {
    mask = blendOff = true;
  } else {
    mask = true;
  }
  // The locks hold these values through the draw. Each one is undone under the same condition that
  // took it, or later draws would inherit it.
  if (blendOff) renderer->LockState(render_state::kAlphaBlend, 0);
  if (mask) renderer->LockState(render_state::kColourWrite, 0x00010101u);
  DeviceMaterial::Draw(primitive);
  if (blendOff) renderer->UnlockState(render_state::kAlphaBlend);
  if (mask) renderer->UnlockState(render_state::kColourWrite);
}

// ---- Volume (33) --------------------------------------------------------------------------------

VornUnknown* DeviceVolumeMaterial::Clone() const { return CloneOf(*this); }

void DeviceVolumeMaterial::SetDescription(const MaterialDesc& desc) {
  KindStates& s = States();
  CMaterial::SetDescription(desc);
  CRenderer* renderer = GetRenderer();
  // A block that came back null, for want of a renderer, is looked up again by the next material.
  // The two differ in stage 3, which the second clamps.
  if (!s.volume[0]) {
    s.volume[0] = Block(8, kVolume, kWrap, kWrap, kWrap, kWrap);
    s.volume[1] = Block(8, kVolume, kWrap, kWrap, kWrap, kClamp);
  }
  if (!s.noise && renderer) {
    // The renderer's look-up takes a reference that the kind keeps.
    s.noise = renderer->FindTexture(CrcStringConst("Noisemap"));
  }
  SetAllSets(this, Set4(textures[0], s.noise, s.noise, s.noise));
  BuildPasses(s.volume[0], true, false, false);
  // Replaces the block in slot 1, the slot for mode 1, so it has to come after BuildPasses, which
  // sets up the pass slots.
  stateBlocks[1] = s.volume[1];
  materialFlags = kDrawsItself;
  CVoxelEffect::Get().RegisterMaterial(this);
}

void DeviceVolumeMaterial::Draw(CRenderPrimitive& primitive) {
  // The entry's constants have to be in place before the draw that reads them.
  CVoxelEffect::Get().SetupEntryConstants(CVoxelEffect::Get().FindByMaterial(this));
  DeviceMaterial::Draw(primitive);
}
