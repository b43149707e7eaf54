// Feeds a source quad and a sky file to the shell volumes: the input's first
// 128 bytes are the quad (4 positions, 4 normals, 4 coordinate pairs, as
// little-endian floats), the rest "level.sky" text whose "VoxelInfo" block
// shapes the volumetric material "grass_volume"; the volume is then built
// from the quad with the entry's counts, height and alphas.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/settings_slot_table.h"
#include "effects/sky/shell_volume.h"
#include "effects/sky/sky.h"
#include "fuzz_support.h"
#include "render/level_render.h"
#include "render/material_kinds.h"
#include "render/water_effect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kQuadBytes = 128;
  ShellSourceQuad quad;
  for (int v = 0; v < 4; ++v)
    for (int k = 0; k < 3; ++k) {
      quad.position[v][k] = FuzzFloatAt(data, size, static_cast<size_t>(3 * v + k));
      quad.normal[v][k] = FuzzFloatAt(data, size, static_cast<size_t>(12 + 3 * v + k));
    }
  for (int v = 0; v < 4; ++v)
    for (int k = 0; k < 2; ++k) quad.uv[v][k] = FuzzFloatAt(data, size, static_cast<size_t>(24 + 2 * v + k));
  ShiftShellCoordinates(quad.uv);

  auto* material = new DeviceVolumeMaterial;
  material->SetName("grass_volume");
  CVoxelEffect& voxels = CVoxelEffect::Get();
  voxels.Reset();
  voxels.RegisterMaterial(material);
  CSky& sky = CSky::Get();
  sky.RestoreDefaults();
  const size_t text = size > kQuadBytes ? size - kQuadBytes : 0;
  sky.ReadSkyText("level.sky", data + (size - text), static_cast<uint32_t>(text));
  const VoxelEntry& e = voxels.Entry(0);
  // The reader keeps the counts within the layers 16-bit indices reach.
  if (e.shellCount < 1 || e.finCount < 0 || e.shellCount > kMaxShellLayers || e.finCount > kMaxShellLayers) abort();
  const ShellVolumeSettings settings{e.shellCount, e.finCount, e.height, e.baseAlpha, e.tipAlpha};
  ShellJitter jitter;
  std::vector<ShellVertex> vertices;
  std::vector<uint16_t> indices;
  if (BuildShellGeometry(quad, settings, jitter, &vertices, &indices)) {
    if (vertices.size() > 65536 || indices.size() != vertices.size() / 4 * 6) abort();
    for (uint16_t i : indices)
      if (i >= vertices.size()) abort();
  }
  sky.Release();
  CLevelRender::Get().ClearLights();
  CSettingsSlotTable::Get().Clear();
  material->Release();
  return 0;
}
