#pragma once
// The objects of a loaded level package: the post-load fix-up that builds
// native objects for the records that carry behaviour (scene nodes, game
// objects, meshes, textures) and hands the others to their subsystems, the
// named scene templates, the level's lights, and the release of all of it.
//
// Records stay in the image as bytes. Plain fields that the fix-up sets are
// written there; a pointer field that it clears stops being a pointer field.
// Native objects are looked up by their record's image offset.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/containers/tree_map.h"

class VornObject;
class VornUnknown;
class PackageGameObject;

// A texture header of section 1 or a device buffer of section 2 with its
// pixels or vertices in the graphics block.
struct PackageTexture {
  uint32_t recordOffset = 0;
  uint32_t common = 0;
  uint32_t format = 0;
  uint32_t size = 0;
  uint8_t* data = nullptr;      // in the graphics block; null when its offset does not fit
  bool deviceAddressed = true;  // false for the type (common & 0x70000) == 0x20000
};

// A light handed to the level renderer.
struct LevelLightDescription {
  int32_t type = 0;  // 1 point, 2 key, 3 fill, 5 ambient
  float range = 0;
  float ambient[4] = {0, 0, 0, 0};
  float colour[4] = {0, 0, 0, 0};
  uint32_t word = 0;
  float vector[3] = {0, 0, 0};  // position or direction
};

// Services of other subsystems that the fix-up calls; unset ones are skipped.
struct PackageContentServices {
  // Renderer: a material record (form 1 or 2) built in place; a named texture.
  void (*buildMaterial)(int form, uint32_t recordOffset) = nullptr;
  void (*registerNamedTexture)(uint32_t nameHash, const PackageTexture* texture) = nullptr;
  // Physics: a record of section 19, 20 or 21 filed in its group's store
  // (keys: section 19 the name hash; 20 the first word; 21 the first two).
  void (*filePhysicsRecord)(int section, uint32_t group, uint32_t key1, uint32_t key2, uint32_t recordOffset) = nullptr;
  // Animation: the page cache reset; a streamed set's offsets turned into
  // references.
  void (*resetAnimPageCache)() = nullptr;
  void (*fixupStreamedAnimSet)(uint32_t recordOffset) = nullptr;
  // Sound: an in-memory bank of the package.
  void (*loadMemorySoundBank)(uint32_t nameHash, const uint8_t* data, uint32_t size) = nullptr;
  // Localisation: the fonts of section 28, the text-key table, the movie
  // subtitle table.
  void (*setUpFonts)(uint32_t sectionOffset, int32_t count) = nullptr;
  void (*loadTextKeyTable)(uint32_t tableOffset) = nullptr;
  void (*loadSubtitleTable)(uint32_t tableOffset) = nullptr;
  // Level renderer: one light.
  void (*addLight)(const LevelLightDescription& light) = nullptr;
};
PackageContentServices& GetPackageContentServices();
PackageContentServices SetPackageContentServices(const PackageContentServices& services);

inline constexpr int kMaxSkyDistantObjects = 128;
inline constexpr int kMaxVehicleObjects = 32;

// The fix-up steps, in the orders below.
void FixupPackageTextures();
void RegisterPackageNamedTextures();
void FixupPackageObjects();
void RegisterPackageAnimSets();
void RegisterPackagePhysicsData();
void SetUpPackageFonts();
void RegisterPackageSoundBanks();
void RegisterPackageTemplates();

// The "Game" state's fix-up (LoadLevelLanguageFiles runs it before the
// language files): textures, named textures, objects, animation sets,
// physics, fonts, sound banks, templates, text keys, subtitles.
void RunLevelPackageFixups();
// The "Shell" state's: textures, named textures, objects, fonts, sound banks,
// text keys, subtitles.
void PostLoadShellPackage();

// Lights of section 22 and of the header (after the level's initialisation).
void CreateLevelLights();

// The template root node of a hash, or null.
VornObject* FindPackageTemplate(uint32_t nameHash);
// Instances the template under `node` (a new node when null); null when the
// template is unknown.
VornObject* AttachNamedTemplate(VornObject* node, uint32_t templateHash, bool keepMaster);

// Undoes what the fix-up registered and frees the native objects. Run-time
// children of the package's nodes are detached.
void DestroyPackageObjects();

// Native objects of the current package.
VornObject* PackageNodeAt(uint32_t recordOffset);
VornUnknown* PackageMeshAt(uint32_t recordOffset);
const PackageTexture* PackageTextureAt(uint32_t recordOffset);
// Level-of-detail objects (newest first), the sky's distant objects, the
// vehicle object table and the animation sets (record offsets).
const std::vector<VornObject*>& PackageLodObjects();
const std::vector<VornObject*>& PackageSkyDistantObjects();
const std::vector<VornObject*>& PackageVehicleObjects();
const std::vector<uint32_t>& PackageAnimSets();
// The data of a track record of an animation set: its data word offset into
// the graphics block when the track's byte 0x19 has bit 4; null otherwise or
// when it does not fit the block.
const uint8_t* PackageTrackData(uint32_t trackRecordOffset);
// Serialisable part of a game object of sections 15 to 18 (its id), or -1.
int64_t PackageGameObjectId(uint32_t recordOffset);
