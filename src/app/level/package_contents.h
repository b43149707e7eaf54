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

struct LocalizedTextTable;

class CRenderSurface;
class VornObject;
class VornUnknown;

// A texture header of section 1 or a device buffer of section 2 with its
// pixels or vertices in the graphics block.
struct PackageTexture {
  uint32_t recordOffset = 0;
  uint32_t common = 0;
  uint32_t format = 0;
  uint32_t size = 0;
  uint8_t* data = nullptr;      // in the graphics block; null when its offset does not fit
  bool deviceAddressed = true;  // false for the type (common & 0x70000) == 0x20000
  CRenderSurface* surface = nullptr;  // the renderer's surface over it (section 1), held by the package
};

inline constexpr int kMaxSkyDistantObjects = 128;

// The fix-up steps, in the orders below. Each hands the package's records to
// their subsystems: materials to the renderer, named textures to its texture
// registry, physics records to the physics templates, streamed animation
// sets to the animation code, sound banks to the sound system.
void FixupPackageTextures();
void RegisterPackageNamedTextures();
void FixupPackageObjects();
void RegisterPackageAnimSets();
void RegisterPackagePhysicsData();
void SetUpPackageFonts();
// The fonts the package names (section 28: name hashes), in order.
std::vector<uint32_t> PackageFontList();
void RegisterPackageSoundBanks();
void RegisterPackageTemplates();

// The package's text-key table (header offset 0x21C), read from the image;
// LoadPackageTexts makes it the active table and loads the language's texts.
LocalizedTextTable* PackageTextKeyTable();
void LoadPackageTexts();
// The movie subtitle table (header offset 0x218) when the package has one:
// the movie player loads the language's subtitles for it.
bool PackageHasSubtitleTable();
void LoadPackageSubtitles();
// Frees the texts and the entries of the package's text-key table.
void ReleasePackageTextKeyTable();

// The "Shell" state's set-up of its package: textures, named textures,
// objects, fonts, sound banks, text keys, subtitles. The "Game" state's is
// the language step of the level load (LoadLevelLanguageFiles).
void PostLoadShellPackage();

// Lights of section 22 and of the header, handed to the level renderer
// (after the level's initialisation).
void CreateLevelLights();

// The template root node of a hash, or null.
VornObject* FindPackageTemplate(uint32_t nameHash);
// Instances the template under `node` (a new node when null); null when the
// template is unknown.
VornObject* AttachNamedTemplate(VornObject* node, uint32_t templateHash, bool keepMaster);

// The teardown between states empties the lists the load set up: the
// package's object lists (level-of-detail objects, the sky's distant objects,
// the vehicle objects), then its animation-set list.
void EmptyPackageObjectLists();
void EmptyPackageAnimationSets();

// Undoes what the fix-up registered and frees the native objects. Run-time
// children of the package's nodes are detached.
void DestroyPackageObjects();

// Native objects of the current package.
VornObject* PackageNodeAt(uint32_t recordOffset);
VornUnknown* PackageMeshAt(uint32_t recordOffset);
const PackageTexture* PackageTextureAt(uint32_t recordOffset);
// Level-of-detail objects (newest first), the sky's distant objects
// and the animation sets (record offsets).
const std::vector<VornObject*>& PackageLodObjects();
const std::vector<VornObject*>& PackageSkyDistantObjects();
const std::vector<uint32_t>& PackageAnimSets();
// The data of a track record of an animation set: its data word offset into
// the graphics block when the track's byte 0x19 has bit 4; null otherwise or
// when it does not fit the block.
const uint8_t* PackageTrackData(uint32_t trackRecordOffset);
// Serialisable part of a game object of sections 15 to 18 (its id), or -1.
int64_t PackageGameObjectId(uint32_t recordOffset);
