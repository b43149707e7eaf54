#pragma once
// The level's water and volumetric-particle effects: one entry per water
// (at most 31) or volume (at most 32) material, registered by the material
// kinds' set-up, filled by the sky settings, and uploaded by the kinds'
// draws when an entry's values changed.
#include <cstdint>

class CMaterial;
class CPTree;
class CPTreeScope;
class CRenderSurface;
class CShellVolume;
class CShader;
class CTexture;
struct StateBlock;

struct WaterEntry {
  float scroll[4] = {0.04f, 0.04f, 0.04f, -0.04f};
  float colourA[4] = {1.0f, 1.0f, 1.0f, 0.5f};
  uint32_t spare = 0;
  float colourB[4] = {60.0f / 255.0f, 60.0f / 255.0f, 66.0f / 255.0f, 0.75f};
  float colourC[4] = {59.0f / 255.0f, 65.0f / 255.0f, 59.0f / 255.0f, 0.25f};
  float waveA[4] = {1.0f, 0.33f, -2.14f, 3.33f};
  float waveB[4] = {0.54f, -0.75f, -2.14f, -1.17f};
  float waveC[4] = {0.2f, 0.3f, 0.28f, -0.33f};
  float waveD[4] = {0.0937f, 0.0715f, 0.0581f, 0.0375f};
  float scale = 24.0f;
  uint32_t mode = 3;
  CMaterial* material = nullptr;
  uint8_t upload = 0;
  uint8_t configured = 0;
  char name[32] = {};
};

// One volumetric material's settings: its shell volumes' shape and alphas
// (the sky file's "Voxel" sub-block) and the draw's mode bits.
struct VoxelEntry {
  int32_t shellCount = 10;
  int32_t finCount = 2;
  float height = 1.0f;
  uint32_t mode = 0;
  float scroll[3] = {0.0f, 0.0f, 0.0f};
  float baseAlpha = 190.0f;
  float tipAlpha = 0.0f;
  CMaterial* material = nullptr;
  uint8_t upload = 0;
  uint8_t configured = 0;  // a "Voxel" sub-block of the current block set it
  char name[32] = {};
};

// Copies a name into an entry's 32-character field, cut at 31 characters.
void CopyEntryName(char (&field)[32], const char* name);

class CWater {
 public:
  static constexpr int kEntries = 32;
  static constexpr int kUsableEntries = 31;
  static CWater& Get();
  // The constructor's work again: an empty table and the defaults (run by
  // the teardown between states and by the level teardown).
  void Reset();

  void RegisterMaterial(CMaterial* material);
  WaterEntry* FindByMaterialName(uint32_t nameHash);
  const WaterEntry* FindByMaterial(const CMaterial* material) const;
  void ClearConfigured();
  void SetUploadAll(bool on);
  // Shader, textures and block of every entry from its mode.
  void CreateTargets();
  void SetReflectionLevel();
  // The per-draw upload (nothing for a null entry or one not marked).
  void SetupEntryConstants(const WaterEntry* entry);
  void SetTimeFromClock();
  // The shader word CreateTargets looks up for a mode.
  uint32_t ShaderWord(uint32_t mode) const;

  int Count() const { return count_; }
  WaterEntry& Entry(int i) { return entries_[i & (kEntries - 1)]; }
  float waterHeight = 0.0f;
  float reflectionLevel = 0.9f;
  uint8_t enabled = 1;
  float cosSeries[4] = {-0.5f, 1.0f / 24.0f, -1.0f / 720.0f, 1.0f / 40320.0f};
  float sinSeries[4] = {-1.0f / 6.0f, 1.0f / 120.0f, -1.0f / 5040.0f, 1.0f / 362880.0f};
  float waveBlock[4] = {24.0f, 0.0f, 6.28319f, 0.0f};
  int32_t waterObjectCount = 0;

 private:
  CWater();
  WaterEntry entries_[kEntries];
  int count_ = 0;
  float reciprocals_[2] = {0.0f, 0.0f};
  bool reciprocals_made_ = false;
};

class CVoxelEffect {
 public:
  static constexpr int kEntries = 32;
  static CVoxelEffect& Get();
  // Clears the table, the vector and the kind's first-use state.
  void Reset();

  void RegisterMaterial(CMaterial* material);
  VoxelEntry* FindByMaterialName(uint32_t nameHash);
  const VoxelEntry* FindByMaterial(const CMaterial* material) const;
  void ClearConfigured();
  void SetUploadAll(bool on);
  void CreateTargets();
  void SetupEntryConstants(const VoxelEntry* entry);
  // One sub-block of the sky file's "VoxelInfo" block: a "Voxel" sub-block
  // fills the entry of the material it names; then every recorded shell
  // volume is built whose entry is loaded (effects/sky/voxel_settings.cpp).
  void ReadSetting(CPTree& tree, CPTreeScope* entry);
  // Builds one recorded shell volume when its mesh is a single quad of a
  // loaded entry's material (effects/sky/shell_volume_instance.cpp).
  void BuildShellVolume(CShellVolume& volume);
  // The 64^3 luminance volume "vox_particles" (about 2.5 % of voxels lit).
  CRenderSurface* CreateParticleVolume();
  // Drops the "Noisemap" reference (the level teardown).
  void ReleaseNoise();

  int Count() const { return count_; }
  VoxelEntry& Entry(int i) { return entries_[i & (kEntries - 1)]; }
  float vector[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  CRenderSurface* particleVolume = nullptr;
  CTexture* noise = nullptr;

 private:
  CVoxelEffect() = default;
  VoxelEntry entries_[kEntries];
  int count_ = 0;
};

// The water kind's block (flags 8, specular on; wrap, clamp, wrap, clamp),
// made on first use and cleared by the water's reset.
const StateBlock* WaterBlock();
void ForgetWaterBlock();
// The particle volume's generator: how many of n voxels it lights.
uint32_t CountLitParticleVoxels(uint32_t n);
