#pragma once
// The sky and atmosphere of a level: the settings every level's "level.sky"
// sets (fog, visibility, ambient colour, heat shimmer, wind, sun, planet,
// flat cloud layer, dome, lights, lightning and scattering), their reader
// and canonical writers, their hand-over to the renderer at level start, and
// the lightning that runs from them.
//
// The file is a data tree of blocks (`Name() { Entry(values); ... }`); block
// and entry names are matched by CrcString. Unknown blocks and entries are
// ignored; values of the wrong type leave the setting as it was.
#include <cstdint>
#include <string>
#include <vector>

class CPTree;
class CPTreeScope;

// One packed colour as the file and the renderer keep it: bytes B, G, R, A.
struct SkyColour {
  uint8_t b = 0, g = 0, r = 0, a = 255;
  uint32_t Packed() const {
    return uint32_t{a} << 24 | uint32_t{r} << 16 | uint32_t{g} << 8 | uint32_t{b};
  }
  static SkyColour FromPacked(uint32_t argb) {
    return {static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb >> 16),
            static_cast<uint8_t>(argb >> 24)};
  }
};

// The per-level settings, back to their defaults at every level start.
struct SkySettings {
  static constexpr int kNameBytes = 32;
  SkyColour fog_colour{55, 80, 100, 255};
  float fog_start = 50.0f, fog_end = 200.0f;
  float fog_density = 0.03f;
  int32_t fog_type = 1;  // 0 linear, 1 exponential, 2 exponential squared, else none
  float visibility_range = 500.0f;
  uint8_t heat_shimmer = 1;
  float heat_distort = 5.0f, heat_speed = 0.3f;
  float heat_uv_scale[2] = {1.5f, 0.5f};
  float heat_distance = 26.0f;
  float heat_heights[4] = {0.0f, 0.3f, 0.5f, 2.0f};
  uint8_t antialias = 0;
  float antialias_factor = 0.15f;
  float sun_angle = 3.14159265f;  // radians
  SkyColour sun_colour{128, 128, 128, 255};
  // Kept from one level's file to the next (not reset).
  float sun_shadow_scale = 0.0f;
  SkyColour sun_ambient{0, 0, 0, 0};
  float sun_position[2] = {0.0f, 0.0f};
  char sun_texture[kNameBytes] = {};
  SkyColour ambient_colour{30, 30, 30, 255};
  SkyColour flat_colour{128, 128, 128, 255};
  uint32_t flags = 1;
  // Direction, direction change speed, minimum, maximum speed, maximum
  // acceleration, gust frequency.
  float wind[6] = {0.0f, 0.1f, 0.0f, 2.0f, 0.1f, 15.0f};
  char env_texture[kNameBytes] = {};

  // The level defaults over the fields a level start resets.
  void ResetLevelFields();
};

// A dome light (32 of them, by index).
struct SkyLight {
  float azimuth = 0.0f, elevation = 0.0f;  // radians
  float direction[3] = {1.0f, 0.0f, 0.0f};
  float range = 0.0f;  // 0 or less: off
  float attenuation = 0.0f;
  float colour[3] = {0.0f, 0.0f, 0.0f};  // 0..1
  uint8_t sun_relative = 0;
};

// A lightning strike: a ground strike lights a point of the level, a sky
// flash a direction of the dome (its position the direction times 1500);
// either may sound a thunder cue after a delay.
struct SkyStrike {
  // The light as handed on while it flashes.
  float light_position[3] = {0, 0, 0};
  float light_range = 0.0f;
  float light_colour[4] = {0, 0, 0, 0};
  float colour[4] = {0, 0, 0, 1};  // base colour, 0..1
  float position[3] = {0, 0, 0};
  float range = 0.0f;
  float duration = 0.0f;
  float time = -0.01f;  // seconds since the flash began
  uint32_t thunder = 0;  // cue name hash, 0 none
  float thunder_delay = 0.0f;
  uint8_t busy = 0;
  // As the file gave them, for writing the record back: the thunder cue's
  // name and a sky flash's azimuth and elevation in degrees.
  char thunder_name[32] = {};
  float direction_degrees[2] = {0, 0};
};

