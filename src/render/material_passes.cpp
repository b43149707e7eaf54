// The shared set-up of the device material: the shader table by feature
// word, the pass slots, the requirement word, the draw list and the sort key
// (DeviceMaterial::BuildPasses), and the shared sets and blocks it uses.
#include <cstring>

#include "core/debug/log.h"
#include "render/material.h"
#include "render/material_kinds.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/shader_manager.h"
#include "render/state_cache.h"

// One light-map set serves the whole level. BuildPasses fills it from the first light-mapped
// material that has a light map, and later materials reuse it unchanged, so it has to be cleared
// before another level's materials are built.
const TextureSet* LevelLightMapSet = nullptr;

void ClearLevelLightMapSet() { LevelLightMapSet = nullptr; }

namespace {

// CreateSharedStates fills these and BuildPasses reads them only for draw list 0, so they have to
// exist before a material of that list is built.
struct SharedStates {
  const TextureSet* normAtt = nullptr;  // {Norm, Att, Att, Att}
  const TextureSet* att = nullptr;      // {Att, Att, Att, Att}
  const StateBlock* border = nullptr;   // (border x4)
  const StateBlock* wrapBorder = nullptr;  // 39 = 1, (wrap, border x3)
};

SharedStates& Shared() {
  static SharedStates shared;
  return shared;
}

// Gives null for a missing set or an index outside it, which lets BuildPasses ask for textures a
// material may lack and leave that stage empty.
CTexture* TextureAt(const TextureSet* set, int i) {
  if (!set || i < 0 || i >= 4 || i >= set->count) return nullptr;
  return static_cast<CTexture*>(const_cast<void*>(set->textures[i]));
}

constexpr StatePair kSpecularOn[] = {{render_state::kSpecular, 1}, {0, 0}};

}  // namespace

MaterialTextures CurrentMaterialTextures() {
  MaterialTextures t;
  auto* console = dynamic_cast<CConsoleRenderer*>(GetRenderer());
  if (!console) return t;
  t.norm = console->NormalizerCube();
  t.att = console->LightAttenuationVolume();
  t.blur = console->BlurTexture();
  t.screen = console->BackBuffer();
  return t;
}

void DeviceMaterial::CreateSharedStates() {
  CRenderer* renderer = GetRenderer();
  if (!renderer) return;
  const MaterialTextures t = CurrentMaterialTextures();
  SharedStates& s = Shared();
  s.normAtt = renderer->FindTextureSet3(t.norm, t.att, t.att, t.att);
  s.att = renderer->FindTextureSet3(t.att, t.att, t.att, t.att);
  using namespace material_stage;
  const StatePair* border4[kStateStages] = {kBorder, kBorder, kBorder, kBorder};
  s.border = renderer->FindStateBlock(block_flag::kOwnStates, nullptr, border4);
  const StatePair* wrapBorder[kStateStages] = {kWrap, kBorder, kBorder, kBorder};
  s.wrapBorder = renderer->FindStateBlock(block_flag::kOwnStates, kSpecularOn, wrapBorder);
}

void DeviceMaterial::ForgetSharedStates() { Shared() = SharedStates{}; }

// Column 0 takes base. Columns 1 to 4 look up the word with the column number added from bit 16
// up, and a column without a shader repeats the one before it. If only column 2 is found, columns
// 0 and 1 hold base and columns 2 to 4 hold the shader of word | 0x20000.
void DeviceMaterial::FillShaderRow(uint32_t word, int row, CShader* base) {
  if (row < 0 || row >= 7) return;
  CShaderManager& manager = CShaderManager::Get();
  CShader* previous = base;
  shaders[ShaderSlotMap[row][0]] = base;
  for (uint32_t column = 1; column < 5; ++column) {
    CShader* found = manager.FindShaderByFlags(word | column * 0x10000u);
    if (found) previous = found;
    shaders[ShaderSlotMap[row][column]] = previous;
  }
}

