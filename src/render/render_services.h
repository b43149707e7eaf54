#pragma once
// Render-side objects that start-up builds and the teardowns reset: screen
// fade, heat shimmer, water, volumetric particles, effect parameters, the
// font manager, the world query and the debug-drawing module.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/water_effect.h"

#include "core/math/math_types.h"
#include "world/world_services.h"

class CScreenFade {
 public:
  static CScreenFade& Get();
  void Draw(float step_seconds);
  void Update(float step_seconds) { Draw(step_seconds); }

 private:
  CScreenFade() = default;
};

class DeviceHeatEffect {
 public:
  static DeviceHeatEffect& Get();
  void Draw(float step_seconds);
  void Update(float step_seconds) { Draw(step_seconds); }

 private:
  DeviceHeatEffect() = default;
};

// The voxel effect's global and its surface global.
extern void* VoxelEffectGlobal;
extern void* VoxelEffectSurface;

class CEffectParams {
 public:
  static CEffectParams& Get();

 private:
  CEffectParams() = default;
};

// A font of the font manager, known by its name hash.
struct CFont {
  uint32_t name_hash = 0;
};

// A controller-button glyph: the character a text writes as "{x}" and the
// texture set drawn in its place.
struct FontGlyph {
  char16_t glyph = 0;
  const void* texture_set = nullptr;
};

class CFontManager {
 public:
  // Creates the font manager when it does not exist.
  static CFontManager* Create();
  static CFontManager* Get();
  // Frees every font, the line material and the glyph array.
  static void Shutdown();
  // The font registered under the name, or null.
  static const CFont* Find(const char* name);
  static void Register(const char* name);
  static size_t FontCount();

  // The text settings of a language: the script (0 Latin, 1 Japanese,
  // 2 Korean), whether the font line material is displayed, the text scale
  // and whether the renderer's Latin-text callback draws; the line material
  // is created with them.
  static void Init(int32_t script, float scale, bool display, bool latin_callback);
  static void CreateLineMaterial(int32_t script, float scale, bool display, bool latin_callback) {
    Init(script, scale, display, latin_callback);
  }
  // The registered font of the hash, registered (loaded) when new.
  static const CFont* FindOrLoad(uint32_t name_hash);
  // Replaces the glyph array with these entries.
  static void SetButtonGlyphs(const FontGlyph* glyphs, int32_t count);
  static const std::vector<FontGlyph>& ButtonGlyphs();

  struct Settings {
    int32_t script = 0;
    float scale = 1.0f;
    bool display = false;
    bool latin_callback = false;
    bool line_material = false;
  };
  static const Settings& CurrentSettings();

 private:
  CFontManager() = default;
};

// Frees the fonts of the level and the font line material (the package
// release).
void ReleaseFontLevelData();

// The world query: ray and volume queries over the level, and its deferred
// list of sorted draws.
class CWorldQuery {
 public:
  static CWorldQuery& Get();
  // Level start: the query tables over the level's objects.
  void BuildTables();
  // A ray with collision mask 12 from `from` to `to`: true when it hits
  // something before `to`, with the hit point.
  bool LineOfSightMask12(const Vector3& from, const Vector3& to, Vector3* hit);
  uint8_t tables_built = 0;
  DeferredDrawList deferred;

 private:
  CWorldQuery() = default;
};

// The renderer's debug-drawing module.
class CDebugDraw {
 public:
  static void Shutdown();
};