struct PlanetSettings {
  char textures[3][SkySettings::kNameBytes] = {};
  float azimuth = 0.0f, elevation = 0.0f;
  float rotation[3] = {0, 0, 0};
  float size = 0.0f;
};

struct SkyFlatSettings {
  static constexpr int kNameBytes = 256;
  struct Layer {
    char texture[kNameBytes] = "M4_sky_flat";
    float speed[2] = {0.5f, 0.5f};
  };
  Layer layers[2];
  float heights[2] = {40.0f, 40.0f};
  int32_t modulate = 1;
  float tile_size = 200.0f;
  uint8_t fade_enable = 1;
  float fade_range[2] = {250.0f, 1000.0f};
  // The layer the next "Texture" entry fills (0, 1, or 2: both filled).
  int32_t layer_counter = 0;
  // The layer the latest "Texture" entry filled (-1: none yet).
  int32_t last_layer = -1;
};

struct DomeSettings {
  static constexpr int kNameBytes = 256;
  int32_t size = 4;
  char texture[kNameBytes] = {};
  float angle = 0.0f;  // fraction of a turn
  float intensity_scale = 1.5f;
  float ambient[3] = {0.2f, 0.2f, 0.2f};
};

struct ScatterSettings {
  float rayleigh = -20.0f, mie = 10.0f, hg = 0.8f, extinction = 1.0f, in_scattering = 0.4f;
  float sun_intensity = 0.55f;
  float sun_colour[3] = {0.8154f, 0.12669f, 0.01512f};
};

class CTexture;
class CShader;
struct VornCamera;
class VornMesh;
class VornObject;

class CSky {
 public:
  static constexpr int kLights = 32;
  static constexpr int kStrikes = 32;
  // Sky flag bits.
  static constexpr uint32_t kDomeFlag = 0x1;
  static constexpr uint32_t kFlatFlag = 0x4;
  static constexpr uint32_t kFlatRelativeFlag = 0x200;
  static constexpr uint32_t kPlanetFlag = 0x800;
  static constexpr uint32_t kReflectionFlag = 0x1000;
  static constexpr uint32_t kCameraFarFlag = 0x2000;
  // The seconds between the level wind's gusts.
  static constexpr float kLevelWindGustInterval = 15.0f;

  static CSky& Get();

  // ---- Level life cycle ----------------------------------------------------
  // Level initialisation: the level defaults (sun shadow scale, sun ambient,
  // sun position and sun texture keep the last file's values).
  void ResetSettings();
  // Level start: reads "level.sky" from the mounted packages; a missing or
  // unreadable file leaves the settings as they were (an unreadable one is
  // logged with the reader's message).
  void LoadSkyFile(const char* file_name);
  // Reads sky text from memory; false when it does not parse (settings then
  // untouched). Blocks read are counted in blocks_read.
  bool ReadSkyText(const char* name, const uint8_t* data, uint32_t size);
  // Level start, after the file: the sun and environment textures looked
  // up and held, the ambient colour, the camera's far plane, the fog and the
  // frame's clear colour handed to the renderer.
  void ApplySettings();
  void Rebuild() { ApplySettings(); }
  // Level teardown: held textures released (once), dome lights and the
  // lightning cleared.
  void Release();
  void ReleaseLevel() { Release(); }
  // The teardown clear of the dome lights and the lightning.
  void Reset();

  // ---- Fog and visibility --------------------------------------------------
  void GetFogColor(float out[4]) const;
  uint32_t GetFogColorPacked() const { return settings.fog_colour.Packed(); }
  void GetFogRange(float* start, float* end) const {
    *start = settings.fog_start;
    *end = settings.fog_end;
  }
  float GetVisibilityRange() const { return settings.visibility_range; }
  void SetFogColor(uint32_t argb);
  void SetFogColor(float r, float g, float b);
  void SetFogDensity(float density);
  // 0 linear, 1 exponential, 2 exponential squared, anything else no fog.
  void SetFogType(int32_t type);
  void SetFogRange(float start, float end);
  void SetVisibilityRange(float range);
  // The renderer's fog-mode value of a file fog type.
  static uint32_t DeviceFogMode(int32_t type);