void DeviceMaterial::BuildPasses(const StateBlock* base, bool depthSorted, bool arg4, bool arg5) {
  missing_count_ = 0;
  CRenderer* renderer = GetRenderer();
  if (!renderer) return;
  if (!base) base = renderer->DefaultBlock();
  if (!base) return;
  const MaterialTextures tx = CurrentMaterialTextures();
  CTexture* const norm = tx.norm;
  CTexture* const att = tx.att;

  const uint32_t T = Type();
  const uint32_t O = options;
  const int32_t N = textureCount;
  const uint32_t L = LightingMode();
  // Lighting modes 0, 1, 2, 3 become M 3, 0, 1, 2, so M 2 (mode 3) is the light-mapped case. The
  // mode indexes the table directly and has to lie in 0..3.
  static constexpr uint32_t kMapped[4] = {3, 0, 1, 2};
  const uint32_t M = kMapped[L];
  auto bit = [O](int b) { return ((O >> b) & 1u) != 0; };

  // 1. Features.
  uint32_t mapD = (T == 17 || bit(16)) ? 0x4000u : 0;
  const uint32_t textured = N > 0 ? 0x10u : 0;
  uint32_t mapA = bit(5) ? 0x8000000u : 0;
  uint32_t mapB = bit(3) ? 0x800000u : 0;
  const uint32_t mapC = bit(7) ? 0x400000u : 0;
  const uint32_t type17 = T == 17 ? 0x200000u : 0;
  uint32_t opt15 = bit(15) ? 0x100000u : 0;
  const uint32_t tint = (arg4 || bit(9)) ? 0x80u : 0;
  uint32_t proj = bit(1) ? 0x20u : 0;
  uint32_t flag4 =
      (bit(25) || T == 8 || T == 19 || T == 21 || T == 23 || T == 25 || T == 30) ? 0x4u : 0;
  // Bit 12 replaces flag4 with flag80000, so the two never appear together in a word.
  if (bit(12)) flag4 = 0;
  const uint32_t flag80000 = bit(12) ? 0x80000u : 0;
  const uint32_t flag8000 = (bit(29) && T == 2) ? 0x8000u : 0;
  const uint32_t opt13 = (bit(13) || bit(14)) ? 0x200000u : 0;
  const bool b5 = T == 5 || bit(8);

  // 2. The texture-count field (an index outside 0..5 is clamped).
  uint32_t countField = 0;
  if (M == 2 || (mapC && M <= 1)) {
    // The light map and the mapD texture are not counted. With M 2, three textures and mapD set,
    // the index is 3 - 1 - 1 = 1 and the field 0x100; with M 0, mapC and two textures it is 0x200.
    int32_t index = M == 2 ? N - 1 : N;
    if (mapD) --index;
    if (index < 0) index = 0;
    if (index > 5) index = 5;
    countField = static_cast<uint32_t>(index) * 0x100u;
  }
  if (M == 2 && !LevelLightMapSet) {
    const TextureSet* slot0 = textureSets[0];
    // The light map is the last texture of slot 0, or the one before it when mapD is set: a set of
    // three gives index 2, or 1 with mapD. An empty set gives a negative index, which TextureAt
    // turns into null.
    const int32_t source = (slot0 ? slot0->count : 0) - 1 - (mapD ? 1 : 0);
    CTexture* lightMap = TextureAt(slot0, source);
    if (lightMap) {
      LevelLightMapSet = renderer->FindTextureSet3(lightMap, nullptr, nullptr, nullptr);
    } else {
      LOG_WARN(logcat::kRender, "material %08X: light-mapped without a light-map texture", NameHash());
    }
  }

  // 3. The draw list.
  int list;
  // The first matching test wins, so bits 26 and 27 override everything else. Without any special
  // feature the lighting mode decides: mode 1 goes to list 1, mode 0 to list 3, modes 2 and 3 to
  // list 0.
  if (bit(26)) list = 9;
  else if (bit(27)) list = 10;
  else if (arg5 && M != 3) list = 4;
  else if (depthSorted) list = 6;
  else if (mapD) list = 8;
  else if (T == 0 || T == 18) list = 3;
  else if (arg4) list = 5;
  else list = L == 1 ? 1 : (L == 0 ? 3 : 0);
  const uint32_t lit8 = (list == 4 || list == 1 || (list == 5 && M != 3)) ? 0x8u : 0;

  // 4. Words.
  uint32_t w0 = M | flag8000 | flag80000 | flag4 | countField | type17 | mapB | mapA | textured | mapD;
  // The top hexadecimal digit (1, 3, 2, 4) keeps w1, w3, w2 and w4 apart even when their feature
  // bits agree. M 3 is written as 0 in w1.
  uint32_t w1 = (M != 3 ? M : 0) | flag8000 | flag80000 | flag4 | countField | tint | 0x10000000u;
  uint32_t w3 = flag8000 | flag80000 | flag4 | lit8 | mapC | mapB | mapA | textured | 0x30000000u;
  if (!arg5) w3 &= ~mapC;
  uint32_t w2 = flag4 | 0x20000000u;
  const uint32_t w4 = flag4 | 0x40000000u;

  // 5. Adjustments.
  if (bit(26) || bit(27)) {
    // The feature variables are zeroed along with the word because the pass slots and the
    // projected pass below test them again. The list is already chosen, and w1 and w3 were
    // composed before this and keep their bits.
    w0 = bit(26) ? 0x4000000u : 0x2000u;
    mapB = proj = opt15 = mapD = mapA = 0;
  } else {
    if (mapD) w0 &= ~0x8000000u;
    if (b5) {
      if (bit(14)) w0 |= 0x80u;
      else w0 &= ~type17;
    }
  }
  // With mapC, M 0 and 1 keep the texture count in w1 but not in w0. For M 2 it is also removed
  // here, then put back in w0 a few lines down.
  if (mapC && M != 3) {
    w1 |= mapC;
    w0 &= ~countField;
  } else if (!mapC && M != 2) {
    w0 &= ~countField;
    w1 &= ~countField;
  }
  // No later step changes w0 when M is 3, so shader rows 0 and 4 end up using the same word.
  if (M == 3) w3 = w0;
  if (flag8000 && !tint && !mapC) w1 &= ~flag8000;
  if (M == 2) {
    // With two textures and no mapD the field is 0x100, so the mapB bit goes; three textures give
    // 0x200 and keep it. The variable mapB stays set and still counts in X.
    if (mapB && countField < 0x200u) {
      w0 &= ~mapB;
      w3 &= ~mapB;
    }
    if (mapC || proj) w0 |= countField;
  }
  bool skipH = false;
  if (flag8000 && (M == 1 || M == 2)) {
    if (list == 6) {
      w0 |= 0x40u;
      skipH = true;
    } else if (list == 4) {
      w3 |= 0x40u;
    }
  }
  if (!skipH && list != 6) {
    // The test has to come before the next line adds its bit. A word of plain 0x10 becomes 0x8000,
    // then 0x208000 unless the list is 4.
    if (w0 == 0x10u) w0 = 0x8000u;
    if (!(list == 4 || M == 3)) w0 |= 0x200000u;
  }

  // 6. Look-ups.
  for (CShader*& s : shaders) s = nullptr;
  CShader* s0 = Find(w0);
  CShader* s1 = Find(w1);
  CShader* s3 = Find(w3);
  CShader* s4 = Find(w4);
  for (int c = 0; c < 5; ++c) {
    shaders[ShaderSlotMap[1][c]] = s1;
    shaders[ShaderSlotMap[5][c]] = s4;
  }
  FillShaderRow(w0, 0, s0);
  // List 0 fills rows 2 and 3, the other lists row 4. Row 2 starts from s0, so a column that finds
  // no shader for w2 falls back to the one for w0.
  if (list == 0) {
    for (int c = 0; c < 5; ++c) shaders[ShaderSlotMap[3][c]] = s3;
    if (mapC) w2 |= countField | mapC;
    FillShaderRow(w2, 2, s0);
  } else {
    FillShaderRow(w3, 4, s3);
  }
  words[0] = w0;
  words[1] = w1;
  words[2] = w2;
  words[3] = w3;
  words[4] = w4;

  // 7. Requirements.
  extra = 0;
  for (int i = 0; i < 6; ++i)
    if (i != 3) reserved[i] = 0;
  // A missing w0 shader is marked with 0x10000, while a shader without a vertex entry gives 0.
  requirements = s0 ? (s0->vertex_entry ? s0->vertex_entry->requirement_word : 0) : 0x10000u;

  // 8. Pass slots.
  using namespace material_stage;
  const uint8_t flagsByte = StateFlags();
  auto block = [&](const StatePair* a, const StatePair* b, const StatePair* c, const StatePair* d) {
    const StatePair* stages[kStateStages] = {a, b, c, d};
    return renderer->FindStateBlock(block_flag::kOwnStates, base->render, stages);
  };
  auto set = [&](CTexture* a, CTexture* b, CTexture* c, CTexture* d) {
    return renderer->FindTextureSet3(a, b, c, d);
  };
  const StatePair* const* ts = base->stages;
  // The source textures of slots 0 and 2 are taken here because the steps below may overwrite both
  // slots. A second call starts from this call's results unless the caller reloads them.
  const TextureSet* sSet = textureSets[0];
  CTexture* const g = TextureAt(textureSets[2], 1);
  CTexture* const lm = TextureAt(LevelLightMapSet, 0);
  const int X = (textured ? 1 : 0) + (mapA ? 1 : 0) + (mapB ? 1 : 0);
  auto s = [&](int i) { return TextureAt(sSet, i); };

  // The normalizer cube goes right after the X source textures, with a clamped stage of its own.
  // With X at 2 the set is {s(0), s(1), norm} and the stages are {ts[0], ts[1], kClamp}.
  if (M == 0 && !mapD && !bit(26) && !bit(27)) {
    switch (X) {
      case 0: textureSets[0] = set(norm, nullptr, nullptr, nullptr); stateBlocks[0] = block(kClamp, nullptr, nullptr, nullptr); break;
      case 1: textureSets[0] = set(s(0), norm, nullptr, nullptr); stateBlocks[0] = block(ts[0], kClamp, nullptr, nullptr); break;
      case 2: textureSets[0] = set(s(0), s(1), norm, nullptr); stateBlocks[0] = block(ts[0], ts[1], kClamp, nullptr); break;
      default: textureSets[0] = set(s(0), s(1), s(2), norm); stateBlocks[0] = block(ts[0], ts[1], ts[2], kClamp); break;
    }
  } else if (mapB) {
    textureSets[0] = set(s(0), s(1), s(2), norm);
  } else if (M == 2 && (mapC || proj)) {
    textureSets[0] = mapA ? set(s(0), s(1), lm, nullptr) : set(s(0), lm, nullptr, nullptr);
  } else {
    // This puts base in every slot first; the steps below then replace single entries.
    for (const StateBlock*& b : stateBlocks) b = base;
  }
  // From here p(i) reads the set just composed, while s(i) still reads the source set. With X at 1
  // in the M 0 case, p(1) is the normalizer cube.
  const TextureSet* pSet = textureSets[0];
  auto p = [&](int i) { return TextureAt(pSet, i); };

  if (list == 0) {
    SharedStates& shared = Shared();
    if (!mapC) {
      const StateBlock* b = renderer->StateBlockWithFlags(shared.border, flagsByte);
      for (int k = 4; k < 8; ++k) {
        // Slots 4 to 6 start with the normalizer cube; slot 7 has the attenuation volume in all
        // four stages.
        textureSets[k] = k < 7 ? shared.normAtt : shared.att;
        stateBlocks[k] = b;
      }
      textureSets[1] = set(nullptr, norm, lm, norm);
      stateBlocks[1] = block(kWrap, kClamp, kClamp, kClamp);
    } else {
      const StateBlock* b = renderer->StateBlockWithFlags(shared.wrapBorder, flagsByte);
      for (int k = 4; k < 8; ++k) {
        textureSets[k] = set(g, att, att, att);
        stateBlocks[k] = b;
      }
      textureSets[1] = set(tint ? p(0) : nullptr, g, lm, norm);
      stateBlocks[1] = block(kWrap, kWrap, kClamp, kClamp);
    }
  } else if (!lit8) {
    textureSets[5] = LevelLightMapSet;
    stateBlocks[5] = block(kClamp, nullptr, nullptr, nullptr);
  } else {
    // Only lists 4, 1 and 5 get here, and list 4 samples the blur texture instead of the back
    // buffer.
    CTexture* const screen = list == 4 ? tx.blur : tx.screen;
    if (list == 4 && mapC) {
      textureSets[3] = mapA ? set(p(0), p(1), p(2), tx.blur) : set(p(0), p(1), tx.blur, norm);
      if (!b5 && !tint) {
        stateBlocks[3] = mapA ? block(ts[0], ts[1], ts[2], kClamp) : block(ts[0], ts[1], kClamp, kClamp);
      } else {
        stateBlocks[3] = base;
      }
    } else {
      switch (X) {
        case 0: textureSets[3] = nullptr; stateBlocks[3] = nullptr; break;
        case 1: textureSets[3] = set(p(0), screen, nullptr, nullptr); stateBlocks[3] = block(ts[0], kClamp, nullptr, nullptr); break;
        case 2: textureSets[3] = set(p(0), p(1), screen, nullptr); stateBlocks[3] = block(ts[0], ts[1], kClamp, nullptr); break;
        default: textureSets[3] = set(p(0), p(1), p(2), screen); stateBlocks[3] = block(ts[0], ts[1], ts[2], kClamp); break;
      }
    }
    if (list == 1) {
      if (mapC) {
        textureSets[1] = set(nullptr, g, norm, norm);
        stateBlocks[1] = block(nullptr, kWrap, kClamp, kClamp);
      } else {
        auto* console = dynamic_cast<CConsoleRenderer*>(renderer);
        textureSets[1] = console && console->NormalizerSet() ? console->NormalizerSet() : set(norm, nullptr, nullptr, nullptr);
        stateBlocks[1] = block(kClamp, nullptr, nullptr, nullptr);
      }
    } else if (list == 5) {
      // M 3 cannot reach this branch, because list 5 sets lit8 only for other values of M; the
      // last case is therefore M 0.
      if (mapC) {
        textureSets[1] = set(p(0), g, M == 2 ? lm : norm, norm);
        stateBlocks[1] = block(ts[0], kWrap, kClamp, kClamp);
      } else if (M == 1 || M == 2) {
        textureSets[1] = set(p(0), nullptr, lm, nullptr);
        stateBlocks[1] = block(ts[0], nullptr, kClamp, nullptr);
      } else {
        textureSets[1] = set(p(0), norm, nullptr, nullptr);
        stateBlocks[1] = block(ts[0], kClamp, nullptr, nullptr);
      }
    }
  }
  shaders[ShaderSlotMap[6][0]] = nullptr;
  words[5] = 0;

  // 9. The projected pass.
  auto valueA = [this]() {
    const uint8_t k = static_cast<uint8_t>(flags >> 24);
    if (k == 8) return 0x2000000u;
    if (k == 16 || k == 32) return 0x3000000u;
    return 0x1000000u;
  };
  // Differs from valueA only when the top byte is none of 1, 2, 4, 8, 16 and 32: a byte of 0 gives
  // 0x3000000 here and 0x1000000 there.
  auto valueB = [this]() {
    const uint8_t k = static_cast<uint8_t>(flags >> 24);
    if (k == 1 || k == 2 || k == 4) return 0x1000000u;
    if (k == 8) return 0x2000000u;
    return 0x3000000u;
  };
  if (proj) {
    const uint32_t maps = (mapA ? 1u : 0u) + (mapB ? 1u : 0u);
    // Outside M 2 the field counts the mapA and mapB textures instead: both together give 0x800 *
    // 2 = 0x1000.
    const uint32_t w6 = valueA() | (M == 2 ? countField : 0x800u * maps) | flag8000 | flag80000 | flag4 | M | mapC |
                        opt15 | opt13 | 0x20u;
    words[5] = w6;
    for (int c = 0; c < 5; ++c) shaders[ShaderSlotMap[6][c]] = Find(w6);
    const StatePair mask[] = {{render_state::kColourWrite, bit(31) ? 0x01010101u : 0x00010101u}, {0, 0}};
    stateBlocks[2] = renderer->StateBlockWithStates(block(kWrap, mapC ? kWrap : kClamp, kClamp, kClamp), mask);
  }
  // 10. The back-buffer pass.
  if (bit(30)) {
    // When bits 1 and 30 are both set, this pass replaces the word, shader row and state block
    // that the projected pass stored.
    const uint32_t w6 = valueB() | flag4 | mapC | 0x8020u;
    words[5] = w6;
    for (int c = 0; c < 5; ++c) shaders[ShaderSlotMap[6][c]] = Find(w6);
    stateBlocks[2] = block(kWrap, mapC ? kWrap : kClamp, kClamp, kClamp);
    textureSets[2] = set(textures[0], mapC ? textures[1] : norm, norm, tx.screen);
    // Only the sort key moves to 11; the passes above were still built for the list chosen in step
    // 3.
    UpdateSortKey(11);
  } else {
    UpdateSortKey(list);
  }
}
