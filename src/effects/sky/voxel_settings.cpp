// The sky file's "VoxelInfo" block: one "Voxel" sub-block per volumetric
// material, named by the material, giving its shell volumes' shape, alphas
// and the draw's mode bits.
#include "effects/sky/voxel_settings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/data_tree.h"
#include "core/text/crc_string.h"
#include "effects/float_to_int.h"
#include "effects/settings_slot_table.h"
#include "effects/sky/shell_volume.h"
#include "effects/sky/sky_values.h"
#include "render/water_effect.h"

namespace {

constexpr float kAlphaByteScale = 0.003921569f;
// Keys known by their hashes only: the layers' height, the noise-and-target
// switch (mode bit 0x4) and the no-depth-write switch (mode bit 0x8).
constexpr uint32_t kVoxelHeightKey = 0x5f2fe601u;
constexpr uint32_t kVoxelNoiseKey = 0xd3adcca0u;
constexpr uint32_t kVoxelNoDepthWriteKey = 0xa5b7e742u;

// The sub-block's name: its first argument's text (a string, or the name of
// a scope or alias); null without one.
const char* SubBlockName(CPTreeScope* entry) {
  entry->ResetCursors();
  const CPTreeAtom* atom = entry->NextArgument();
  return atom != nullptr ? atom->GetString() : nullptr;
}

// A shell or fin count as the file gives it: false (kept as it was, with a
// warning) when negative; clamped to the layers 16-bit indices can reach.
bool TakeCount(const CPTreeScope* entry, const char* material, const char* key, int32_t value, int32_t* out) {
  if (value < 0) {
    LOG_WARN(logcat::kRender, "level.sky: line %u: Voxel(\"%s\") %s(%d): a negative count is refused", entry->Line(),
             material, key, value);
    return false;
  }
  if (value > kMaxShellLayers) {
    LOG_WARN(logcat::kRender, "level.sky: line %u: Voxel(\"%s\") %s(%d): clamped to %lld", entry->Line(), material,
             key, value, static_cast<long long>(kMaxShellLayers));
    value = static_cast<int32_t>(kMaxShellLayers);
  }
  *out = value;
  return true;
}

void ReadVoxelKeys(CPTree& tree, CPTreeScope* block, const char* material, VoxelEntry& e) {
  for (CPTreeScope* key = tree.NextScope(block); key != nullptr; key = tree.NextScope(block)) {
    SkyValues v(key);
    int32_t n = 0;
    float f[3];
    switch (key->NameHash()) {
      case CrcStringConst("NumShells"):
        if (!v.Integer(&n) || n == 0) n = 1;
        TakeCount(key, material, "NumShells", n, &e.shellCount);
        break;
      case CrcStringConst("NumFins"):
        if (!v.Integer(&n)) n = 0;
        // One fin position is two, so the fins' spacing never divides by 0.
        if (n == 1) n = 2;
        TakeCount(key, material, "NumFins", n, &e.finCount);
        break;
      case kVoxelHeightKey:
        if (v.Number(&f[0])) e.height = f[0];
        break;
      case CrcStringConst("BlendMode"):
        if (!v.Integer(&n)) break;
        if (n == 0) e.mode = (e.mode | 0x1u) & ~0x2u;
        if (n == 1) e.mode = (e.mode | 0x2u) & ~0x1u;
        break;
      case kVoxelNoDepthWriteKey:
        if (v.Number(&f[0])) e.mode = SaturatingTruncate<int32_t>(f[0]) != 0 ? e.mode | 0x8u : e.mode & ~0x8u;
        break;
      case kVoxelNoiseKey:
        if (v.Integer(&n)) e.mode = n != 0 ? e.mode | 0x4u : e.mode & ~0x4u;
        break;
      case CrcStringConst("Scroll"):
        if (v.Numbers(f, 3)) std::copy(f, f + 3, e.scroll);
        break;
      case CrcStringConst("BaseAlpha"):
        if (v.Number(&f[0])) e.baseAlpha = f[0] * kAlphaByteScale;
        break;
      case CrcStringConst("TipAlpha"):
        if (v.Number(&f[0])) e.tipAlpha = f[0] * kAlphaByteScale;
        break;
      default: break;
    }
  }
}

}  // namespace

void CVoxelEffect::ReadSetting(CPTree& tree, CPTreeScope* entry) {
  TraceCall("CVoxelEffect::ReadSetting");
  if (entry != nullptr && entry->NameHash() == CrcStringConst("Voxel")) {
    const char* name = SubBlockName(entry);
    VoxelEntry* e = FindByMaterialName(name != nullptr ? CrcString(0, name) : 0u);
    if (e != nullptr) {
      CopyEntryName(e->name, name);
      ReadVoxelKeys(tree, entry, name, *e);
      e->configured = 1;
      e->upload = 1;
    } else {
      LOG_DEBUG(logcat::kRender, "level.sky: Voxel(\"%s\") names no volumetric material of the level",
                name != nullptr ? name : "");
    }
  }
  // Every recorded shell volume whose entry is loaded is built (a quad
  // already replaced is left as it is).
  CSettingsSlotTable::Get().ApplyAll();
}

std::string WriteVoxelInfo() {
  CVoxelEffect& voxels = CVoxelEffect::Get();
  std::string text;
  char line[256];
  for (int i = 0; i < voxels.Count(); ++i) {
    const VoxelEntry& e = voxels.Entry(i);
    if (e.configured == 0) continue;
    std::snprintf(line, sizeof line, "\tVoxel(\"%s\")\n\t{\n", e.name);
    text += line;
    std::snprintf(line, sizeof line, "\t\tNumShells(%d);\n\t\tNumFins(%d);\n", e.shellCount, e.finCount);
    text += line;
    if ((e.mode & 0x3u) != 0) {
      std::snprintf(line, sizeof line, "\t\tBlendMode(%d);\n", (e.mode & 0x1u) != 0 ? 0 : 1);
      text += line;
    }
    std::snprintf(line, sizeof line, "\t\tScroll(%f, %f, %f);\n\t\tBaseAlpha(%f);\n\t\tTipAlpha(%f);\n",
                  static_cast<double>(e.scroll[0]), static_cast<double>(e.scroll[1]),
                  static_cast<double>(e.scroll[2]), static_cast<double>(e.baseAlpha * 255.0f),
                  static_cast<double>(e.tipAlpha * 255.0f));
    text += line;
    std::snprintf(line, sizeof line, "\t\t// height %f, noise %d, no depth write %d\n\t}\n",
                  static_cast<double>(e.height), (e.mode & 0x4u) != 0 ? 1 : 0, (e.mode & 0x8u) != 0 ? 1 : 0);
    text += line;
  }
  return text.empty() ? text : "VoxelInfo()\n{\n" + text + "}\n\n";
}
