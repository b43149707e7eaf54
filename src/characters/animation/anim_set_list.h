#pragma once
// The loaded animation sets of the level, found by name hash, and the level's
// animation set-up: the page cache is built, then each set of the package's
// animation-set section is read (a self-contained set image, or records laid
// out in the package whose packed data lies in the package) and listed, and
// the level-start log names each set with its bones, tracks and packed size.
// The sets live in the engine heap and are released by the teardown between
// states (their resident tracks leave the cache first).
#include <cstddef>
#include <cstdint>

#include "characters/animation/anim_store.h"

// Builds the page cache for the level (the first step of the set-up).
void BeginLevelAnimationData();
// Reads a self-contained set image and lists the set; null when the image is
// refused. `consumed` receives the offset past its packed data.
AnimSet* AddAnimSetImage(const uint8_t* image, size_t size, const char* package, int64_t* consumed = nullptr);
// A set laid out in the package: `bones` holds B 32-byte bone entries and
// `records` T 44-byte track records; `data[i]` is where track i's packed bytes
// lie and `available[i]` how many bytes may be read there (0 when none).
AnimSet* AddPackageAnimSet(uint32_t name_hash, const uint8_t* bones, int32_t bone_count, const uint8_t* records,
                           int32_t track_count, const uint8_t* const* data, const size_t* available,
                           const char* package);
// The set with that name hash, null when none is loaded.
AnimSet* FindAnimSet(uint32_t name_hash);
int32_t AnimSetCount();
AnimSet* AnimSetAt(int32_t index);
// Frees every set (their resident tracks leave the cache first).
void ReleaseAnimSets();
// The set's name for logs: a name the game knows, else its hash in hex.
const char* AnimSetDisplayName(uint32_t name_hash, char* buffer, size_t size);