  // ---- Scattering ------------------------------------------------------------
  // Each setter recomputes the constant block.
  void SetRayleigh(float v) { scatter.rayleigh = v; UpdateScatterConstants(); }
  void SetMie(float v) { scatter.mie = v; UpdateScatterConstants(); }
  void SetHG(float v) { scatter.hg = v; UpdateScatterConstants(); }
  void SetExtinction(float v) { scatter.extinction = v; UpdateScatterConstants(); }
  void SetInScattering(float v) { scatter.in_scattering = v; UpdateScatterConstants(); }
  void SetSunIntensity(float v) { scatter.sun_intensity = v; UpdateScatterConstants(); }
  void SetSunColor(float r, float g, float b) {
    scatter.sun_colour[0] = r;
    scatter.sun_colour[1] = g;
    scatter.sun_colour[2] = b;
    UpdateScatterConstants();
  }

  // ---- Scattering constants and scenery programs (sky_scatter.cpp) ----------
  static constexpr int kScatterConstantCount = 11;
  // K0 goes to vertex constant c37, K10 to c47.
  static constexpr uint32_t kScatterFirstRegister = 37;
  static constexpr int kMaxScatterObjects = 128;
  // The block K0..K10 from the scattering settings (float arithmetic).
  void UpdateScatterConstants();
  // Eleven vertex constants, c37 to c47, in K order.
  void UploadScatterConstants() const;
  // Registers a scenery node whose materials take the scattering programs;
  // false (not registered) once 128 are.
  bool AddScatterObject(VornObject* node);
  // The programs on every registered node, then the constants afresh.
  void RefreshScatterObjects();
  void ApplyScatterShadersToTree(VornObject* node);
  // Gives the mesh's materials the scattering programs (render pass 13 or
  // 14 by kind), up to the first material that cannot take them.
  void ApplyScatterShaders(VornMesh* mesh);
  // The seven vertex programs (dome and six scattering variants), made once
  // for the run.
  void CreateShaders();
  int ScatterObjectCount() const { return scatter_object_count; }
  float scatter_constants[kScatterConstantCount][4] = {};
  CShader* dome_shader = nullptr;
  CShader* scatter_shaders[6] = {};
  VornObject* scatter_objects[kMaxScatterObjects] = {};
  int scatter_object_count = 0;

  // ---- Dome (sky_dome.cpp) -----------------------------------------------------
  // The dome of DomeSize from the settings and lights; true.
  bool BuildDome();
  // Vertices and indices of one of the dome's twelve patches.
  uint32_t GetDomeVertexCount() const;
  uint32_t GetDomeIndexCount() const;
  // The dome around the camera, scaled to the visibility range.
  void DrawDome(VornCamera* camera);
  // One view's sky: dome, planet and flat layer as the flags say, under a
  // far plane of 1500 unless flag 0x2000.
  void Render();
  void ReleaseDome();
  VornObject* dome_node = nullptr;
  // The light set the dome draws with.
  uint16_t light_set = 0;

  // ---- Canonical writers (the text of one block each) ------------------------
  std::string WritePlanetInfo() const;
  std::string WriteSunInfo() const;
  std::string WriteSkyInfo() const;
  std::string WriteFlatInfo() const;
  std::string WriteDomeInfo() const;
  std::string WriteScatterInfo() const;
  // Every block the game writes, in the order above.
  std::string WriteAll() const;
  // The whole sky file as the data tool writes it: the blocks above, each
  // with the entries the reader takes but the block writers leave out (the
  // sun's shadow scale, the wind, the storm) before its closing brace, then
  // the WaterInfo block's own values when the file had one.
  std::string WriteSkyFile() const;
  // Every setting of every store back to its first value (tools and tests
  // reading more than one file in one run).
  void RestoreDefaults();

  // The five level-wind values (direction, direction change speed, minimum
  // and maximum speed, gust frequency) and the gust interval, as the ambient
  // wind's level set-up takes them.
  void LevelWindValues(float out[6]) const;

  // ---- Lightning (sky_lightning.cpp) ---------------------------------------
  // Advances the storm by the frame's step: while lightning runs, a strike
  // every interval (within a quarter of it either way, from the particle
  // generator), the flashes' lights and the thunder (a step of 0, as while
  // paused, changes nothing).
  void UpdateLightning(float step_seconds);

  // ---- Level draw -----------------------------------------------------------
  // The level draw's scattering pass: the constants go up first.
  void SetShaderConstants();
  void UpdateFlashLights(float step_seconds);

  SkySettings settings;
  PlanetSettings planet;
  SkyFlatSettings flat;
  DomeSettings dome;
  ScatterSettings scatter;
  SkyLight lights[kLights];
  // Lightning.
  uint8_t lightning_enabled = 0;
  float strike_interval = 2.0f;
  uint8_t bloom_lights = 1;
  std::vector<SkyStrike> ground_strikes;
  std::vector<SkyStrike> sky_flashes;
  // The storm (sky_lightning.cpp): three flash slots, the thunder slots,
  // the timer to the next strike and what it has done so far.
  static constexpr int kFlashSlots = 3;
  static constexpr int kThunderSlots = 32;
  struct ThunderSlot {
    float position[3] = {0, 0, 0};
    float time_left = -1.0f;  // below 0: free
    uint32_t sound = 0;
  };
  SkyStrike flash_slots[kFlashSlots];
  ThunderSlot thunder_slots[kThunderSlots];
  float strike_timer = 0.0f;
  uint32_t strikes = 0;
  uint32_t ground_strikes_fired = 0;
  uint32_t thunders_due = 0;
  uint32_t thunders_played = 0;
  uint32_t last_thunder = 0;
  // Adds a record while the file is read; false (nothing added) when its
  // table holds 32 already.
  bool AddRealtimeLight(const SkyStrike& strike);
  bool AddDynLight(const SkyStrike& strike);
  void Strike(float dt);
  void QueueThunder(uint32_t sound, float delay, const float position[3]);
  void UpdateThunder(float dt);

  // Textures held for the level.
  CTexture* sun_texture = nullptr;
  CTexture* env_texture = nullptr;
  uint32_t textures_released = 0;

  // Aliases kept for the renderer's readers.
  uint32_t& flags = settings.flags;
  float& visibility_range = settings.visibility_range;
  float& antialias_factor = settings.antialias_factor;
  float& view_distance = settings.visibility_range;
  float (&wind)[6] = settings.wind;
  uint32_t domes_drawn = 0;
  uint32_t sky_bytes = 0;
  // Top-level blocks of the last sky file read, and what its reading
  // reported (the count and the first report, naming the file and line).
  uint32_t blocks_read = 0;
  uint32_t read_errors = 0;
  std::string first_read_error;
  // Entries handed to the blocks other owners read (bloom, storm, volume
  // particles).
  uint32_t other_block_entries = 0;

  // ---- WaterInfo (sky_file.cpp) ------------------------------------------------
  // The block's own values as last read; the renderer's water (`CWater`)
  // and its bodies take them at once, the reflection height also goes to
  // the physics layer as its water level. Bodies are the renderer's: a
  // body named that the level's water lacks is ignored.
  struct WaterSettings {
    uint8_t given = 0;  // a file held the block
    int32_t reflection = 1;
    float reflection_height = 0.0f;
    float transparency = 0.9f;
    uint32_t bodies_named = 0;
    uint32_t bodies_configured = 0;
  };
  WaterSettings water;
  void ReadWaterSetting(CPTree& tree, CPTreeScope* block);
  // The block's own values (no bodies: their settings are the renderer's);
  // empty when no file held the block.
  std::string WriteWaterInfo() const;

 private:
  // The scattering constants computed and the programs made.
  CSky();
  CSky(const CSky&) = delete;
  CSky& operator=(const CSky&) = delete;
};
